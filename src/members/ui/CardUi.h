#pragma once

#include "members/CardLoss.h"
#include "members/Rows.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QStatusBar;
class QTableWidget;
class QWidget;

// Small pieces shared by the card screens and card queries.
namespace CardUi {

struct Column {
    QString field;
    QString title;
    bool hidden = false;
    bool money = false; // shown as plain decimal text on both engines
};

QLineEdit *passwordBox(QWidget *parent);
// The notice as an information box.
void show(QWidget *parent, const CardNotice &notice);

// A read-only grid selecting whole rows; the row numbers stand in its left header.
QTableWidget *makeGrid(QWidget *parent, const QList<Column> &columns);
void fillGrid(QTableWidget *grid, const QList<Column> &columns, const Rows &rows);
// A status bar of caption and value pairs; returns the value labels.
QList<QLabel *> addStatusPairs(QStatusBar *bar, const QStringList &captions);

// Asks for a file name (proposing `name`), adds ".xls", writes the rows and
// says "数据已经导出". A cancelled dialog writes nothing.
// `waitText`, when given, shows in the please-wait box while the file is written.
void exportRows(QWidget *parent, const QList<QStringList> &rows, const QString &name, const QString &waitText = {});

}
