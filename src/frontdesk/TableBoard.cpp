/*
 * Reads and changes the state of the tables in ftb for the board. A refresh first compares today's
 * reservations with the meal periods of ccb, turns matching free tables into reserved ones, and
 * then reads the tiles. Other functions read a single table, sum its open lines and put both into
 * words for the summary. cancelOpening is the one path here that sets a table back to free, and it
 * depends on locking the table's row before it checks anything else.
 */
#include "frontdesk/TableBoard.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <stdexcept>

using db::Query;

QString BoardTile::caption() const
{
    // The outer trim removes the joining blank when one part is empty. Number A1 with type B gives
    // "A1 B", from which tableNumberOf takes A1 back, as long as the number itself holds no blank.
    return (fjh.trimmed() + u' ' + ftlx.trimmed()).trimmed();
}

namespace TableBoard {

namespace {

QList<BoardTile> readTiles(Query &q)
{
    QList<BoardTile> out;
    while (q.next())
        out << BoardTile{q.text(QStringLiteral("fjh")), q.text(QStringLiteral("ftlx")), q.text(QStringLiteral("fjzt"))};
    return out;
}

}

QString tableNumberOf(const QString &caption)
{
    const int blank = caption.indexOf(u' ');
    return blank < 0 ? caption : caption.left(blank);
}

QTime timeOfDay(const QString &text)
{
    const QString t = text.trimmed();
    // "18:30" and "9:05:00", as the setup stores them, read digit by digit:
    // the board reads every reservation at every refresh. Anything else is
    // left to the formats.
    int fields[3] = {0, 0, 0}, widths[3] = {0, 0, 0}, field = 0;
    bool plain = !t.isEmpty();
    for (const QChar c : t) {
        // A third colon matches neither this branch nor the digits and so ends the plain reading.
        if (c == u':' && field < 2) ++field;
        else if (c >= u'0' && c <= u'9') {
            fields[field] = fields[field] * 10 + (c.unicode() - u'0');
            ++widths[field];
        } else plain = false;
        // Stopping at the third digit of a field also keeps a long run of digits from overflowing
        // the int.
        if (!plain || widths[field] > 2) {
            plain = false;
            break;
        }
    }
    // field counts the colons: "9:05:00" ends with 2 and widths 1, 2, 2, while "18:30" ends with 1
    // and widths 2, 2, 0. A trailing colon, as in "18:30:", fails because widths[2] is 0.
    plain = plain && field >= 1 && widths[0] >= 1 && widths[1] == 2 && (field == 1 || widths[2] == 2);
    if (plain) {
        const QTime v(fields[0], fields[1], fields[2]);
        // The right shape is not enough: "25:00" passes the check above but is no valid QTime, so
        // it goes on to the formats and ends in the exception.
        if (v.isValid()) return v;
    }
    for (const char *format : {"H:mm:ss", "H:mm"}) {
        const QTime v = QTime::fromString(t, QString::fromLatin1(format));
        if (v.isValid()) return v;
    }
    throw std::runtime_error(QStringLiteral("“%1”不是有效的时间").arg(text).toStdString());
}

QList<MealPeriod> mealPeriods(db::Database &db)
{
    QList<MealPeriod> out;
    for (const char *name : {"中午餐", "晚餐", "夜宵"}) {
        // Midnight to midnight is an empty range for holds, so a period without a row in ccb
        // matches no time yet keeps its place in the list.
        MealPeriod p{QString::fromUtf8(name), QTime(0, 0), QTime(0, 0)};
        Query q(db, QStringLiteral("select kssj,jssj from ccb where cc=:cc"));
        q.bind(QStringLiteral("cc"), p.name).exec();
        if (q.next()) {
            p.start = timeOfDay(q.text(QStringLiteral("kssj")));
            p.end = timeOfDay(q.text(QStringLiteral("jssj")));
        }
        out << p;
    }
    return out;
}

// Where periods overlap, the earlier one in the list wins. The end is exclusive: a period from
// 11:00 to 14:00 no longer holds 14:00.
int periodOf(const QList<MealPeriod> &periods, const QTime &t)
{
    for (int i = 0; i < periods.size(); ++i)
        if (periods[i].holds(t)) return i;
    return -1;
}

bool marks(const QList<MealPeriod> &periods, const QTime &t, const QTime &now)
{
    const int p = periodOf(periods, t);
    // The test for -1 has to come first because it guards the index. With a period from 17:00 to
    // 21:00, a reservation for 18:30 marks its table from 17:00 on and stops doing so at 21:00.
    return p >= 0 && periods[p].holds(now);
}

int markReservations(db::Database &db, const QDate &today, const QTime &now)
{
    const QList<MealPeriod> periods = mealPeriods(db);
    const QTime second(now.hour(), now.minute(), now.second());
    // The tables are gathered before the first update, so a time that timeOfDay rejects throws
    // while nothing has been changed yet.
    QStringList tables;
    Query q(db, QStringLiteral("select fjh,sj from ftydb where drq=:drq order by iid"));
    q.bind(QStringLiteral("drq"), today).exec();
    while (q.next())
        if (marks(periods, timeOfDay(q.text(QStringLiteral("sj"))), second)) tables << q.text(QStringLiteral("fjh"));
    int changed = 0;
    for (const QString &fjh : tables) {
        // Only a free table becomes reserved, also when another workstation
        // opened it since the read above.
        Query u(db, QStringLiteral("update ftb set fjzt=:fjzt1 where fjh=:fjh and fjzt=:fjzt2"));
        u.bind(QStringLiteral("fjzt1"), TableStatus::Reserved)
            .bind(QStringLiteral("fjh"), fjh)
            .bind(QStringLiteral("fjzt2"), TableStatus::Free)
            .exec();
        // A table with two matching reservations is listed twice; its second update no longer
        // finds it free and adds 0.
        changed += u.rowsAffected();
    }
    return changed;
}

QList<BoardTile> tiles(db::Database &db, const QString &type)
{
    const bool all = type.isEmpty() || type == AllTypes;
    Query q(db, all ? QStringLiteral("select fjh,ftlx,fjzt from ftb order by iid")
                    : QStringLiteral("select fjh,ftlx,fjzt from ftb where ftlx=:ftlx order by iid"));
    // Bound only here because the statement for all types has no such placeholder.
    if (!all) q.bind(QStringLiteral("ftlx"), type);
    q.exec();
    return readTiles(q);
}

QList<BoardTile> refresh(db::Database &db, const QString &type, const QDate &today, const QTime &now)
{
    // Has to run before the tiles are read, or tables reserved by this pass would still show as
    // free until the next refresh.
    markReservations(db, today, now);
    return tiles(db, type);
}

// The number is compared as given, without trimming; no match gives an empty list.
QList<BoardTile> search(db::Database &db, const QString &number)
{
    Query q(db, QStringLiteral("select fjh,ftlx,fjzt from ftb where fjh=:fjh order by iid"));
    q.bind(QStringLiteral("fjh"), number).exec();
    return readTiles(q);
}

QStringList tableTypes(db::Database &db)
{
    QStringList out;
    Query q(db, QStringLiteral("select ftlx from ftlxb order by iid"));
    q.exec();
    while (q.next()) out << q.text(QStringLiteral("ftlx"));
    return out;
}

namespace {

// Expects a statement with the :fjh placeholder and the columns of TableColumns. It takes the
// first row, and nullopt means there is no such table.
std::optional<TableRow> readTable(Query &q, const QString &fjh)
{
    q.bind(QStringLiteral("fjh"), fjh).exec();
    if (!q.next()) return std::nullopt;
    TableRow t;
    t.fjh = q.text(QStringLiteral("fjh"));
    t.fjmc = q.text(QStringLiteral("fjmc"));
    t.fjzt = q.text(QStringLiteral("fjzt"));
    t.ftlx = q.text(QStringLiteral("ftlx"));
    t.edrs = q.integer(QStringLiteral("edrs"));
    t.xhrs = q.integer(QStringLiteral("xhrs"));
    t.sgdh = q.text(QStringLiteral("sgdh"));
    t.zdlsh = q.text(QStringLiteral("zdlsh"));
    t.fwy = q.text(QStringLiteral("fwy"));
    t.rq = q.date(QStringLiteral("rq"));
    t.djsj = q.dateTime(QStringLiteral("djsj"));
    t.sfjf = q.boolean(QStringLiteral("sfjf"));
    t.bxfy = q.money(QStringLiteral("bxfy"));
    return t;
}

// Shared by table and lockTable, so that both fill a TableRow from the same columns; a new field
// has to be added here and in readTable.
const QString TableColumns =
    QStringLiteral("select fjh,fjmc,fjzt,ftlx,edrs,xhrs,sgdh,zdlsh,fwy,rq,djsj,sfjf,bxfy from ftb where fjh=:fjh order by iid");

}

std::optional<TableRow> table(db::Database &db, const QString &fjh)
{
    Query q(db, TableColumns);
    return readTable(q, fjh);
}

std::optional<TableRow> lockTable(db::Database &db, db::Transaction &t, const QString &fjh)
{
    Query q(db, t.lockForUpdate(TableColumns));
    return readTable(q, fjh);
}

Money consumption(db::Database &db, const QString &fjh)
{
    // Over no lines an SQL sum yields one row holding null, not 0, and that is what scalarMoney
    // then receives.
    Query q(db, QStringLiteral("select sum(zkhje) as s from ftxhmxlsb where fjh=:fjh"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    return db::scalarMoney(q);
}

Money amount(db::Database &db, const QString &fjh)
{
    Query q(db, QStringLiteral("select sum(xsje) as s from ftxhmxlsb where fjh=:fjh"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    return db::scalarMoney(q);
}

BoardSummary summary(const TableRow &t, Money consumption, const QDateTime &now)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString number = QStringLiteral("当前餐台号：") + t.fjh;
    if (t.fjzt == TableStatus::Occupied) {
        // An occupied table without an opening time shows the current time instead.
        const QDateTime opened = t.djsj.isValid() ? t.djsj : now;
        return {QStringLiteral("餐台信息(占用)"),
                QStringList{number, QStringLiteral("开台时间：") + opened.toString(QStringLiteral("yyyy-MM-dd H:mm:ss")),
                            QStringLiteral("消费人数：%1 人").arg(t.xhrs), QStringLiteral("手工单号：") + t.sgdh,
                            QStringLiteral("结帐单号：") + t.zdlsh,
                            QStringLiteral("当前消费：") + consumption.shown() + QStringLiteral("元")}
                    .join(crlf)};
    }
    if (t.fjzt == TableStatus::Free)
        return {QStringLiteral("餐台信息(空闲)"), number + crlf + QStringLiteral("额定人数：%1 人").arg(t.edrs)};
    // Reached by any state other than occupied and free, so an unknown fjzt is also shown as
    // reserved.
    return {QStringLiteral("餐台信息(预订)"), number + crlf + QStringLiteral("消费人数：%1 人").arg(t.xhrs)};
}

std::optional<Reservation> firstReservation(db::Database &db, const QString &fjh)
{
    // First by iid, which need not be the earliest day or time.
    Query q(db, QStringLiteral("select dh,bz from ftydb where fjh=:fjh order by iid"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    if (!q.next()) return std::nullopt;
    return Reservation{q.text(QStringLiteral("dh")), q.text(QStringLiteral("bz"))};
}

void deleteReservations(db::Database &db, const QString &fjh, const QDate &day)
{
    Query(db, QStringLiteral("delete from ftydb where fjh=:fjh and drq=:drq"))
        .bind(QStringLiteral("fjh"), fjh)
        .bind(QStringLiteral("drq"), day)
        .exec();
}

bool isChosen(db::Database &db, const QString &fjh)
{
    Query q(db, QStringLiteral("select count(*) as n from zbjzfjb where fjh=:fjh"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    return db::scalarInt(q) > 0;
}

std::optional<QString> cancelOpening(db::Database &db, const QString &fjh)
{
    db::Transaction t(db);
    // The table's row is the lock a cashier choosing it takes as well.
    Query state(db, t.lockForUpdate(QStringLiteral("select fjzt from ftb where fjh=:fjh")));
    state.bind(QStringLiteral("fjh"), fjh).exec();
    // A table missing from ftb gets the same answer as a free one. This return and the next leave
    // before any change and without a commit.
    if (!state.next() || state.text(QStringLiteral("fjzt")) == TableStatus::Free) return AlreadyFree;
    state.raw().finish();
    // Checked only once the row is locked, so that a cashier taking the same lock cannot choose
    // the table between this check and the deletes.
    if (isChosen(db, fjh)) return ChosenForCheckout;
    // Removes the table's reservations for all days, unlike deleteReservations, which keeps to
    // one.
    for (const char *sql : {"delete from ftxhmxlsb where fjh=:fjh", "delete from ftydb where fjh=:fjh",
                            "delete from dxjzfjb where fjh=:fjh", "delete from zbjzfjb where fjh=:fjh"})
        Query(db, QString::fromLatin1(sql)).bind(QStringLiteral("fjh"), fjh).exec();
    Query(db, QStringLiteral("update ftb set fjzt=:fjzt where fjh=:fjh"))
        .bind(QStringLiteral("fjzt"), TableStatus::Free)
        .bind(QStringLiteral("fjh"), fjh)
        .exec();
    // The deletes and the new state take effect together here, so a table does not become free
    // while its old lines remain.
    t.commit();
    return std::nullopt;
}

}
