#include "core/db/RowsModel.h"

#include "core/Money.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/spreadsheet/ModelSheet.h"

#include <utility>

namespace db {

RowsModel::RowsModel(const QList<Column> &columns, QObject *parent) : QAbstractTableModel(parent), columns_(columns) {}

RowsModel::~RowsModel()
{
    if (query_) query_->database().releaseReader(this);
}

void RowsModel::prepare(Query &)
{
    // A forward-only result arrives row by row on PostgreSQL, so the first
    // rows show before the engine has sent the last; the connection has the
    // rest read here before it runs (or releases) any other statement.
}

void RowsModel::show(std::unique_ptr<Query> query, Rest rest)
{
    beginResetModel();
    if (query_) query_->database().releaseReader(this);
    rest_ = std::move(rest);
    query_ = std::move(query);
    rows_ = std::make_shared<RowTable>(RowTable::columnsOf(*query_));
    shown_ = 0;
    positions_.clear();
    for (const Column &c : columns_) positions_ << rows_->columns().indexOf(c.field.toLower());
    // The statement stays open between reads; another statement on the
    // connection first has the rest read here.
    query_->database().holdReader(this, [this] { finish(); });
    endResetModel();
    read(Batch);
}

void RowsModel::clear()
{
    beginResetModel();
    if (query_) query_->database().releaseReader(this);
    query_.reset();
    rest_ = nullptr;
    rows_.reset();
    shown_ = 0;
    endResetModel();
}

void RowsModel::read(int most)
{
    while (query_ && most > 0) {
        if (query_->next()) {
            rows_->appendRow(*query_);
            --most;
            continue;
        }
        query_->database().releaseReader(this);
        query_.reset();
        if (!rest_) break;
        const Rest rest = std::exchange(rest_, nullptr);
        query_ = rest(rows_->rowCount(), rows_->rowCount() ? Row(rows_, rows_->rowCount() - 1) : Row());
        // While the connection has this list finish, it holds no reader.
        if (query_ && !finishing_) query_->database().holdReader(this, [this] { finish(); });
    }
    // The rows are in the store already; the view hears of them now.
    if (rows_ && rows_->rowCount() > shown_) {
        beginInsertRows(QModelIndex(), shown_, rows_->rowCount() - 1);
        shown_ = rows_->rowCount();
        endInsertRows();
    }
}

void RowsModel::finish()
{
    // Called by the connection, which has already let go of this reader.
    finishing_ = true;
    while (query_) read(4096);
    finishing_ = false;
}

void RowsModel::fetchAll()
{
    while (query_) read(4096);
}

Rows RowsModel::allRows()
{
    fetchAll();
    Rows rows;
    rows.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r) rows << Row(rows_, r);
    return rows;
}

Row RowsModel::row(int r) const
{
    return r >= 0 && r < rowCount() ? Row(rows_, r) : Row();
}

QString RowsModel::text(int r, const QString &field) const
{
    return row(r).value(field.toLower());
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int RowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    const int p = positions_.value(index.column(), -1);
    if (p < 0) return {};
    const QString text = rows_->text(index.row(), p);
    return columns_[index.column()].money ? Money::plainDbText(text) : text;
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == ModelSheet::NumberColumnRole && orientation == Qt::Horizontal)
        return section < columns_.size() && (columns_[section].number || columns_[section].money);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < columns_.size() ? QVariant(columns_[section].title) : QVariant();
    return section + 1;
}

bool RowsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && bool(query_);
}

void RowsModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid()) read(Batch);
}

}
