#include "core/ui/DataGrid.h"

#include <QHeaderView>

#include <QEvent>
#include <QTableWidget>
#include <QWheelEvent>

namespace {
class WheelFilter : public QObject {
public:
    explicit WheelFilter(QTableWidget *grid) : QObject(grid), grid_(grid) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::Wheel || !grid_->hasFocus()) return false;
        const int dy = static_cast<QWheelEvent *>(e)->angleDelta().y();
        const int r = grid_->currentRow() + (dy > 0 ? -1 : 1);
        if (r >= 0 && r < grid_->rowCount()) grid_->setCurrentCell(r, std::max(0, grid_->currentColumn()));
        return true;
    }

private:
    QTableWidget *grid_;
};
}

namespace DataGrid {

namespace {
constexpr int RowRole = Qt::UserRole + 1;
}

QTableWidget *make(QWidget *parent, const QList<Column> &columns)
{
    auto *grid = new QTableWidget(0, int(columns.size()), parent);
    QStringList titles;
    for (const Column &c : columns) titles << c.title;
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows keep the query's order until a column title is clicked.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->setSortingEnabled(true);
    return grid;
}

void fill(QTableWidget *grid, const QList<Column> &columns, const QList<QVariantMap> &rows)
{
    grid->setSortingEnabled(false);
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = rows[r].value(columns[c].field.toLower());
            auto *item = new QTableWidgetItem(v.isNull() ? QString() : v.toString());
            if (c == 0) item->setData(RowRole, rows[r]);
            grid->setItem(r, c, item);
        }
    grid->setSortingEnabled(true);
    if (!rows.isEmpty()) grid->setCurrentCell(0, 0);
}

QVariantMap rowAt(QTableWidget *grid, int r)
{
    if (r < 0 || r >= grid->rowCount() || !grid->item(r, 0)) return {};
    return grid->item(r, 0)->data(RowRole).toMap();
}

bool selectByKey(QTableWidget *grid, const QString &field, const QString &key)
{
    if (key.isEmpty()) return false;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (rowAt(grid, r).value(field).toString().startsWith(key, Qt::CaseInsensitive)) {
            grid->setCurrentCell(r, 0);
            return true;
        }
    return false;
}

void installWheelMovesRow(QTableWidget *grid)
{
    grid->viewport()->installEventFilter(new WheelFilter(grid));
}

}
