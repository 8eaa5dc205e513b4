/*
 * Sets up and fills a supplier table in one of two column orders, and finds the supplier behind
 * the current row. setUp() has to run before fill(), and with the same Titles, because headings
 * and cells are chosen separately. The cells carry their index in the filled list, so the lookup
 * still works after the user sorts the grid.
 */
#include "inventory/ui/SupplierGrid.h"

#include <QHeaderView>
#include <QTableWidget>

namespace SupplierGrid {

void setUp(QTableWidget *grid, Titles titles)
{
    const QStringList registerTitles{QStringLiteral("供应商编号"), QStringLiteral("名称"),     QStringLiteral("地址"),
                                     QStringLiteral("联系人"),     QStringLiteral("联系方式"), QStringLiteral("备注说明"),
                                     QStringLiteral("拼音助记符")};
    const QStringList pickerTitles{QStringLiteral("供货商编号"), QStringLiteral("名称"),       QStringLiteral("地址"),
                                   QStringLiteral("联系人"),     QStringLiteral("联系方式"),   QStringLiteral("拼音助记符"),
                                   QStringLiteral("备注说明")};
    // The two orders differ only at the end: the register shows the remark before the pinyin code,
    // the picker after it.
    const QStringList &t = titles == Titles::Register ? registerTitles : pickerTitles;
    grid->setColumnCount(int(t.size()));
    grid->setHorizontalHeaderLabels(t);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(true);
}

void fill(QTableWidget *grid, Titles titles, const QList<Supplier> &rows)
{
    const bool sorting = grid->isSortingEnabled();
    // With sorting on, a row could move as soon as its sort cell is set, and its remaining cells
    // would land in another supplier's row.
    grid->setSortingEnabled(false);
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const Supplier &s = rows[r];
        const QStringList cells = titles == Titles::Register
                                      ? QStringList{s.gysbh, s.gysmc, s.gysdz, s.lxr, s.lxdh, s.bzsm, s.pyzjh}
                                      : QStringList{s.gysbh, s.gysmc, s.gysdz, s.lxr, s.lxdh, s.pyzjh, s.bzsm};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, r);
            grid->setItem(r, c, item);
        }
    }
    // Turning sorting back on sorts at once, so the next line selects the row then at the top,
    // which need not be rows[0].
    grid->setSortingEnabled(sorting);
    if (!rows.isEmpty()) grid->setCurrentCell(0, 0);
}

// Returns a place in the list given to fill(), not a grid row: if sorting moved rows[2] to the
// top, the top row gives 2. The caller has to keep that list in the same order. Without a current
// row or a first cell the result is -1.
int currentIndex(const QTableWidget *grid)
{
    const int r = grid->currentRow();
    if (r < 0 || grid->columnCount() == 0) return -1;
    const QTableWidgetItem *item = grid->item(r, 0);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

}
