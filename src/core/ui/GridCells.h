#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>

class QTableWidget;
class QTableWidgetItem;

// Cells of an edited-in-place grid remember the text they were shown with, so
// that a row is read back only where the user changed it: a column left alone
// keeps the value loaded with the row and is not written (see
// db::ChangedColumns). A changed number that does not read throws
// TypedNumberError naming the column by its title; nothing is stored then.
namespace GridCells {

// An item showing `text` and remembering it as shown.
QTableWidgetItem *shownItem(const QString &text);
// Whether the cell's text differs from what it was shown with (blanks around
// do not count). A cell without an item was never shown: not edited.
bool edited(const QTableWidget *grid, int row, int column);
// The cell's text, trimmed.
QString text(const QTableWidget *grid, int row, int column);

// Each reads the cell into `field` when it was edited, else leaves `field`.
void take(const QTableWidget *grid, int row, int column, QString &field);
void take(const QTableWidget *grid, int row, int column, Money &field);               // empty refused
void take(const QTableWidget *grid, int row, int column, std::optional<Money> &field); // empty: none
void take(const QTableWidget *grid, int row, int column, int &field);                 // empty refused
void take(const QTableWidget *grid, int row, int column, std::optional<int> &field);   // empty: none
void take(const QTableWidget *grid, int row, int column, std::optional<double> &field); // empty: none

}
