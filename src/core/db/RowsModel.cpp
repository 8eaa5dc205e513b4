#include "core/db/RowsModel.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/spreadsheet/ModelSheet.h"

#include <utility>

namespace db {

namespace {
// A cell as Query::text() shows it.
QString shown(const QVariant &v)
{
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDate: return Query::dateText(v.toDate());
    case QMetaType::QDateTime: return Query::dateTimeText(v.toDateTime());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}
} // namespace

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
    rows_.clear();
    rest_ = std::move(rest);
    query_ = std::move(query);
    fields_ = query_->columnNames();
    for (QString &f : fields_) f = f.toLower();
    positions_.clear();
    for (const Column &c : columns_) positions_ << int(fields_.indexOf(c.field.toLower()));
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
    rows_.clear();
    endResetModel();
}

void RowsModel::read(int most)
{
    QList<QVariantList> batch;
    const int count = int(fields_.size());
    while (query_ && most > 0) {
        if (query_->next()) {
            QVariantList r;
            r.reserve(count);
            for (int i = 0; i < count; ++i) r << query_->value(i);
            batch << r;
            --most;
            continue;
        }
        query_->database().releaseReader(this);
        query_.reset();
        if (!rest_) break;
        const Rest rest = std::exchange(rest_, nullptr);
        const QVariantList *lastCells = !batch.isEmpty() ? &batch.last() : !rows_.isEmpty() ? &rows_.last() : nullptr;
        QVariantMap last;
        if (lastCells)
            for (int i = 0; i < count; ++i) last.insert(fields_[i], lastCells->value(i));
        query_ = rest(int(rows_.size() + batch.size()), last);
        // While the connection has this list finish, it holds no reader.
        if (query_ && !finishing_) query_->database().holdReader(this, [this] { finish(); });
    }
    if (!batch.isEmpty()) {
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + batch.size()) - 1);
        rows_ << batch;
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

QVariantMap RowsModel::row(int r) const
{
    QVariantMap m;
    if (r < 0 || r >= rows_.size()) return m;
    for (int i = 0; i < fields_.size(); ++i) m.insert(fields_[i], shown(rows_[r][i]));
    return m;
}

QString RowsModel::text(int r, const QString &field) const
{
    const int i = int(fields_.indexOf(field.toLower()));
    return r >= 0 && r < rows_.size() && i >= 0 ? shown(rows_[r][i]) : QString();
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int RowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size()) return {};
    const int p = positions_.value(index.column(), -1);
    return p < 0 ? QVariant() : QVariant(shown(rows_[index.row()][p]));
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == ModelSheet::NumberColumnRole && orientation == Qt::Horizontal)
        return section < columns_.size() && columns_[section].number;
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
