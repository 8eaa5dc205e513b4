#pragma once

#include "core/db/Rows.h"

#include <QList>
#include <QString>

class QTableWidget;
class QWidget;

// A read-only grid of text rows that selects whole rows; the row numbers
// stand in its left header and the rows keep the order they were read in.
namespace TextGrid {

struct Column {
    QString field;
    QString title;
    bool hidden = false;
    bool money = false; // shown as money (GridCells::moneyItem)
    bool number = false; // quantities; number and money columns export as number cells
};

QTableWidget *make(QWidget *parent, const QList<Column> &columns);
// Loads rows and makes the first one current.
void fill(QTableWidget *grid, const QList<Column> &columns, const Rows &rows);

}
