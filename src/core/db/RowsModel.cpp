#include "core/db/RowsModel.h"
#include "core/GridMoney.h"

#include "core/HeaderRoles.h"
#include "core/Money.h"
#include "core/db/KeyedList.h"
#include "core/db/Query.h"

#include <QScopeGuard>
#include <algorithm>
#include <utility>

namespace db {

RowsModel::RowsModel(const QList<Column> &columns, QObject *parent) : QAbstractTableModel(parent), columns_(columns) {}

RowsModel::~RowsModel() = default;

void RowsModel::show(std::shared_ptr<const KeyedList> list)
{
    beginResetModel();
    const auto reset = qScopeGuard([this] { endResetModel(); });
    list_ = std::move(list);
    rows_.reset();
    stored_.clear();
    positions_.clear();
    shown_ = 0;
    place_ = 0;
    page_ = Batch;
    more_ = bool(list_);
    try {
        load(Batch);
    } catch (...) {
        // Nothing is shown of a list whose first page failed, nor read by itself.
        list_.reset();
        more_ = false;
        throw;
    }
    shown_ = int(stored_.size());
}

void RowsModel::clear()
{
    beginResetModel();
    list_.reset();
    rows_.reset();
    stored_.clear();
    shown_ = 0;
    more_ = false;
    endResetModel();
}

void RowsModel::load(int most)
{
    if (!list_ || !more_) return;
    const Row last = stored_.empty() ? Row() : Row(rows_, stored_.back());
    // A list whose order was read once is read by place in that order: a row
    // deleted since leaves its page short, not the list.
    const qsizetype size = list_->size();
    int read = 0;
    // A page whose read failed leaves nothing of itself: the rows it got are
    // no more than a part of it.
    const size_t before = stored_.size();
    auto partial = qScopeGuard([&] { stored_.resize(before); });
    if (size >= 0 && most < 0) {
        // Its rest: read as the rows come, shown in the list's order.
        for (const int r : list_->readFrom(place_, rows_))
            if (r >= 0) stored_.push_back(r);
    } else {
        // The page's statement is read to its end and gone before the views
        // hear of its rows: they may run statements of their own.
        const std::unique_ptr<Query> page = size >= 0 ? list_->at(place_, most) : list_->after(last, most);
        if (!rows_) rows_ = std::make_shared<RowTable>(RowTable::columnsOf(*page));
        while (page->next()) {
            stored_.push_back(rows_->rowCount());
            rows_->appendRow(*page);
            ++read;
        }
    }
    partial.dismiss();
    if (positions_.isEmpty() && rows_)
        for (const Column &c : columns_) positions_ << rows_->columns().indexOf(c.field.toLower());
    if (size >= 0) place_ = most < 0 ? size : qMin<qsizetype>(size, place_ + most);
    more_ = most >= 0 && (size >= 0 ? place_ < size : read == most);
}

void RowsModel::reveal()
{
    if (int(stored_.size()) > shown_) {
        beginInsertRows(QModelIndex(), shown_, int(stored_.size()) - 1);
        shown_ = int(stored_.size());
        endInsertRows();
    }
}

void RowsModel::fetchAll()
{
    const auto shown = qScopeGuard([this] { reveal(); });
    load(-1);
}

Rows RowsModel::allRows()
{
    fetchAll();
    Rows rows;
    rows.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r) rows << Row(rows_, stored_[size_t(r)]);
    return rows;
}

Row RowsModel::row(int r) const
{
    return r >= 0 && r < rowCount() ? Row(rows_, stored_[size_t(r)]) : Row();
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
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const bool money = columns_[index.column()].money;
    // Quantities line up with the amounts beside them.
    if (role == Qt::TextAlignmentRole && (money || columns_[index.column()].number))
        return QVariant::fromValue(GridMoney::alignment);
    // The edit role of a money cell is what an export writes: the figure shown.
    if (role != Qt::DisplayRole && !(role == Qt::EditRole && money)) return {};
    const int p = positions_.value(index.column(), -1);
    if (p < 0) return {};
    const QString text = rows_->text(stored_[size_t(index.row())], p);
    if (!money) return text;
    if (columns_[index.column()].unitPrice) return GridMoney::priceText(text);
    return role == Qt::EditRole ? Money::plainDbText(text) : GridMoney::text(text);
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == HeaderRoles::NumberColumn && orientation == Qt::Horizontal)
        return section < columns_.size() && (columns_[section].number || columns_[section].money);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < columns_.size() ? QVariant(columns_[section].title) : QVariant();
    return section + 1;
}

bool RowsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && more_;
}

void RowsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid()) return;
    const auto shown = qScopeGuard([this] { reveal(); });
    load(page_);
    page_ = std::min(2 * page_, LargestPage);
}

}
