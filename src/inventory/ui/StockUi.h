#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class QComboBox;
class QLabel;
class QStatusBar;
class QTableWidget;
class QWidget;
namespace db { class Database; }

// Small pieces shared by the stock screens.
namespace StockUi {

struct Column {
    QString field;
    QString title;
};

// A read-only grid that selects whole rows and sorts the loaded rows by a
// click on a column title.
QTableWidget *makeGrid(QWidget *parent, const QList<Column> &columns);
// Loads rows; the grid keeps each row's map in its first cell for rowAt().
void fillGrid(QTableWidget *grid, const QList<Column> &columns, const QList<QVariantMap> &rows);
// The row under grid row `r` whatever the sorting; empty outside the grid.
QVariantMap rowAt(QTableWidget *grid, int r);
// Makes current the first row whose `field` begins with `key` (any case); false when none.
bool selectByKey(QTableWidget *grid, const QString &field, const QString &key);

// "所有" and every branch; set to the operator's branch, open only to an
// operator of all branches.
void fillBranches(QComboBox *box, db::Database &server, bool withAll = true);
// "所有" and every operator name.
void fillOperators(QComboBox *box, db::Database &server);

// The ">>>" beside a box is shown only while the box has the focus; the button
// takes no focus, so a click on it keeps the box focused.
void showWhileFocused(QWidget *box, QWidget *button);

// SelectedDocumentKey: the key of the row last clicked in the stock-in list,
// the stock-out list or the stock list.
QString &selectedDocumentKey();

// A status bar of caption and value pairs; returns the value labels.
QList<QLabel *> addStatusPairs(QStatusBar *bar, const QStringList &captions);

}
