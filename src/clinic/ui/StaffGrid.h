#pragma once

#include "core/db/Rows.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QStatusBar;
class QTableWidget;
class QWidget;
namespace db { class Database; }

// Small pieces shared by the technician, appointment and catalogue screens.
namespace StaffGrid {

struct Column {
    QString field; // empty: the row number "序号"
    QString title;
    bool number = false; // amounts and counts: exported as number cells, on the right
    bool money = false;  // an amount, shown to the fen (GridCells::moneyItem)
    bool unitPrice = false; // a unit price, with the decimals it keeps (GridCells::priceItem)
};

// A read-only grid selecting whole rows; the mouse wheel moves its current row.
QTableWidget *make(QWidget *parent, const QList<Column> &columns);
void fill(QTableWidget *grid, const QList<Column> &columns, const Rows &rows);
// Makes current the first row whose `field` equals `key`.
void select(QTableWidget *grid, const Rows &rows, const QString &field, const QString &key);

// The branch names, set to the operator's branch and open to change only for
// an operator of all branches.
void fillBranches(QComboBox *box, db::Database &server);

// SelectedRowKey: the key of the list row last clicked.
QString &selectedRowKey();

}
