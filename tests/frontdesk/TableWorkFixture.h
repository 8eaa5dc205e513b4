#pragma once

#include "core/Money.h"
#include "support/DbFixture.h"

#include <QDateTime>
#include <QString>

namespace db { class Database; }

// A few tables and their open lines, written as the opening and order entry
// leave them.
namespace TableWork {

struct Table {
    QString fjh;
    QString fjzt = QStringLiteral("占用");
    int xhrs = 2;
    bool sfjf = false;
    QString bxfy = QStringLiteral("0");
    QDateTime djsj = QDateTime(QDate(2026, 3, 1), QTime(18, 0));
};

// The table's name is its number and " 大厅"; an occupied table gets the
// bill number "ZD" + number, manual number "S" + number and waiter "W" + number.
void addTable(db::Database &db, const Table &t);
QString nameOf(const QString &fjh);

// One open line of `qty` × `price` on the table, as order entry adds it.
qint64 addLine(db::Database &db, const QString &fjh, const QString &item, double qty, const QString &price);

int lineCount(db::Database &db, const QString &fjh);
QString status(db::Database &db, const QString &fjh);

}
