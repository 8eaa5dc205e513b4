/*
 * Builds a table widget from a list of columns and later loads rows into it, matching cells to
 * columns by position. Both calls therefore need the same columns in the same order; the header
 * items carry the mark that tells number and money columns from text.
 */
#include "core/ui/TextGrid.h"

#include "core/spreadsheet/ModelSheet.h"
#include "core/ui/DataGrid.h"
#include "core/ui/GridCells.h"

#include <QTableWidget>

namespace TextGrid {

QTableWidget *make(QWidget *parent, const QList<Column> &columns)
{
    auto *g = new QTableWidget(parent);
    g->setColumnCount(int(columns.size()));
    QStringList titles;
    for (const Column &c : columns) titles << c.title;
    g->setHorizontalHeaderLabels(titles);
    // Setting the labels creates the header items, so this loop must come after it.
    for (int i = 0; i < columns.size(); ++i)
        g->horizontalHeaderItem(i)->setData(ModelSheet::NumberColumnRole, columns[i].money || columns[i].number);
    for (int i = 0; i < columns.size(); ++i) g->setColumnHidden(i, columns[i].hidden);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

void fill(QTableWidget *grid, const QList<Column> &columns, const Rows &rows)
{
    // Lower-cased once here, because each row is asked for its values by lower-case field name.
    QStringList fields;
    for (const Column &c : columns) fields << c.field.toLower();
    // The callback holds its own copies of the columns and rows.
    DataGrid::fillRows(grid, int(rows.size()), [grid, columns, fields, rows](int from, int to) {
        for (int r = from; r < to; ++r)
            for (int c = 0; c < columns.size(); ++c) {
                const QString v = rows[r].value(fields[c]);
                QTableWidgetItem *item = columns[c].money ? GridCells::moneyItem(v) : new QTableWidgetItem(v);
                // A quantity lines up with the figures beside it.
                if (columns[c].number) GridCells::alignAsMoney(item);
                grid->setItem(r, c, item);
            }
    }, false);
    if (!rows.isEmpty()) grid->setCurrentCell(0, 0);
}

}
