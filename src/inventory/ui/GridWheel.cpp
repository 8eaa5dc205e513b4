/*
 * Filters a table's wheel events so that a turn moves the current row.
 */
#include "inventory/ui/GridWheel.h"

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
        // At the first or last row the turn is swallowed without a move. Without a current column
        // (-1), column 0 is taken.
        if (r >= 0 && r < grid_->rowCount()) grid_->setCurrentCell(r, std::max(0, grid_->currentColumn()));
        return true;
    }

private:
    QTableWidget *grid_;
};
}

void installWheelMovesRow(QTableWidget *grid)
{
    // Wheel events reach the viewport, not the grid itself; the filter is the grid's child and is
    // deleted with it.
    grid->viewport()->installEventFilter(new WheelFilter(grid));
}
