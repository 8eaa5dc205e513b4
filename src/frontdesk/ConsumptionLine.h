#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace db { class Database; class Query; }

// One open line of a table in ftxhmxlsb (the layout the cashier's work
// lines and the settled lines share).
struct ConsumptionLine {
    qint64 iid = 0;
    qint64 xh = 0;
    QString Fjh, Fjmc, Zdlsh, Sgdh;
    qint64 Rs = 0;
    QDateTime Djsj;
    QDate Djrq; // the day the line was entered
    QString Czy, Xmmc, Pyjsm;
    double Sl = 0;
    Money Yfhdj, Xsje;
    double Zkd = 10;
    Money Zkhje;
    QString Fwy, Dyf, Kwsm, Khkh, Jzfs;
    QDateTime Jzsj;
    QString dw, tdyy, xmmcbz;
    std::optional<Money> zkdj; // not written on package lines
    QString dl, xl, jzr, reallsh, bz, xhsj, hbbz;
    // A return's: the key of the line it gives back (0: none); written by
    // OpenLines::append, not read.
    qint64 returnOf = 0;

    // Drawn in red: returns, gifts and zero prices.
    bool stands() const { return Sl > 0 && Xsje > Money(); }

    static ConsumptionLine read(db::Query &q);
};

namespace OpenLines {

// The table's open lines in entry order.
QList<ConsumptionLine> ofTable(db::Database &db, const QString &fjh);
std::optional<ConsumptionLine> byIid(db::Database &db, qint64 iid);
// Appends a line under the table's next line number; returns its iid.
qint64 append(db::Database &db, ConsumptionLine line);
// Numbers the table's lines 1, 2, 3 … in entry order.
void renumber(db::Database &db, const QString &fjh);

}
