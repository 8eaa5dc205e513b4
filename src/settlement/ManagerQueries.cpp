/*
 * Runs the date-ranged reports over settled bills, their lines, staff commissions and returns, and
 * gives back the listed rows, in most cases with totals already formatted as text. A query
 * collects its conditions and their values in a Where, puts the Where's text into its SQL and lets
 * list() bind the values and read the rows. Settlement methods, item sales and gifts take a
 * detour: they replace this workstation's rows in a work table inside a transaction, commit, and
 * then list that table. Those rows are keyed by workstation alone, so a later run on the same
 * workstation replaces what an earlier one left.
 */
#include "settlement/ManagerQueries.h"

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Workstation.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <functional>
#include <optional>

namespace ManagerQueries {

namespace {

// A condition with its bound values, shared by a list and its sums.
struct Where {
    QString sql;
    // Closures rather than values, because one condition list mixes dates and strings, and each
    // closure already knows the type it has to bind.
    QList<std::function<void(db::Query &)>> binds;

    // The first condition opens the clause with " where " and later ones join with " and ", so the
    // text can be appended straight after a table name, and an empty Where adds nothing. A
    // condition that contains an "or" must bring its own parentheses.
    Where &add(const QString &condition, std::function<void(db::Query &)> bind = {})
    {
        sql += (sql.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + condition;
        if (bind) binds << std::move(bind);
        return *this;
    }
    template <typename T> Where &add(const QString &condition, const QString &name, const T &value)
    {
        // Name and value are captured by copy, so the Where can be applied to several queries, and
        // after the caller's arguments are gone.
        return add(condition, [name, value](db::Query &q) { q.bind(name, value); });
    }
    void apply(db::Query &q) const
    {
        for (const auto &b : binds) b(q);
    }
};

// Both bounds are inclusive. The parameter names d1 and d2 are fixed, so a statement has room for
// one such range, and a range whose start lies after its end matches no row.
Where between(const QString &column, const QDate &from, const QDate &to)
{
    Where w;
    w.add(column + QStringLiteral(" >= :d1"), QStringLiteral("d1"), from);
    w.add(column + QStringLiteral(" <= :d2"), QStringLiteral("d2"), to);
    return w;
}

// Only binds the values of w; the caller must already have placed w.sql in the statement, or the
// parameters and the bound values do not match.
std::shared_ptr<report::RecordRows> list(db::Database &db, const QString &sql, const Where &w = {})
{
    db::Query q(db, sql);
    w.apply(q);
    q.exec();
    return std::make_shared<report::RecordRows>(report::RecordRows::fromQuery(q));
}

// The counted columns of these lists; every other total is an amount.
bool isQuantity(const QString &field)
{
    return field == QLatin1String("sl") || field == QLatin1String("rs");
}

// Totals of listed columns, added up from the rows as shown: the list is the
// one pass over the range, and an amount total is the sum of the figures
// shown above it, each to the fen.
QMap<QString, QString> totals(const report::RecordRows &rows, const QStringList &fields)
{
    QMap<QString, QString> out;
    for (const QString &f : fields) {
        Money sum;
        // A field that the list does not contain is not an error here: its total comes out as
        // zero.
        const int c = rows.column(f);
        if (c >= 0)
            for (int i = 0; i < rows.rowCount(); ++i) {
                const Money m = Money::fromDbText(rows.at(i, c).toString());
                // Three amounts of 0.333 count as 0.33 each and total 0.99, where the raw sum
                // would show 1.00. Quantities are added unrounded, so 1.5 and 0.25 give 1.75.
                sum += isQuantity(f) ? m : RoundToDecimals(m, 2);
            }
        out.insert(f, isQuantity(f) ? sum.toPlainString() : sum.shown());
    }
    return out;
}

// Used for the outer sums of nested queries, whose inputs fenSum has already taken to the fen, so
// nothing is left to round there.
QString moneySum(db::Database &db, const QString &column)
{
    return db.dialect().moneySum(column);
}

// A bill or a line adds what it was charged and every list shows of it: its
// amount to the fen. Stored amounts keep the decimals past it (a gross of
// 0.5 x 33.33 is 16.665, charged 16.66), and three of them summed first
// came to a fen more than the bills took.
QString fenSum(db::Database &db, const QString &column)
{
    return db.dialect().moneySumToFen(column);
}

QString ordered(db::Database &db, const QString &column)
{
    return db.dialect().orderByText(column);
}

// Bill lines are summed per day and item first: the date index hands a day's
// lines over in that order, so a month is summed without sorting its lines.
const QString kDayGroups = QStringLiteral("djrq, xmmc");

// Picks this workstation's rows in a work table. Its bound value also serves the inserts, which
// name :ws in their values or select list without using the condition text.
Where byWorkstation()
{
    Where w;
    w.add(QStringLiteral("workstation = :ws"), QStringLiteral("ws"), Workstation::id());
    return w;
}

}

// Stands for "no filter": settledBills and commissions compare their argument with this exact text
// before they add a condition on the name, so the caller has to pass the same string.
QString allStaff() { return QStringLiteral("所有员工"); }
QString allUnits() { return QStringLiteral("所有"); }

// Blank input is refused with the caller's message, unreadable input with one that quotes the text
// as typed. The order of the two dates is not checked.
std::pair<QDate, QDate> dateRange(const QString &from, const QString &to, const QString &emptyMessage)
{
    if (from.trimmed().isEmpty() || to.trimmed().isEmpty()) throw Refused(emptyMessage);
    auto parse = [](const QString &text) {
        const QDate d = Dates::parse(text.trimmed());
        if (!d.isValid()) throw Refused(QStringLiteral("'%1' 不是有效的日期").arg(text));
        return d;
    };
    // The braces evaluate from left to right, so when both texts are unreadable the message names
    // the start date.
    return {parse(from), parse(to)};
}

Result settledBills(db::Database &server, const QDate &from, const QDate &to, const QString &cashier)
{
    if (cashier.trimmed().isEmpty()) throw Refused(QStringLiteral("请先选择收银员"));
    Where w = between(QStringLiteral("djrq"), from, to);
    // The cashier is trimmed only for the blank test above; the comparison uses the name as it was
    // passed.
    if (cashier != allStaff()) w.add(QStringLiteral("jzr = :jzr"), QStringLiteral("jzr"), cashier);
    Result r;
    r.rows = list(server,
                  QStringLiteral("select fjh, djsj, xsje, zkhje, btje, cbje, qtje, jzfs, reallsh, khkh, rs, fpje, zjje, "
                                 "sgsryhje, sgdh, lsxje from ftxhhzb") + w.sql + QStringLiteral(" order by iid"),
                  w);
    r.totals = totals(*r.rows, {QStringLiteral("xsje"), QStringLiteral("zkhje"), QStringLiteral("btje"),
                                QStringLiteral("cbje"), QStringLiteral("qtje")});
    return r;
}

// The rows are single bills, not day sums; ordering by date and then iid keeps the bills of one
// day together. Of the totals, rs is added as a count and the rest as amounts to the fen.
Result businessDays(db::Database &server, const QDate &from, const QDate &to)
{
    const Where w = between(QStringLiteral("djrq"), from, to);
    Result r;
    r.rows = list(server,
                  QStringLiteral("select djrq, xsje, zkhje, btje, cbje, qtje, rs, fpje, zjje, sgsryhje from ftxhhzb") +
                      w.sql + QStringLiteral(" order by djrq, iid"),
                  w);
    r.totals = totals(*r.rows, {QStringLiteral("xsje"), QStringLiteral("btje"), QStringLiteral("cbje"),
                                QStringLiteral("qtje"), QStringLiteral("fpje"), QStringLiteral("zjje"),
                                QStringLiteral("sgsryhje"), QStringLiteral("rs")});
    return r;
}

// Sums in two steps: the inner query takes each line to the fen and groups by day, item and xl,
// the outer one adds those groups up per xl. An item sold for 10.00 on one day and 5.00 on the
// next gives two inner rows and adds 15.00 to its xl. The inner grouping must keep xl, since the
// outer query groups by it.
Result categoryIncome(db::Database &server, const QDate &from, const QDate &to)
{
    const Where w = between(QStringLiteral("djrq"), from, to);
    Result r;
    r.rows = list(server,
                  QStringLiteral("select xl, ") + moneySum(server, QStringLiteral("zkhje")) +
                      QStringLiteral(" as expr1001 from (select xl, ") + fenSum(server, QStringLiteral("zkhje")) +
                      QStringLiteral(" as zkhje from ftxhmxb") + w.sql + QStringLiteral(" group by ") + kDayGroups +
                      QStringLiteral(", xl) d group by xl order by ") + ordered(server, QStringLiteral("xl")),
                  w);
    r.totals = totals(*r.rows, {QStringLiteral("expr1001")});
    return r;
}

// Lists one row per settlement method, plus a credit row and a repayment row that appear even when
// the range holds no such bills. The rows are gathered in memory, written to x_jstjb and read back
// in the database's text order.
Result settlementMethods(db::Database &server, const QDate &from, const QDate &to)
{
    const QString credit = QStringLiteral("签单");
    const Where range = between(QStringLiteral("djrq"), from, to);
    const Where ws = byWorkstation();

    // One pass over the bills gives every method, the credit row and the totals.
    struct Row {
        QVariant method;                 // null for bills without one
        std::optional<Money> sold, paid; // null where every amount was
    };
    // Keeps a null sum apart from a zero one, so that a method whose amounts are all null is
    // stored as null in the work table too.
    const auto amount = [](const db::Query &q, int c) {
        return q.isNull(c) ? std::nullopt : std::optional<Money>(q.money(c));
    };
    QList<Row> rows;
    // Starts at zero and is held back from the list until the end, so the credit row exists
    // whether or not a credit bill is found.
    Row creditRow{credit, Money(), Money()};
    Money sold, paid;
    {
        db::Query q(server, QStringLiteral("select jzfs, ") + fenSum(server, QStringLiteral("xsje")) +
                                QStringLiteral(" as xsje, ") + fenSum(server, QStringLiteral("zkhje")) +
                                QStringLiteral(" as zkhje from ftxhhzb") + range.sql + QStringLiteral(" group by jzfs"));
        range.apply(q);
        q.exec();
        while (q.next()) {
            const Row row{q.isNull(0) ? QVariant() : QVariant(q.text(0)), amount(q, 1), amount(q, 2)};
            // The totals add the rows as the list shows them.
            sold += RoundToDecimals(row.sold.value_or(Money()), 2);
            // Adding happens before the credit test, so credit bills are part of both totals.
            paid += RoundToDecimals(row.paid.value_or(Money()), 2);
            // Compared as the column compares, so the group is the one "= '签单'" finds.
            if (!q.isNull(0) && q.text(0).compare(credit, Qt::CaseInsensitive) == 0)
                creditRow = Row{credit, row.sold.value_or(Money()), row.paid.value_or(Money())};
            else
                rows << row;
        }
    }
    // Comes from the bill lines whose bz begins with the prefix below, not from the bill headers,
    // and is left out of sold and paid.
    Row repaid{QStringLiteral("其中签单回款"), Money(), Money()};
    {
        const db::PrefixMatch trail(QStringLiteral("bz"), QStringLiteral("签单转"));
        db::Query q(server, QStringLiteral("select ") + fenSum(server, QStringLiteral("xsje")) + QStringLiteral(", ") +
                                fenSum(server, QStringLiteral("zkhje")) + QStringLiteral(" from ftxhmxb") + range.sql +
                                trail.andCondition());
        range.apply(q);
        trail.bind(q);
        q.exec();
        if (q.next()) repaid = Row{repaid.method, q.money(0), q.money(1)};
    }
    // These two rows are always added, so the insert below has at least two value groups and its
    // list is never empty.
    rows << creditRow << repaid;

    db::Transaction t(server);
    {
        db::Query q(server, QStringLiteral("delete from x_jstjb") + ws.sql);
        ws.apply(q);
        q.exec();
    }
    QStringList values;
    // Two other methods plus the two fixed rows make i run from 0 to 3, the first group being
    // (:ws, :j0, :s0, :p0). The binding loop below must use the same letters and index.
    for (int i = 0; i < rows.size(); ++i) values << QStringLiteral("(:ws, :j%1, :s%1, :p%1)").arg(i);
    db::Query insert(server, QStringLiteral("insert into x_jstjb(workstation, jsfs, expr1001, expr1002) values ") +
                                 values.join(QStringLiteral(", ")));
    // Binds :ws once for all the value groups; the condition text of ws is not part of this
    // statement.
    ws.apply(insert);
    const auto bindAmount = [&insert](const QString &name, const std::optional<Money> &m) {
        if (m) insert.bind(name, *m);
        else insert.bindNull(name);
    };
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        const QString n = QString::number(i);
        if (row.method.isNull()) insert.bindNull(QStringLiteral("j") + n);
        else insert.bind(QStringLiteral("j") + n, row.method.toString());
        bindAmount(QStringLiteral("s") + n, row.sold);
        bindAmount(QStringLiteral("p") + n, row.paid);
    }
    insert.exec();
    // The delete and the insert are committed together, and only then is the table read.
    t.commit();

