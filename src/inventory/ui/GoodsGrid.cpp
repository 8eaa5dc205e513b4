/*
 * Turns goods records into table cells and finds the way back from a cell to its record. setUp
 * lays out the columns, fill replaces the rows and append adds more below them. Each cell carries
 * its record's index in the caller's list under Qt::UserRole, so currentIndex still finds the
 * right record after the rows are sorted. The three must be given the same column list, since
 * cells are placed by its order.
 */
#include "inventory/ui/GoodsGrid.h"

#include "core/spreadsheet/ModelSheet.h"
#include "core/ui/GridCells.h"

#include <QHeaderView>
#include <QTableWidget>

namespace GoodsGrid {

namespace {
QString text(Field f, const GoodsRecord &r)
{
    switch (f) {
    case Field::Mark: return QString();
    case Field::Code: return r.spbh;
    case Field::Name: return r.spmc;
    case Field::Spec: return r.xhgg;
    case Field::Unit: return r.dw;
    case Field::PurchasePrice: return r.jhdj.toString(2);
    case Field::SalePrice: return r.xsdj.toString(2);
    case Field::Pinyin: return r.pyzjh;
    case Field::Remark: return r.bzsm;
    case Field::Stocked: return r.sfkc;
    case Field::Discount: return r.sfzk;
    case Field::Branch: return r.fdmc;
    }
    return QString();
}

// Null for a field that is no price; otherwise it points into r and is good only while that record
// lives.
const Money *price(Field f, const GoodsRecord &r)
{
    return f == Field::PurchasePrice ? &r.jhdj : f == Field::SalePrice ? &r.xsdj : nullptr;
}
}

void setUp(QTableWidget *grid, const QList<Column> &columns)
{
    grid->setColumnCount(int(columns.size()));
    QStringList titles;
    for (const Column &c : columns) titles << c.title;
    grid->setHorizontalHeaderLabels(titles);
    // The header items exist only once setHorizontalHeaderLabels has made them, so this loop has
    // to follow it.
    for (int c = 0; c < columns.size(); ++c)
        grid->horizontalHeaderItem(c)->setData(ModelSheet::NumberColumnRole, columns[c].field == Field::PurchasePrice
                                                                              || columns[c].field == Field::SalePrice);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(true);
}

void fill(QTableWidget *grid, const QList<Column> &columns, const QList<GoodsRecord> &rows)
{
    grid->setRowCount(0);
    append(grid, columns, rows, 0);
    if (!rows.isEmpty()) grid->setCurrentCell(0, 0);
}

void append(QTableWidget *grid, const QList<Column> &columns, const QList<GoodsRecord> &rows, int first)
{
    const bool sorting = grid->isSortingEnabled();
    // With sorting on, setItem could move a row once its sort cell is set, and the row's later
    // cells would land in another row.
    grid->setSortingEnabled(false);
    const int top = grid->rowCount();
    grid->setRowCount(top + int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            const QString cell = text(columns[c].field, rows[r]);
            const Money *p = price(columns[c].field, rows[r]);
            QTableWidgetItem *item = p ? GridCells::priceItem(p->toPlainString()) : new QTableWidgetItem(cell);
            // With first 50, the third new row carries 52, wherever it stands in the grid.
            item->setData(Qt::UserRole, first + r);
            if (columns[c].field == Field::Mark) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setCheckState(rows[r].sfxz ? Qt::Checked : Qt::Unchecked);
            }
            grid->setItem(top + r, c, item);
        }
    grid->setSortingEnabled(sorting);
}

int currentIndex(const QTableWidget *grid)
{
    const int r = grid->currentRow();
    if (r < 0 || grid->columnCount() == 0) return -1;
    // Column 0 will do, because append gives each cell of a row the same index.
    const QTableWidgetItem *item = grid->item(r, 0);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

}
