#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Database; }

// What the opening dialog and the opening-data editor write into ftb.
struct OpeningData {
    QString fjh;
    QString sgdh; // manual order number, may be empty
    QString fwy;  // waiter, typed or picked
    int covers = 0;
    QString zdlsh; // bill number
};

// TFormktgl and TFormktxg: opening a table and changing its opening data.
namespace TableOpening {

inline const QString BadCovers = QStringLiteral("消费人数格式不对，应为整数！");
inline const QString AlreadyOccupied = QStringLiteral("此餐台已占用！");

// The waiters' names of fwydjb in list order.
QStringList waiters(db::Database &db);
// Covers as typed: empty is 0, a whole number (also negative) is taken,
// anything else is nullopt.
std::optional<int> covers(const QString &typed);

struct Opened {
    QString zdlsh;                 // the bill number stored
    std::optional<QString> refusal; // set when nothing was written
};
// Records the bill number in zdlshb and makes the table occupied with the
// opening data, in one transaction. A number another opening took meanwhile
// gives way to the next free one; a table opened meanwhile elsewhere is
// refused.
Opened open(db::Database &db, OpeningData d, const QString &operatorId, const QDateTime &now);

inline const QString OpenedAgain = QStringLiteral("此餐台已经重新开台了，请重新打开后再修改客人信息！");
QString notOccupied(const QString &fjzt);

// The editor: waiter, covers and manual number of the opening whose bill
// number is d.zdlsh; the bill number, date and time stay. Refused, with
// nothing written, when the table is no longer occupied by that opening.
std::optional<QString> edit(db::Database &db, const OpeningData &d);
QString waiterOf(db::Database &db, const QString &fjh);

}
