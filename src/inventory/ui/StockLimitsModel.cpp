/*
 * Feeds the limits grid page by page. open() reads the ordered key list and the first page; when
 * the view scrolls on, canFetchMore() and fetchMore() append further pages until next_ has passed
 * the end of the keys. next_ counts keys and not rows, so rows_ may be shorter when rows have
 * disappeared since opening. Ticks are written to the server first and shown afterwards.
 */
#include "inventory/ui/StockLimitsModel.h"

#include "core/db/KeyedList.h"
#include "core/ui/Prompt.h"

#include "inventory/StockDocument.h"
#include "inventory/ui/StockListScreen.h"

#include <QColor>

using StockQueries::LimitRow;

StockLimitsModel::StockLimitsModel(db::Database &server, QObject *parent) : QAbstractTableModel(parent), server_(server) {}

// Both reads happen before the reset begins, so a failing query leaves the old listing whole and
// the view never sees an unfinished reset.
void StockLimitsModel::open(const QString &goods)
{
    std::shared_ptr<const db::KeyedList> list = StockQueries::openLimitRows(server_, goods);
    QList<LimitRow> first = StockQueries::limitPage(*list, 0, Page);
    beginResetModel();
    goods_ = goods;
    list_ = std::move(list);
    next_ = Page;
    rows_ = std::move(first);
    endResetModel();
}

// Returns false for a position outside the loaded rows or a row that is no longer found; the
// caller then reopens the listing.
bool StockLimitsModel::reread(int r)
{
    if (r < 0 || r >= rows_.size()) return false;
    const std::optional<LimitRow> now = StockQueries::limitRow(server_, rows_[r].iid);
    if (!now) return false;
    rows_[r] = *now;
    emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
    return true;
}

// Changes only the loaded rows in memory; the caller has already written the marks.
void StockLimitsModel::showAllMarked(bool marked)
{
    for (LimitRow &row : rows_) row.marked = marked;
    if (!rows_.isEmpty()) emit dataChanged(index(0, Mark), index(int(rows_.size()) - 1, Mark), {Qt::CheckStateRole});
}

int StockLimitsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int StockLimitsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StockLimitsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const LimitRow &row = rows_[index.row()];
    if (role == Qt::CheckStateRole) return index.column() == Mark ? QVariant(row.marked ? Qt::Checked : Qt::Unchecked) : QVariant();
    // The colour follows the row's status and applies to every column.
    if (role == Qt::ForegroundRole) return stockStatusColour(row.status);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Code: return row.code;
    case Name: return row.name;
    case Spec: return row.spec;
    case Unit: return row.unit;
    case Quantity: return quantityText(row.quantity);
    case Branch: return row.branch;
    case Upper: return quantityText(row.upper);
    case Lower: return quantityText(row.lower);
    case Status: return row.status;
    default: return {};
    }
}

bool StockLimitsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Mark || index.row() >= rows_.size()) return false;
    // Qt::Checked is 2, so 0 and the partial state 1 both count as not marked.
    const bool marked = value.toInt() == Qt::Checked;
    // The tick is this workstation's mark of the row; only it is written. A
    // failed write is told where the tick was made and leaves it as it was.
    bool written = false;
    guarded(qobject_cast<QWidget *>(QObject::parent()), [&] {
        StockQueries::markStockRow(server_, rows_[index.row()].iid, marked);
        written = true;
    });
    // The flag is set only after the write returned. Otherwise false is returned and the tick
    // stays as it was.
    if (!written) return false;
    rows_[index.row()].marked = marked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags StockLimitsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Mark) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant StockLimitsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    // The titles must stay in the order of the column enum, whose values index them.
    static const char *titles[] = {"选择", "商品编号", "商品名称", "型号规格", "单位", "库存数量", "分店名称", "上限", "下限", "库存状态"};
    return section >= 0 && section < ColumnCount ? QVariant(QString::fromUtf8(titles[section])) : QVariant();
}

bool StockLimitsModel::canFetchMore(const QModelIndex &parent) const
{
    // list_ is null until the first open().
    return !parent.isValid() && list_ && next_ < list_->size();
}

void StockLimitsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent)) return;
    // Each page is a statement of its own, so nothing stays open on the
    // connection between pages; a page goes on from where the last one
    // ended in the order read at opening, whatever rows left it since.
    QList<LimitRow> page;
    // A page can come back empty when all its rows are gone, so the loop tries the next one. If
    // Page were 100 with 250 keys, next_ would go 100, 200, 300 and stop there.
    while (page.isEmpty() && next_ < list_->size()) {
        page = StockQueries::limitPage(*list_, next_, Page);
        next_ += Page;
    }
    if (page.isEmpty()) return;
    // The last row number is inclusive: 50 rows added to 100 are announced as 100 to 149.
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + page.size()) - 1);
    rows_ += page;
    endInsertRows();
}
