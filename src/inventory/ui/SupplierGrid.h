#pragma once

#include "inventory/Suppliers.h"

class QTableWidget;

// Suppliers in a read-only grid with the register's or the picker's titles.
namespace SupplierGrid {
enum class Titles { Register, Picker };
void setUp(QTableWidget *grid, Titles titles);
void fill(QTableWidget *grid, Titles titles, const QList<Supplier> &rows);
// Index in the filled rows of the current row; -1 without one.
int currentIndex(const QTableWidget *grid);
}
