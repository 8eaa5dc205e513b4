#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

class QApplication;
class QTableView;
class QTableWidget;
class QWidget;

// The read-only data grid of the list screens and dialogs.
namespace DataGrid {

struct Column {
    QString field;
    QString title;
    bool number = false; // amounts and quantities: exported as number cells
    bool money = false;  // an amount: shown as money (GridCells::moneyItem)
    bool unitPrice = false; // a unit price: shown and exported with the decimals it keeps (GridCells::priceItem)
};

// A grid that selects whole rows and sorts the loaded rows by a click on a
// column title.
QTableWidget *make(QWidget *parent, const QList<Column> &columns);
// Loads rows; the grid keeps each row's map in its first cell for rowAt().
// A long list shows its first rows at once and makes the rest while the
// program waits for the user; until then sorting waits and rowAt() of a row
// not yet made is empty.
void fill(QTableWidget *grid, const QList<Column> &columns, const QList<QVariantMap> &rows);
// Makes every row a fill still owes: before reading the whole grid.
void complete(QTableWidget *grid);
// The rule of both fills: `count` rows made by `make(from, to)`, the first
// screenful at once and the rest while the program waits; a `sortable` grid
// sorts again once every row is there.
void fillRows(QTableWidget *grid, int count, const std::function<void(int from, int to)> &make, bool sortable);
// The row under grid row `r` whatever the sorting; empty outside the grid.
QVariantMap rowAt(QTableWidget *grid, int r);
// Makes current the first row whose `field` begins with `key` (any case); false when none.
bool selectByKey(QTableWidget *grid, const QString &field, const QString &key);

// Sizes every column to its title and content, no wider than `cap` pixels, so
// document numbers and dates read whole.
void sizeColumnsToContent(QTableView *grid, int cap = 320);
// Sizes the columns again after each fill of the grid's model (a reset, rows
// added, a layout change or a change of data), once the fill is over. Grids
// made by make() do this already.
void keepColumnsSized(QTableView *grid);
// Does keepColumnsSized for every grid of the program as it is first shown,
// gives it the shared cell editors (GridCells), and lets Tab and Shift+Tab
// leave it (its cells move with the arrows).
void keepEveryGridSized(QApplication &app);

// While the grid has the focus, a wheel turn moves its current row by one
// (up for a turn away from the user) instead of scrolling.
void installWheelMovesRow(QTableWidget *grid);

}
