/*
 * Builds and fills read-only tables that select whole rows, from a list of columns and a list of
 * rows. make() creates the grid and its headers, and fill() then needs the same columns in the
 * same order. select() finds a row by a field's value, and selectedRowKey() holds one key shared
 * by all callers. fillBranches() loads the branch box and limits it by the operator's branch.
 */
#include "clinic/ui/StaffGrid.h"

#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/spreadsheet/ModelSheet.h"
#include "core/ui/GridCells.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QWheelEvent>

namespace StaffGrid {

namespace {

// Turned towards the user one row down, away one row up.
class WheelMovesRow : public QObject {
public:
    // The grid is the parent, so it deletes the filter along with itself.
    explicit WheelMovesRow(QTableWidget *grid) : QObject(grid), grid_(grid) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Without the focus the wheel keeps its usual effect on the grid.
        if (e->type() != QEvent::Wheel || !grid_->hasFocus()) return false;
        const int dy = static_cast<QWheelEvent *>(e)->angleDelta().y();
        const int r = grid_->currentRow() + (dy < 0 ? 1 : -1);
        // Without a current cell both indexes are -1, so turning down goes to row 0 and column 0.
        // At either end the row stays, but the event is still consumed.
        if (r >= 0 && r < grid_->rowCount()) grid_->setCurrentCell(r, std::max(0, grid_->currentColumn()));
        return true;
    }

private:
    QTableWidget *grid_;
};

} // namespace

QTableWidget *make(QWidget *parent, const QList<Column> &columns)
{
    auto *grid = new QTableWidget(0, int(columns.size()), parent);
    QStringList titles;
    for (const Column &c : columns) titles << c.title;
    grid->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < columns.size(); ++c)
        grid->horizontalHeaderItem(c)->setData(ModelSheet::NumberColumnRole, columns[c].number);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->viewport()->installEventFilter(new WheelMovesRow(grid));
    return grid;
}

void fill(QTableWidget *grid, const QList<Column> &columns, const Rows &rows)
{
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            const Column &col = columns[c];
            // A column without a field shows the row number, counted from 1.
            const QString v = col.field.isEmpty() ? QString::number(r + 1) : rows[r].value(col.field);
            // unitPrice is tested first and wins when a column is marked as money too.
            QTableWidgetItem *item = col.unitPrice ? GridCells::priceItem(v)
                                     : col.money   ? GridCells::moneyItem(v)
                                                   : new QTableWidgetItem(v);
            if (col.number) GridCells::alignAsMoney(item);
            grid->setItem(r, c, item);
        }
    if (!rows.isEmpty()) grid->setCurrentCell(0, 0);
}

void select(QTableWidget *grid, const Rows &rows, const QString &field, const QString &key)
{
    // `rows` must be the list the grid was filled from, in the same order, because its index is
    // used as the grid row. The first match wins; without one the current row stays.
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].value(field) == key) {
            grid->setCurrentCell(r, 0);
            return;
        }
}

void fillBranches(QComboBox *box, db::Database &server)
{
    box->clear();
    db::Query q(server, QStringLiteral("select fdmc from x_fdmcb order by ") +
                            server.dialect().orderByText(QStringLiteral("fdmc")));
    q.exec();
    while (q.next()) box->addItem(q.text(QStringLiteral("fdmc")));
    const QString mine = Session::current().OperatorBranch;
    // The operator's own branch is added if the table lacks it, so that there is an entry to make
    // current.
    if (box->findText(mine) < 0) box->addItem(mine);
    box->setCurrentText(mine);
    // Only an operator whose branch is "所有" can choose another one.
    box->setEnabled(mine == QStringLiteral("所有"));
}

QString &selectedRowKey()
{
    // Created at the first call and kept until the program ends; callers change it through the
    // reference.
    static QString key;
    return key;
}

}
