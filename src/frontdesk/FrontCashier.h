#pragma once

#include "core/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace db { class Database; }

// The front cashier gathers occupied tables into one bill. Its work rows are
// shared so that order entry anywhere sees a table is being settled, but
// every row belongs to the workstation `ws` that gathered it and each
// statement here reads and writes only that workstation's rows.
namespace FrontCashier {

struct TableRow {
    qint64 iid = 0;
    QString fjh, fjmc;
};

struct WorkLine {
    qint64 iid = 0, xh = 0;
    QString fjh, xmmc, xmmcbz, czy, xhsj;
    double sl = 0;
    Money yfhdj, xsje;
    QDateTime djsj;
    // Returns (negative quantity) and gifts (amount 0) are drawn in red.
    bool standsOut() const { return !(sl > 0 && xsje > Money()); }
};

const QString &roomFeeItem(); // "包厢费用"

// Lists the occupied tables that no cashier has chosen as this
// workstation's tables to choose from.
void listCandidates(db::Database &db, const QString &ws);
QList<TableRow> candidates(db::Database &db, const QString &ws);
std::optional<TableRow> candidate(db::Database &db, const QString &ws, const QString &fjh);
// The tables of the bill being gathered; the first names the bill.
QList<TableRow> chosen(db::Database &db, const QString &ws);

enum class LineOrder { ByKey, ByTable };
QList<WorkLine> lines(db::Database &db, const QString &ws, LineOrder order);
Money total(db::Database &db, const QString &ws);

// Text of a refusal; nothing when stored. A failed statement throws
// db::DbError and leaves everything as it was.
using Refusal = std::optional<QString>;

struct Moment {
    QDateTime now;        // the workstation's clock
    QString operatorName; // recorder of the room-fee line
    int fullHourMinutes = 45;
};

// Takes the table into this workstation's bill: its open lines are copied,
// a room-fee line added for a table that charges one, and all lines
// numbered by table and key. A table chosen by another cashier is refused.
Refusal choose(db::Database &db, const QString &ws, const QString &fjh, const Moment &at);

// Gives the table back: its work lines go and it can be chosen again. When
// the bill has no table left, the package hand-over of that bill is cleared.
Refusal unchoose(db::Database &db, const QString &ws, const QString &fjh);

// Of the tables a screen shows as this workstation's choices, those it no
// longer holds: another cashier released them meanwhile.
QList<TableRow> releasedElsewhere(db::Database &db, const QString &ws, const QList<TableRow> &shown);
QString releasedMessage(const QList<TableRow> &released);

// The table when a workstation other than `ws` has chosen it.
std::optional<TableRow> chosenElsewhere(db::Database &db, const QString &ws, const QString &fjh);

// The right of the front cashier's screen: it also lets a cashier release
// a table that another workstation chose.
inline const QString FrontDeskRight = QStringLiteral("s_qtcy");

struct Releaser {
    QString operatorCode, operatorName;
    QDateTime now;
};
QString releaseQuestion(const QString &fjmc);
// Takes another workstation's choice of the table away (a replaced computer or
// a lost local database leaves it there for good): that workstation's work
// lines of the table go with it, and the operator log names the table and the
// workstation. Refused without the front-desk right.
Refusal release(db::Database &db, const QString &ws, const QString &fjh, const Releaser &who);

}
