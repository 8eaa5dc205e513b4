#pragma once

#include "inventory/Goods.h"

#include <QStringList>

class QTableWidget;

// Goods records in a read-only grid, one row each, in the order given.
namespace GoodsGrid {

enum class Field { Mark, Code, Name, Spec, Unit, PurchasePrice, SalePrice, Pinyin, Remark, Stocked, Discount, Branch };
struct Column {
    Field field;
    QString title;
};

void setUp(QTableWidget *grid, const QList<Column> &columns);
// Mark columns become check boxes the user may tick.
void fill(QTableWidget *grid, const QList<Column> &columns, const QList<GoodsRecord> &rows);
// The next rows below those filled, `first` being the index of the first of them.
void append(QTableWidget *grid, const QList<Column> &columns, const QList<GoodsRecord> &rows, int first);
// The index in the filled rows of the grid's current row (the grid may be
// sorted by a title click); -1 without one.
int currentIndex(const QTableWidget *grid);

}
