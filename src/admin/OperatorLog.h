#pragma once

#include "core/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

// Reading and emptying the operator log yhczrz written by the login.
namespace OperatorLog {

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