    Result r;
    r.totals.insert(QStringLiteral("xsje"), sold.shown());
    r.totals.insert(QStringLiteral("zkhje"), paid.shown());
    // The credit share of paid, given as a total of its own under the key qd.
    r.totals.insert(QStringLiteral("qd"), creditRow.paid.value_or(Money()).shown());
    r.rows = list(server,
                  QStringLiteral("select jsfs, expr1001, expr1002 from x_jstjb") + ws.sql + QStringLiteral(" order by ") +
                      ordered(server, QStringLiteral("jsfs")),
                  ws);
    return r;
}

// Works on ygtcb and its own date column rq. A blank name is refused, while the entry for all
// staff drops the name condition.
Result commissions(db::Database &server, const QDate &from, const QDate &to, const QString &staff)
{
    if (staff.trimmed().isEmpty()) throw Refused(QStringLiteral("请选择员工！"));
    Where w = between(QStringLiteral("rq"), from, to);
    if (staff != allStaff()) w.add(QStringLiteral("ygxm = :ygxm"), QStringLiteral("ygxm"), staff);
    Result r;
    r.rows = list(server,
                  QStringLiteral("select xmmc, xmdj, sl, dwtcje, ztcje, ygxm, rq from ygtcb") + w.sql +
                      QStringLiteral(" order by ") + ordered(server, QStringLiteral("ygxm")) + QStringLiteral(", iid"),
                  w);
    r.totals = totals(*r.rows, {QStringLiteral("ztcje"), QStringLiteral("sl")});
    return r;
}

// Category and subcategory are independent filters, and an empty one is left out rather than
// refused. The sums per item go through sffxlsb, which is then listed with the largest quantity or
// gross amount first.
Result itemSales(db::Database &server, const QDate &from, const QDate &to, const QString &category,
                 const QString &subcategory, SalesOrder order)
{
    Where lines = between(QStringLiteral("djrq"), from, to);
    if (!category.isEmpty()) lines.add(QStringLiteral("dl = :dl"), QStringLiteral("dl"), category);
    if (!subcategory.isEmpty()) lines.add(QStringLiteral("xl = :xl"), QStringLiteral("xl"), subcategory);
    const Where ws = byWorkstation();

    db::Transaction t(server);
    {
        db::Query q(server, QStringLiteral("delete from sffxlsb") + ws.sql);
        ws.apply(q);
        q.exec();
    }
    // The inner query groups by day and item with amounts to the fen, the outer one by item alone,
    // so an item sold on ten days becomes ten inner rows and one stored row.
    db::Query fill(server, QStringLiteral("insert into sffxlsb(workstation, xmmc, sl, xsje, zkhje) "
                                          "select :ws, xmmc, sum(sl), ") +
                               moneySum(server, QStringLiteral("xsje")) + QStringLiteral(", ") +
                               moneySum(server, QStringLiteral("zkhje")) +
                               QStringLiteral(" from (select xmmc, sum(sl) as sl, ") + fenSum(server, QStringLiteral("xsje")) +
                               QStringLiteral(" as xsje, ") + fenSum(server, QStringLiteral("zkhje")) +
                               QStringLiteral(" as zkhje from ftxhmxb") +
                               lines.sql + QStringLiteral(" group by ") + kDayGroups +
                               QStringLiteral(") d group by xmmc"));
    // Two sets of values go into one statement: the filters of the inner query and the workstation
    // that is stored with each row.
    lines.apply(fill);
    ws.apply(fill);
    fill.exec();
    t.commit();

    Result r;
    // A column name cannot be a bound value, so it is chosen here from two fixed ones. Items that
    // tie are listed by name.
    const QString by = order == SalesOrder::Quantity ? QStringLiteral("sl") : QStringLiteral("xsje");
    r.rows = list(server,
                  QStringLiteral("select xmmc, sl, xsje, zkhje from sffxlsb") + ws.sql + QStringLiteral(" order by ") +
                      by + QStringLiteral(" desc, ") + ordered(server, QStringLiteral("xmmc")),
                  ws);
    r.totals = totals(*r.rows, {QStringLiteral("xsje"), QStringLiteral("zkhje")});
    return r;
}

// Returns are read directly from tdlsbr and filtered on djsj; gifts are picked from the settled
// bill lines by djrq and copied to tdlsb first. Both share one column list, so the caller gets the
// same fields either way. An empty table means all tables.
Result returnsAndGifts(db::Database &server, const QDate &from, const QDate &to, Handout kind, const QString &table)
{
    const QString columns = QStringLiteral("fjh, xmmc, yfhdj, sl, je, sgdh, reallsh, bz, djsj");
    Result r;
    if (kind == Handout::Returns) {
        Where w = between(QStringLiteral("djsj"), from, to);
        if (!table.isEmpty()) w.add(QStringLiteral("fjh = :fjh"), QStringLiteral("fjh"), table);
        r.rows = list(server, QStringLiteral("select ") + columns + QStringLiteral(" from tdlsbr") + w.sql +
                                  QStringLiteral(" order by ") + ordered(server, QStringLiteral("fjh")) +
                                  QStringLiteral(", iid"),
                      w);
        r.totals = totals(*r.rows, {QStringLiteral("je"), QStringLiteral("sl")});
        return r;
    }

    Where lines = between(QStringLiteral("djrq"), from, to);
    if (!table.isEmpty()) lines.add(QStringLiteral("fjh = :fjh"), QStringLiteral("fjh"), table);
    // The mark has no letters, so matching it on the plain text finds the same
    // lines; PostgreSQL's case-insensitive like would fold every line of the month.
    lines.add(QStringLiteral("cast(xmmcbz as text) like :gift") + db::Dialect::likeEscape(), QStringLiteral("gift"),
              db::likeContains(QStringLiteral("赠送")));
    const Where ws = byWorkstation();
    db::Transaction t(server);
    {
        db::Query q(server, QStringLiteral("delete from tdlsb") + ws.sql);
        ws.apply(q);
        q.exec();
    }
    // A gift is stored at 0; it is shown at what was given away.
    db::Query fill(server, QStringLiteral("insert into tdlsb(workstation, ") + columns +
                               QStringLiteral(") select :ws, fjh, xmmcbz, yfhdj, sl, yfhdj * cast(sl as numeric), sgdh, "
                                              "reallsh, bz, djsj from ftxhmxb") + lines.sql);
    lines.apply(fill);
    ws.apply(fill);
    fill.exec();
    t.commit();

    r.rows = list(server, QStringLiteral("select ") + columns + QStringLiteral(" from tdlsb") + ws.sql +
                              QStringLiteral(" order by ") + ordered(server, QStringLiteral("fjh")) + QStringLiteral(", iid"),
                  ws);
    r.totals = totals(*r.rows, {QStringLiteral("je"), QStringLiteral("sl")});
    return r;
}

// Receivable lists the credit bills themselves, the other mode the bill lines that record
// repayments. Neither fills the totals, so the map comes back empty.
Result creditAccounts(db::Database &server, const QDate &from, const QDate &to, const QString &unit, CreditMode mode)
{
    if (unit.trimmed().isEmpty()) throw Refused(QStringLiteral("请选择挂帐单位"));
    Result r;
    if (mode == CreditMode::Receivable) {
        Where w = between(QStringLiteral("h.djrq"), from, to);
        w.add(QStringLiteral("h.jzfs = :qd"), QStringLiteral("qd"), QStringLiteral("签单"));
        if (unit != allUnits()) w.add(QStringLiteral("h.khkh = :unit"), QStringLiteral("unit"), unit);
        // The inner join keeps only bills whose khkh is a unit code present in qddwb; a code
        // stored there twice would list its bills twice.
        r.rows = list(server,
                      QStringLiteral("select h.khkh, h.fjh, h.djsj, h.jzsj, h.xsje, h.zkhje, h.btje, h.cbje, h.qtje, h.rs, "
                                     "h.fpje, h.reallsh, h.sgdh from ftxhhzb h join qddwb d on h.khkh = d.dwbh") +
                          w.sql + QStringLiteral(" order by ") + ordered(server, QStringLiteral("h.fjh")) +
                          QStringLiteral(", h.iid"),
                      w);
        return r;
    }
    Where w = between(QStringLiteral("djrq"), from, to);
    // As prefix ranges the engines find the repayment lines in the index.
    const db::PrefixMatch credit(QStringLiteral("bz"), QStringLiteral("签单转"), QStringLiteral("credit"));
    const db::PrefixMatch debt(QStringLiteral("bz"), QStringLiteral("欠款结帐转"), QStringLiteral("debt"));
    // The parentheses are needed because "and" binds tighter than "or": without them the second
    // prefix would match lines of any date.
    w.add(QStringLiteral("(") + credit.condition() + QStringLiteral(" or ") + debt.condition() + QStringLiteral(")"),
          [credit, debt](db::Query &q) {
              credit.bind(q);
              debt.bind(q);
          });
    r.rows = list(server,
                  QStringLiteral("select bz, fjh, fjmc, xmmcbz, dw, zkd, sl, yfhdj, zkhje, khkh, jzsj, jzr from ftxhmxb") +
                      w.sql + QStringLiteral(" order by ") + ordered(server, QStringLiteral("fjh")) + QStringLiteral(", iid"),
                  w);
    return r;
}

}
