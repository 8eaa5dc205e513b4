#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace db { class Database; class Transaction; }

// The states a table's fjzt holds.
namespace TableStatus {
inline const QString Free = QStringLiteral("空闲");
inline const QString Occupied = QStringLiteral("占用");
inline const QString Reserved = QStringLiteral("预订");
}

// A meal period of ccb; a period whose end lies before its start holds no time.
struct MealPeriod {
    QString name;
    QTime start, end;
    bool holds(const QTime &t) const { return start <= t && t < end; }
};

// One tile of the board: a row of ftb.
struct BoardTile {
    QString fjh, ftlx, fjzt;
    QString caption() const;
};

// The table's row of ftb with its current opening.
struct TableRow {
    QString fjh, fjmc, fjzt, ftlx;
    qint64 edrs = 0, xhrs = 0;
    QString sgdh, zdlsh, fwy;
    QDate rq;
    QDateTime djsj;
    bool sfjf = false; // charges a room fee by the hour
    Money bxfy;        // the fee per hour
};

struct BoardSummary {
    QString title, text;
};

struct Reservation {
    QString dh, bz;
};

// TFormftgl's data: tiles, the reservation pass, the summary and the
// cancelling of an opening.
namespace TableBoard {

inline const QString AllTypes = QStringLiteral("所有");

// The caption's first blank-separated word, the whole caption without a blank.
QString tableNumberOf(const QString &caption);

// "HH:MM[:SS]" as a time of day; throws std::runtime_error otherwise.
QTime timeOfDay(const QString &text);

// Lunch, dinner and night in this order; a period missing from ccb is empty.
QList<MealPeriod> mealPeriods(db::Database &db);
// The first period holding t, or -1.
int periodOf(const QList<MealPeriod> &periods, const QTime &t);
// Whether a reservation at t marks its table at `now`: only during its own period.
bool marks(const QList<MealPeriod> &periods, const QTime &t, const QTime &now);
// Marks the free tables reserved for `today` in the current period; returns
// how many tables changed.
int markReservations(db::Database &db, const QDate &today, const QTime &now);

// The rows of ftb in list order, all of them or those of one type.
QList<BoardTile> tiles(db::Database &db, const QString &type);
// The reservation pass, then the tiles.
QList<BoardTile> refresh(db::Database &db, const QString &type, const QDate &today, const QTime &now);
// The table whose number is exactly `number`.
QList<BoardTile> search(db::Database &db, const QString &number);

QStringList tableTypes(db::Database &db);
std::optional<TableRow> table(db::Database &db, const QString &fjh);
// The same row, locked until `t` ends: choosing a table, moving one and
// releasing another cashier's choice wait on each other here.
std::optional<TableRow> lockTable(db::Database &db, db::Transaction &t, const QString &fjh);
// Sums of the table's open lines after discount (zkhje) and before (xsje).
Money consumption(db::Database &db, const QString &fjh);
Money amount(db::Database &db, const QString &fjh);
BoardSummary summary(const TableRow &t, Money consumption, const QDateTime &now);

// The table's first reservation of any day.
std::optional<Reservation> firstReservation(db::Database &db, const QString &fjh);
void deleteReservations(db::Database &db, const QString &fjh, const QDate &day);

// Whether a cashier has chosen the table for checkout.
bool isChosen(db::Database &db, const QString &fjh);
// Frees an occupied or reserved table: its open lines, its reservations and
// its cashier rows go, in one transaction. Refused (with the message) when a
// cashier chose the table or the table is already free.
std::optional<QString> cancelOpening(db::Database &db, const QString &fjh);

inline const QString ChosenForCheckout = QStringLiteral("此台号准备结帐了不能取消！");
inline const QString AlreadyFree = QStringLiteral("此台号是空闲状态，不用取消！");

}
