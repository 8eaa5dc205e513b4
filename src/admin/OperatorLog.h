#pragma once

#include "core/db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The operator log yhczrz: the login's rows and the rare acts an operator
// answers for (a reopened bill, a released table).
namespace OperatorLog {

// One row: `what` in the log-in column, the clock of `at` beside it.
void write(db::Database &db, const QString &operatorName, const QString &what, const QDateTime &at);

struct Row {
    QString yhmc; // operator
    QString sbsj; // log-in or log-out time
    QDate drq;
};

// Rows dated from..to, both days included, in writing order.
QList<Row> query(db::Database &db, const QDate &from, const QDate &to);
// Empties the whole log.
void clear(db::Database &db);

}
