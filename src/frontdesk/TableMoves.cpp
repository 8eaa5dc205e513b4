/*
 * Moves a party's open lines in ftxhmxlsb and its table state in ftb from one table to another,
 * and reads the names, lines and sums that go with that. merge and change take the same path:
 * refuse equal numbers, open a transaction, lock both ftb rows through lockPair, test each with
 * unfit, rewrite the lines, update the receiving table, free the old one and commit. The tests
 * must stay behind lockPair, because they judge the rows as locked. All writes follow the last
 * test, so a refusal has nothing to undo.
 */
#include "frontdesk/TableMoves.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "frontdesk/TableBoard.h"

using db::Query;

namespace TableMoves {

namespace {

const QString Occupied = QStringLiteral("占用");
const QString Free = QStringLiteral("空闲");

// Both tables' rows, locked in one order whatever the direction of the move,
// so that two moves between the same tables wait for each other instead of
// deadlocking.
std::pair<std::optional<TableRow>, std::optional<TableRow>> lockPair(db::Database &db, db::Transaction &t,
                                                                   const QString &first, const QString &second)
{
    // Moving A1 to A2 and A2 to A1 both lock A1 first. The pair still comes back in argument
    // order, so callers can name its halves without knowing which was locked first.
    if (first < second) {
        auto a = TableBoard::lockTable(db, t, first);
        return {a, TableBoard::lockTable(db, t, second)};
    }
    auto b = TableBoard::lockTable(db, t, second);
    return {TableBoard::lockTable(db, t, first), b};
}

bool chosenAtCashier(db::Database &db, const QString &fjh)
{
    // One row or several in zbjzfjb give the same answer; only a count of zero leaves the table
    // open to a move.
    Query q(db, QStringLiteral("select count(*) as n from zbjzfjb where fjh=:fjh"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    return db::scalarInt(q) > 0;
}

// The reason a table cannot take part in a move, if any.
Refusal unfit(db::Database &db, const std::optional<TableRow> &table, const QString &fjh, const QString &wanted,
              const QString &verb)
{
    // The missing row has to be ruled out first, since the later messages read the name and state
    // through the optional. The number stands in for the name here because no row was found to
    // give one.
    if (!table) return QStringLiteral("没有找到餐台%1！").arg(fjh);
    if (table->fjzt != wanted)
        return QStringLiteral("餐台%1现在是%2状态，不能%3！").arg(table->fjmc, table->fjzt, verb);
    if (chosenAtCashier(db, fjh))
        return QStringLiteral("餐台%1已在收银台准备结帐，不能%2！").arg(table->fjmc, verb);
    return std::nullopt;
}

void freeTable(db::Database &db, const QString &fjh)
{
    // rq and djsj are not cleared: a free table keeps the date and time of its last opening until
    // a new opening or a change overwrites them.
    Query(db, QStringLiteral("update ftb set fjzt=:fjzt,xhrs=0,fwy='',zdlsh='',sgdh='' where fjh=:fjh"))
        .bind(QStringLiteral("fjzt"), Free)
        .bind(QStringLiteral("fjh"), fjh)
        .exec();
}

// Lines that joined a table keep no numbers of their old one.
void renumber(db::Database &db, const QString &fjh)
{
    // Each line gets the count of lines at its table whose iid is not above its own. Lines with
    // iid 12, 15 and 20 become 1, 2 and 3. The count reads only fjh and iid, never xh, so the
    // values being written cannot disturb it.
    Query(db, QStringLiteral("update ftxhmxlsb set xh=(select count(*) from ftxhmxlsb b"
                             " where b.fjh=ftxhmxlsb.fjh and b.iid<=ftxhmxlsb.iid) where fjh=:fjh"))
        .bind(QStringLiteral("fjh"), fjh)
        .exec();
}

}

QStringList tableNames(db::Database &db, const QString &fjzt)
{
    QStringList names;
    Query q(db, QStringLiteral("select fjmc from ftb where fjzt=:fjzt order by iid"));
    q.bind(QStringLiteral("fjzt"), fjzt).exec();
    while (q.next()) names << q.text(QStringLiteral("fjmc"));
    return names;
}

std::optional<TableRef> findByName(db::Database &db, const QString &fjmc)
{
    // Names are not assumed to be unique: when several tables share one, the lowest iid wins.
    Query q(db, QStringLiteral("select fjh,fjmc,xhrs from ftb where fjmc=:fjmc order by iid"));
    q.bind(QStringLiteral("fjmc"), fjmc).exec();
    if (!q.next()) return std::nullopt;
    return TableRef{q.text(QStringLiteral("fjh")), q.text(QStringLiteral("fjmc")), int(q.integer(QStringLiteral("xhrs")))};
}

QList<MovedLine> lines(db::Database &db, const QString &fjh)
{
    QList<MovedLine> out;
    // This is the same iid order that renumber counts in, so after a merge xh rises without gaps
    // down the list.
    Query q(db, QStringLiteral("select iid,xh,xmmcbz,dw,sl,yfhdj,xsje,djsj,fwy,czy from ftxhmxlsb"
                               " where fjh=:fjh order by iid"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    while (q.next()) {
        MovedLine l;
        l.iid = q.integer(QStringLiteral("iid"));
        l.xh = q.integer(QStringLiteral("xh"));
        l.xmmcbz = q.text(QStringLiteral("xmmcbz"));
        l.dw = q.text(QStringLiteral("dw"));
        l.sl = q.real(QStringLiteral("sl"));
        l.yfhdj = q.money(QStringLiteral("yfhdj"));
        l.xsje = q.money(QStringLiteral("xsje"));
        l.djsj = q.dateTime(QStringLiteral("djsj"));
        l.fwy = q.text(QStringLiteral("fwy"));
        l.czy = q.text(QStringLiteral("czy"));
        out << l;
    }
    return out;
}

Money total(db::Database &db, const QString &fjh)
{
    Query q(db, QStringLiteral("select sum(xsje) as s from ftxhmxlsb where fjh=:fjh"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    return db::scalarMoney(q);
}

Refusal merge(db::Database &db, const QString &fromFjh, const QString &intoFjh)
{
    const QString verb = QStringLiteral("合并");
    // Case is ignored, so a1 and A1 count as one table here and are refused before anything is
    // locked.
    if (fromFjh.compare(intoFjh, Qt::CaseInsensitive) == 0) return QStringLiteral("两个餐台号相同不能合并！");
    db::Transaction t(db);
    const auto [from, into] = lockPair(db, t, fromFjh, intoFjh);
    if (auto r = unfit(db, from, fromFjh, Occupied, verb)) return r;
    if (auto r = unfit(db, into, intoFjh, Occupied, verb)) return r;

    // The moved lines go on the receiving bill: its first line's numbers and
    // waiter, or its opening's when it has no lines yet.
    QString reallsh = into->zdlsh, sgdh = into->sgdh, fwy = into->fwy;
    // This has to run before the lines move. Afterwards the lines of both tables share one fjh,
    // and a moved line with a lower iid would come first and impose the old table's numbers and
    // waiter.
    Query first(db, QStringLiteral("select reallsh,sgdh,fwy from ftxhmxlsb where fjh=:fjh order by iid"));
    first.bind(QStringLiteral("fjh"), intoFjh).exec();
    if (first.next()) {
        reallsh = first.text(QStringLiteral("reallsh"));
        sgdh = first.text(QStringLiteral("sgdh"));
        fwy = first.text(QStringLiteral("fwy"));
    }
    // One table now seats both parties.
    const int covers = int(from->xhrs + into->xhrs);

    // Both reallsh and zdlsh of the moved lines take the receiving bill's reallsh. The lines
    // already at the receiving table are not touched by this statement.
    Query(db, QStringLiteral("update ftxhmxlsb set reallsh=:reallsh,zdlsh=:zdlsh,sgdh=:sgdh,fjh=:fjh1,fwy=:fwy,"
                             "fjmc=:fjmc where fjh=:fjh2"))
        .bind(QStringLiteral("reallsh"), reallsh)
        .bind(QStringLiteral("zdlsh"), reallsh)
        .bind(QStringLiteral("sgdh"), sgdh)
        .bind(QStringLiteral("fjh1"), intoFjh)
        .bind(QStringLiteral("fwy"), fwy)
        .bind(QStringLiteral("fjmc"), into->fjmc)
        .bind(QStringLiteral("fjh2"), fromFjh)
        .exec();
    // Runs after the move so that it reaches the lines of both parties: with 3 and 4 covers, every
    // line then carries 7, the same figure ftb gets below.
    Query(db, QStringLiteral("update ftxhmxlsb set rs=:rs where fjh=:fjh"))
        .bind(QStringLiteral("rs"), covers)
        .bind(QStringLiteral("fjh"), intoFjh)
        .exec();
    // Until this runs, the two sets of lines can hold the same xh twice, as each was numbered for
    // its own table.
    renumber(db, intoFjh);
    Query(db, QStringLiteral("update ftb set xhrs=:xhrs where fjh=:fjh"))
        .bind(QStringLiteral("xhrs"), covers)
        .bind(QStringLiteral("fjh"), intoFjh)
        .exec();
    freeTable(db, fromFjh);
    t.commit();
    return std::nullopt;
}

// Differs from merge in that the party keeps its bill: the lines change only fjh and fjmc, while
// their numbers, waiter and xh stay, and the opening data is copied from the old ftb row to the
// new one.
Refusal change(db::Database &db, const QString &fromFjh, const QString &toFjh)
{
    const QString verb = QStringLiteral("换台");
    if (fromFjh.compare(toFjh, Qt::CaseInsensitive) == 0) return QStringLiteral("两个餐台号相同不能换台！");
    db::Transaction t(db);
    const auto [from, to] = lockPair(db, t, fromFjh, toFjh);
    if (auto r = unfit(db, from, fromFjh, Occupied, verb)) return r;
    if (auto r = unfit(db, to, toFjh, Free, verb)) return r;

    // Every open line of the table moves, also one another workstation added
    // after this screen listed them.
    Query(db, QStringLiteral("update ftxhmxlsb set fjh=:fjh1,fjmc=:fjmc where fjh=:fjh2"))
        .bind(QStringLiteral("fjh1"), toFjh)
        .bind(QStringLiteral("fjmc"), to->fjmc)
        .bind(QStringLiteral("fjh2"), fromFjh)
        .exec();
    // The values come from the row read when it was locked, and they include the original rq and
    // djsj, so the party keeps the time it was first seated.
    Query take(db, QStringLiteral("update ftb set fjzt=:fjzt,fwy=:fwy,zdlsh=:zdlsh,sgdh=:sgdh,xhrs=:xhrs,rq=:rq,"
                                  "djsj=:djsj where fjh=:fjh2"));
    take.bind(QStringLiteral("fjzt"), Occupied)
        .bind(QStringLiteral("fwy"), from->fwy)
        .bind(QStringLiteral("zdlsh"), from->zdlsh)
        .bind(QStringLiteral("sgdh"), from->sgdh)
        .bind(QStringLiteral("xhrs"), from->xhrs)
        .bind(QStringLiteral("fjh2"), toFjh);
    // An opening without a valid date or time is carried over as null, so the new table does not
    // keep a leftover value from its previous party.
    if (from->rq.isValid()) take.bind(QStringLiteral("rq"), from->rq);
    else take.bindNull(QStringLiteral("rq"));
    if (from->djsj.isValid()) take.bind(QStringLiteral("djsj"), from->djsj);
    else take.bindNull(QStringLiteral("djsj"));
    take.exec();
    freeTable(db, fromFjh);
    t.commit();
    return std::nullopt;
}

}
