/*
 * Builds the lists, totals and export tables of the card screens from their filter boxes. A filter
 * becomes a Where, which holds the condition text together with the functions that bind its
 * parameters, so one Where can serve a list and its totals alike. Short lists are read at once
 * through run, while top-ups and balances open a KeyedList that hands out rows as they are needed.
 * topUps and balances read such a list to its end. The exports put a title row before text cells,
 * and their column order has to match that title row by hand.
 */
#include "members/CardQueries.h"

#include "core/Dates.h"
#include "core/GridMoney.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/KeyedList.h"
#include "core/db/Query.h"
#include "core/db/PrefixMatch.h"

#include <QRegularExpression>
#include <functional>
#include <stdexcept>

using db::Query;

namespace CardQueries {

namespace {

// Conditions with their parameters, applied alike to a list and its totals.
struct Where {
    // Starts with " and " once a condition is added, so the statement it is appended to must
    // already have a where clause. That is why the selects carry "where 1 = 1".
    QString sql;
    QList<std::function<void(Query &)>> binds;

    // The name must be the placeholder used in the condition, without its colon. Name and value
    // are captured by copy, so the binding still works after the filter is gone and can be
    // repeated on several queries.
    template <class T> void add(const QString &condition, const QString &name, const T &value)
    {
        sql += QStringLiteral(" and ") + condition;
        binds << [name, value](Query &q) { q.bind(name, value); };
    }
    // Nothing for an empty box.
    void prefix(const QString &column, const QString &typed)
    {
        const db::PrefixMatch m(column, typed);
        sql += m.andCondition();
        binds << [m](Query &q) { m.bind(q); };
    }
    void apply(Query &q) const
    {
        for (const auto &b : binds) b(q);
    }
};

// Kind::All would also give "否", so callers leave the condition out for All before they ask for
// the flag.
QString kindFlag(Kind k) { return k == Kind::Count ? QStringLiteral("是") : QStringLiteral("否"); }

Rows run(db::Database &db, const QString &sql, const Where &w)
{
    Query q(db, sql);
    w.apply(q);
    q.exec();
    return fetchRows(q);
}

// For a statement that returns a single amount. It takes the same Where as the list, so both cover
// the same rows.
Money sumOf(db::Database &db, const QString &sql, const Where &w)
{
    Query q(db, sql);
    w.apply(q);
    q.exec();
    return db::scalarMoney(q);
}

// Shared by the issued card list and its export. Only the list passes withKind, so the export
// holds both kinds whatever the kind box says.
Where issuedWhere(db::Database &, const IssuedFilter &f, bool withKind)
{
    Where w;
    w.prefix(QStringLiteral("khkh"), f.card);
    if (!f.from.isEmpty()) w.add(QStringLiteral("dbkrq >= :rq33"), QStringLiteral("rq33"), dateOf(f.from));
    if (!f.to.isEmpty()) w.add(QStringLiteral("dbkrq <= :rq3355"), QStringLiteral("rq3355"), dateOf(f.to));
    if (!f.operatorName.isEmpty()) w.add(QStringLiteral("jsr = :jsr"), QStringLiteral("jsr"), f.operatorName);
    // The typed "MM-DD" gets the current year in front and is compared with srcx as a whole date.
    // A text that gives no date, such as "02-29" in a common year, adds a condition that is never
    // true, so the list comes back empty instead of unfiltered.
    if (!f.birthday.isEmpty()) {
        // This year's birthday holds the month and day of the birth date.
        const QDate day = QDate::fromString(QString::number(QDate::currentDate().year()) + QLatin1Char('-') + f.birthday,
                                            QStringLiteral("yyyy-MM-dd"));
        if (day.isValid()) w.add(QStringLiteral("srcx = :srcx"), QStringLiteral("srcx"), day);
        else w.sql += QStringLiteral(" and 1 = 0");
    }
    if (!f.branch.isEmpty() && f.branch != AllBranches) w.add(QStringLiteral("fd = :fd2"), QStringLiteral("fd2"), f.branch);
    if (withKind && f.kind != Kind::All) w.add(QStringLiteral("sfcsk = :sfcsk"), QStringLiteral("sfcsk"), kindFlag(f.kind));
    return w;
}

QString cell(const Row &r, const QString &field) { return r.value(field); }

} // namespace

// Surrounding blanks are dropped before parsing, but the message quotes the box as typed. The
// callers here test for an empty box first, since an empty one means no limit. They call this
// while building conditions, so a bad date throws before the list is read.
QDate dateOf(const QString &box)
{
    const QDate d = Dates::parse(box.trimmed());
    if (!d.isValid()) throw std::runtime_error(("'" + box + "' 不是有效的日期").toStdString());
    return d;
}

QString pointsText(double points)
{
    // Cut to four places, never rounded up: all the points shown can be
    // redeemed. Ten places first keep a typed 10.6667, held as 10.66669999...,
    // at 10.6667.
    QString t = QString::number(points, 'f', 10);
    // Ten decimals less six leave four, cut and not rounded: 10.66669 becomes "10.6666900000" and
    // then "10.6666".
    t.chop(6);
    // Trailing zeros go, with the point when nothing is left behind it: "12.5000" gives "12.5" and
    // "120.0000" gives "120". The zero of 120 itself stays because the match must reach the end of
    // the text.
    t.remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    // A tiny negative such as -0.00001 is cut to "-0.0000" and stripped to "-0", which is shown as
    // plain zero.
    return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
}

Rows issuedCards(db::Database &db, const IssuedFilter &f)
{
    const Where w = issuedWhere(db, f, true);
    return run(db, QStringLiteral("select * from fkb where 1 = 1") + w.sql + QStringLiteral(" order by khkh"), w);
}

QList<QStringList> issuedCardsExport(db::Database &db, const IssuedFilter &f)
{
    const Where w = issuedWhere(db, f, false);
    const Rows rows = run(db, QStringLiteral("select khkh, khmc, cvalue, ye, csrq, bkrq, tell, klx, fd from fkb where 1 = 1")
                                  + w.sql + QStringLiteral(" order by khkh"),
                          w);
    QList<QStringList> out{{QStringLiteral("客户卡号"), QStringLiteral("客户姓名"), QStringLiteral("总充值金额"),
                            QStringLiteral("卡中余额"), QStringLiteral("生日"), QStringLiteral("办卡日期"),
                            QStringLiteral("电话"), QStringLiteral("会员类型")}};
    // The cells are matched to the titles by position alone, so a column added or moved here must
    // be added or moved in the title row too. The two amounts go through GridMoney, the rest is
    // the stored text.
    for (const Row &r : rows)
        out << QStringList{cell(r, QStringLiteral("khkh")), cell(r, QStringLiteral("khmc")),
                           GridMoney::text(cell(r, QStringLiteral("cvalue"))),
                           GridMoney::text(cell(r, QStringLiteral("ye"))), cell(r, QStringLiteral("csrq")),
                           cell(r, QStringLiteral("bkrq")), cell(r, QStringLiteral("tell")), cell(r, QStringLiteral("klx"))};
    return out;
}

namespace {
using Key = db::KeyedList::Key;
} // namespace

// Runs one query for the two totals and then opens the list with the same conditions. The totals
// are therefore complete even if the caller never scrolls to the last row.
OpenTopUps openTopUps(db::Database &db, const TopUpFilter &f)
{
    Where w;
    w.prefix(QStringLiteral("khkh"), f.card);
    w.prefix(QStringLiteral("khmc"), f.name);
    if (!f.from.isEmpty()) w.add(QStringLiteral("dczrq >= :rq1"), QStringLiteral("rq1"), dateOf(f.from));
    if (!f.to.isEmpty()) w.add(QStringLiteral("dczrq <= :rdq1"), QStringLiteral("rdq1"), dateOf(f.to));
    if (!f.branch.isEmpty() && f.branch != AllBranches) w.add(QStringLiteral("fd = :fd1"), QStringLiteral("fd1"), f.branch);
    if (f.kind != Kind::All) w.add(QStringLiteral("sfcsk = :sfcsk"), QStringLiteral("sfcsk"), kindFlag(f.kind));
    OpenTopUps l;
    // The totals of the whole list, both in one pass over its rows; the grid
    // reads only the rows it shows.
    {
        // Each case yields null for vouchers of the other sort, which a sum skips. A voucher whose
        // fkbz is neither "是" nor "否" is listed but counts in neither total.
        const db::Dialect &d = db.dialect();
        Query q(db, QStringLiteral("select ") + d.moneySum(QStringLiteral("case when fkbz = :issued then xsje end"))
                        + QStringLiteral(" as s1, ") + d.moneySum(QStringLiteral("case when fkbz = :later then xsje end"))
                        + QStringLiteral(" as s2 from czpzb where 1 = 1") + w.sql);
        w.apply(q);
        // These two names must stay different from the parameter names used in the conditions,
        // because both sets are bound on the same query.
        q.bind(QStringLiteral("issued"), QStringLiteral("是")).bind(QStringLiteral("later"), QStringLiteral("否")).exec();
        if (q.next()) {
            // A sum over no matching vouchers is null, not zero, so it is turned into a zero
            // amount here.
            l.issueTotal = q.isNull(0) ? Money() : q.money(0);
            l.topUpTotal = q.isNull(1) ? Money() : q.money(1);
        }
    }
    // In the order the voucher number compares, folded as the index on
    // (day, number) keeps it: a range of days is merged day by day.
    const QString select = QStringLiteral("select czpzb.*, %1 as code from czpzb where 1 = 1")
                               .arg(db.dialect().orderByCode(QStringLiteral("czpzh")))
                           + w.sql;
    // Splitting by day needs both ends of the range. With either box empty the list is one select
    // over all its rows.
    const QStringList parts = f.from.isEmpty() || f.to.isEmpty()
                                  ? QStringList{select}
                                  : db::KeyedList::byDay(select, QStringLiteral("dczrq"), dateOf(f.from), dateOf(f.to));
    // The key id follows the voucher number so that vouchers with equal numbers still have a fixed
    // order from page to page. The conditions are captured by copy because the list binds them
    // after this function's locals are gone.
    l.rows = std::make_shared<db::KeyedList>(
        db, parts,
        QList<Key>{{.column = QStringLiteral("czpzh"), .field = QStringLiteral("code"), .code = true},
                   {.column = QStringLiteral("iid"), .field = QStringLiteral("iid")}},
        [w](Query &q) { w.apply(q); });
    return l;
}

// Goes through openTopUps, so the full list and the paged one share their conditions, order and
// totals. rest() is called on a list from which nothing has been read yet.
TopUpList topUps(db::Database &db, const TopUpFilter &f)
{
    const OpenTopUps o = openTopUps(db, f);
    return {o.rows->rest(), o.issueTotal, o.topUpTotal};
}

// The filter gives the conditions and the chosen order gives the sort keys. The list itself
// supplies the two totals, so there is no separate totals query as there is for top-ups.
OpenBalances openBalances(db::Database &db, const BalanceFilter &f)
{
    Where w;
    w.prefix(QStringLiteral("khkh"), f.card);
    w.prefix(QStringLiteral("khmc"), f.name);
    if (!f.from.isEmpty()) w.add(QStringLiteral("dbkrq >= :rq1"), QStringLiteral("rq1"), dateOf(f.from));
    if (!f.to.isEmpty()) w.add(QStringLiteral("dbkrq <= :rdq1"), QStringLiteral("rdq1"), dateOf(f.to));
    // Charges and top-ups on other workstations change the balance and the
    // paid-in sum: in their orders the list is fixed when it is shown, its
    // totals of the same moment.
    QList<Key> keys;
    switch (f.order) {
    // The card order needs no key of its own here, since the card number is added below as the
    // final key.
    case BalanceOrder::Card: break;
    case BalanceOrder::PaidIn:
        keys << Key{.column = QStringLiteral("cvalue"), .field = QStringLiteral("cvalue"), .descending = true,
                    .nullable = true, .changes = true, .amount = true};
        break;
    case BalanceOrder::Balance:
        // Largest balance first. The changes mark also decides the tie-breaker below, which
        // becomes iid instead of the card number.
        keys << Key{.column = QStringLiteral("ye"), .field = QStringLiteral("ye"), .descending = true, .nullable = true,
                    .changes = true, .amount = true};
        break;
    case BalanceOrder::IssueDate:
        // The column is qualified because the select below gives the name bkrq to the text form of
        // the time as well.
        keys << Key{.column = QStringLiteral("fkb.bkrq"), .field = QStringLiteral("bkrq"), .nullable = true};
        break;
    }
    // A unique key last, so pages neither repeat nor skip a card: the card
    // number, whose index a page walks. An order read once is sorted whole,
    // every tie compared by that key; the card's own key compares at a
    // fraction of the cost of the number's case-insensitive text.
    if (!keys.isEmpty() && keys.first().changes) keys << Key{.column = QStringLiteral("iid"), .field = QStringLiteral("iid")};
    else keys << Key{.column = QStringLiteral("khkh"), .field = QStringLiteral("khkh")};
    // What the grid and the print show, and the keys: every card may be read,
    // and each column of it costs every row. The issue time comes as the text
    // shown, not as a time the driver makes and the grid writes out again; its
    // order walks the column itself.
    const QString columns = QStringLiteral("iid, khkh, khmc, sfzh, tell, cvalue, ye, cast(bkrq as text) as bkrq");
    const auto list = std::make_shared<db::KeyedList>(db, QStringList{QStringLiteral("select %1 from fkb where 1 = 1").arg(columns) + w.sql},
                                                      keys, [w](Query &q) { w.apply(q); },
                                                      QStringList{QStringLiteral("cvalue"), QStringLiteral("ye")});
    // The sums come in the order the columns were named to the list, cvalue first and ye second,
    // so swapping those names would swap the two totals.
    return {list, list->sums().value(0), list->sums().value(1)};
}

BalanceList balances(db::Database &db, const BalanceFilter &f)
{
    const OpenBalances o = openBalances(db, f);
    return {o.rows->rest(), o.paidIn, o.balance};
}

// Writes zero to the card numbered "0000". If there is no such card the update touches no row and
// nothing is reported.
void zeroWalkInBalance(db::Database &db)
{
    Query(db, QStringLiteral("update fkb set ye = :ye where khkh = :khkh"))
        .bind(QStringLiteral("ye"), Money())
        .bind(QStringLiteral("khkh"), QStringLiteral("0000"))
        .exec();
}

// Both ends of the range are included. srcx holds this year's birthday as a full date, so a plain
// date comparison is enough; members who share a day follow by card number.
Rows birthdays(db::Database &db, const QDate &from, const QDate &to)
{
    Query q(db, QStringLiteral("select * from fkb where srcx >= :csrq1 and srcx <= :csrq2 order by srcx, khkh"));
    q.bind(QStringLiteral("csrq1"), from).bind(QStringLiteral("csrq2"), to).exec();
    return fetchRows(q);
}

QList<QStringList> birthdaysExport(const Rows &rows)
{
    // The title row and the rows below both end in an empty cell, which keeps them at five cells
    // each. The birthday written is the birth date csrq, not srcx by which the members were found.
    QList<QStringList> out{{QStringLiteral("卡号"), QStringLiteral("客户名称"), QStringLiteral("电话"), QStringLiteral("生日"),
                            QString()}};
    for (const Row &r : rows)
        out << QStringList{cell(r, QStringLiteral("khkh")), cell(r, QStringLiteral("khmc")), cell(r, QStringLiteral("tell")),
                           cell(r, QStringLiteral("csrq")), QString()};
    return out;
}

// An empty card box means every card. A filled one is compared as typed, neither trimmed nor
// treated as a prefix.
ReturnList returns(db::Database &db, const QString &card, Kind kind)
{
    Where w;
    if (!card.isEmpty()) w.add(QStringLiteral("khkh = :t0"), QStringLiteral("t0"), card);
    if (kind != Kind::All) w.add(QStringLiteral("sfcsk = :sfcsk"), QStringLiteral("sfcsk"), kindFlag(kind));
    ReturnList l;
    l.rows = run(db, QStringLiteral("select * from tkb where 1 = 1") + w.sql + QStringLiteral(" order by iid"), w);
    // Each refund as the list shows it, to the fen.
    l.total = sumOf(db, QStringLiteral("select ") + db.dialect().moneySumToFen(QStringLiteral("tkje"))
                            + QStringLiteral(" from tkb where 1 = 1") + w.sql, w);
    return l;
}

// Reads the loss table gsb and not the cards. A cancelled report can leave its row there with the
// flag "N", so the flag has to be tested and not just the presence of a row.
Rows lostCards(db::Database &db, const QString &cardPrefix)
{
    Where w;
    w.prefix(QStringLiteral("khkh"), cardPrefix);
    w.add(QStringLiteral("gsflag = :f"), QStringLiteral("f"), QStringLiteral("Y"));
    return run(db, QStringLiteral("select * from gsb where 1 = 1") + w.sql + QStringLiteral(" order by khkh"), w);
}

// Both boxes are prefixes, the first on the old number ybh. The key iid settles the order of
// reissues with the same time.
Rows reissues(db::Database &db, const QString &oldPrefix, const QString &namePrefix)
{
    Where w;
    w.prefix(QStringLiteral("ybh"), oldPrefix);
    w.prefix(QStringLiteral("khmc"), namePrefix);
    return run(db,
               QStringLiteral("select * from gzkgs where 1 = 1") + w.sql + QStringLiteral(" order by ")
                   + db.dialect().orderTerm(QStringLiteral("hkrq"), false) + QStringLiteral(", iid"),
               w);
}

// The conditions name their columns through the alias p, because khkh occurs in both joined
// tables. Both end dates are included.
PointsList pointsEarned(db::Database &db, const QDate &from, const QDate &to, const QString &card)
{
    Where w;
    w.add(QStringLiteral("p.rq >= :rq0"), QStringLiteral("rq0"), from);
    w.add(QStringLiteral("p.rq <= :rq1"), QStringLiteral("rq1"), to);
    if (!card.isEmpty()) w.add(QStringLiteral("p.khkh = :khkh"), QStringLiteral("khkh"), card);
    PointsList l;
    l.rows = run(db, QStringLiteral("select p.khkh as khkh, f.khmc as khmc, p.reallsh as reallsh, p.bcjf as bcjf, p.rq as rq, "
                                    "p.czy as czy from xfjfhzb p, fkb f where p.khkh = f.khkh")
                         + w.sql + QStringLiteral(" order by p.reallsh"),
                 w);
    // The alias p is kept so that the same conditions fit. This sum reads xfjfhzb alone, without
    // the join to fkb that the list needs for the member's name.
    Query q(db, QStringLiteral("select sum(p.bcjf) from xfjfhzb p where 1 = 1") + w.sql);
    w.apply(q);
    q.exec();
    // With no bills in the range the sum is null, which reads as 0.
    l.total = q.next() ? q.raw().value(0).toDouble() : 0;
    return l;
}

QList<QStringList> pointsEarnedExport(const Rows &rows)
{
    QList<QStringList> out{{QStringLiteral("会员卡号"), QStringLiteral("名称"), QStringLiteral("结帐单号"),
                            QStringLiteral("本次积分"), QStringLiteral("日期"), QStringLiteral("操作员"), QString()}};
    // The points go through pointsText, so an export shows at most four decimals and no trailing
    // zeros. The last cell is empty, like the last title.
    for (const Row &r : rows)
        out << QStringList{cell(r, QStringLiteral("khkh")), cell(r, QStringLiteral("khmc")), cell(r, QStringLiteral("reallsh")),
                           pointsText(cell(r, QStringLiteral("bcjf")).toDouble()), cell(r, QStringLiteral("rq")),
                           cell(r, QStringLiteral("czy")), QString()};
    return out;
}

}
