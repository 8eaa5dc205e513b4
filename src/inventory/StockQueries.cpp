/*
 * Turns the filter texts of the stock screens into SQL with bound values and hands rows back as
 * maps or LimitRow records. Statements with optional conditions grow in an Sql value, which
 * carries text, values and prefix matches together until they are bound. The helpers append pieces
 * starting with " and ", so a where clause must be open before them and any order by comes last.
 * Document listings run their filter twice, once joined to the line table for the printed totals.
 * The limits functions share the Ticked condition, so a statement that contains it must also bind
 * :ws.
 */
#include "inventory/StockQueries.h"

#include "core/Workstation.h"
#include "core/db/Database.h"

#include <QHash>
#include <QStringList>
#include "core/db/Dialect.h"
#include "core/db/KeyedList.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "inventory/StockDocument.h"

using db::Query;

namespace StockQueries {

namespace {

// Goes directly behind a like placeholder, so that the patterns made by db::likePrefix() and
// db::likeContains() are read with the dialect's escape rule.
const QString Esc = db::Dialect::likeEscape();

// A statement built from fixed pieces; every value is bound.
struct Sql {
    QString text;
    // Names are stored without the colon that the placeholder has in `text`.
    QList<QPair<QString, QVariant>> values;
    // `piece` brings its own " and " and its placeholder, and `name` must match that placeholder.
    // A name may stand for one value per statement: a second add() under it would bind over the
    // first.
    void add(const QString &piece, const QString &name, const QVariant &value)
    {
        text += piece;
        values.append({name, value});
    }
    // With column and name both bzsm this appends " and bzsm like :bzsm" and the escape. They are
    // separate parameters because a qualified column such as g.spbh could not serve as a
    // placeholder name.
    void addLike(const QString &column, const QString &name, const QString &pattern)
    {
        add(QStringLiteral(" and ") + column + QStringLiteral(" like :") + name + Esc, name, pattern);
    }
    // Any of `columns` begins with `typed`; nothing for an empty box.
    void addAnyPrefix(const QStringList &columns, const QString &typed)
    {
        // Only a truly empty text is skipped, so callers trim what was typed before passing it.
        if (typed.isEmpty()) return;
        QStringList conditions;
        // The PrefixMatch that supplies a condition is also kept, because the same object must
        // later bind the values of that condition. The brackets added below keep the or list from
        // loosening the conditions around it.
        for (const QString &c : columns) {
            prefixes << db::PrefixMatch(c, typed);
            conditions << prefixes.last().condition();
        }
        text += QStringLiteral(" and (") + conditions.join(QStringLiteral(" or ")) + u')';
    }
    QList<db::PrefixMatch> prefixes;
    void bind(Query &q) const
    {
        for (const auto &v : values) {
            // Dates and doubles are bound in their own type so that the database compares them as
            // such. Any other type goes in as text, so a new numeric kind of value needs its own
            // branch here.
            if (v.second.typeId() == QMetaType::QDate) q.bind(v.first, v.second.toDate());
            else if (v.second.typeId() == QMetaType::Double) q.bind(v.first, v.second.toDouble());
            else q.bind(v.first, v.second.toString());
        }
        for (const db::PrefixMatch &m : prefixes) m.bind(q);
    }
    // Returns the query already executed and standing before its first row. `text` must be
    // complete by now, including any order by.
    Query run(db::Database &db) const
    {
        Query q(db, text);
        bind(q);
        q.exec();
        return q;
    }
};

// A box holding nothing but spaces counts as empty.
bool filled(const QString &s) { return !s.trimmed().isEmpty(); }
// The list entry "所有" (any) adds no condition, just like a blank text.
bool chosen(const QString &s) { return filled(s) && s.trimmed() != QStringLiteral("所有"); }

// Both ends are inclusive, and either may be left open. The names rq0 and rq1 are fixed, so one
// statement can take a single date range.
void dateRange(Sql &s, const QString &column, const QString &from, const QString &to)
{
    if (filled(from)) s.add(QStringLiteral(" and ") + column + QStringLiteral(" >= :rq0"), QStringLiteral("rq0"), stockDocDate(from));
    if (filled(to)) s.add(QStringLiteral(" and ") + column + QStringLiteral(" <= :rq1"), QStringLiteral("rq1"), stockDocDate(to));
}

// The amounts of a document listing as the documents' prints show them.
Sums sumOf(const QList<QVariantMap> &rows)
{
    StockTotals t;
    for (const QVariantMap &r : rows)
        t.add(r.value(QStringLiteral("sl")).toString().toDouble(), Money::fromDbText(r.value(QStringLiteral("je")).toString()));
    return {t.quantity, t.shown};
}

Listing listing(db::Database &server, const Sql &s)
{
    // The sums cover precisely the rows returned, so conditions and order must already be in `s`.
    Query q = s.run(server);
    Listing l;
    l.rows = readRows(q);
    l.sums = sumOf(l.rows);
    return l;
}

// Document headers listed by `s` (their rows, before any order), each with
// the total its print shows: the sum of its lines' amounts to the fen. The
// header keeps the exact sum it was saved with.
Listing documents(db::Database &server, Sql s, const QString &lineTable, const QString &key)
{
    // The copy takes the bound values and prefix matches along, since the filter text is nested
    // whole in the new statement and still has its placeholders.
    Sql lines = s;
    // For stock-in this reads "select m.ddbh as num, m.sl, m.je from dd_rkmxb m join (filter) h on
    // h.ddbh = m.ddbh". The filter therefore tests header columns, and every line of a matching
    // document counts towards its total.
    lines.text = QStringLiteral("select m.") + key + QStringLiteral(" as num, m.sl, m.je from ") + lineTable +
                 QStringLiteral(" m join (") + s.text + QStringLiteral(") h on h.") + key + QStringLiteral(" = m.") + key;
    Query q = lines.run(server);
    // Keyed by the case-folded number: where the join ignores case, a line stored under "a1" still
    // has to find its header "A1" in the loop below.
    QHash<QString, StockTotals> printed;
    while (q.next())
        printed[q.text(QStringLiteral("num")).toCaseFolded()].add(q.real(QStringLiteral("sl")), q.money(QStringLiteral("je")));
    s.text += QStringLiteral(" order by ") + key;
    Listing l = listing(server, s);
    for (QVariantMap &r : l.rows) {
        // A header without lines has no entry here and keeps the amount stored with it.
        const auto total = printed.constFind(r.value(key).toString().toCaseFolded());
        if (total != printed.cend()) r.insert(QStringLiteral("je"), total->shown.toPlainString());
    }
    // listing() summed the stored amounts; they have just been replaced, so the footer is summed
    // again to agree with the rows.
    l.sums = sumOf(l.rows);
    return l;
}

// Begins a whole select on `table`, to which callers append further conditions. `pinyin` says
// whether pyzjh is searched too, and `phoneAnywhere` whether the phone may match in the middle or
// just from its start.
Sql partnerCondition(const QString &table, const QString &text, bool pinyin, bool phoneAnywhere)
{
    const QString t = text.trimmed();
    Sql s;
    // The condition that is always true lets every later piece start with " and ", whichever
    // filters are filled.
    s.text = QStringLiteral("select * from ") + table + QStringLiteral(" where 1 = 1");
    // An empty partner box lists the documents that name a partner at all.
    if (t.isEmpty()) {
        s.text += QStringLiteral(" and (khbh is not null or khmc is not null or lxdh is not null");
        if (pinyin) s.text += QStringLiteral(" or pyzjh is not null");
        s.text += u')';
        return s;
    }
    // The bracket opened here is closed after the phone condition. Without it, the date and remark
    // conditions added later would bind to the last or alone, and a matching code would pass
    // whatever its date.
    s.text += QStringLiteral(" and (khbh like :khbh") + Esc + QStringLiteral(" or khmc like :khmc") + Esc;
    s.values = {{QStringLiteral("khbh"), db::likePrefix(t)}, {QStringLiteral("khmc"), db::likeContains(t)}};
    if (pinyin) {
        s.text += QStringLiteral(" or pyzjh like :pyzjh") + Esc;
        s.values.append({QStringLiteral("pyzjh"), db::likeContains(t)});
    }
    s.text += QStringLiteral(" or lxdh like :lxdh") + Esc + u')';
    s.values.append({QStringLiteral("lxdh"), phoneAnywhere ? db::likeContains(t) : db::likePrefix(t)});
    return s;
}

QList<QVariantMap> rowsOf(db::Database &server, const QString &sql, const QString &number)
{
    // `sql` must hold the placeholder :n and no other; `number` is bound as given, without
    // trimming.
    Query q(server, sql);
    q.bind(QStringLiteral("n"), number).exec();
    return readRows(q);
}

} // namespace

Listing stockInHeaders(db::Database &server, const DocFilter &f)
{
    // In the stock-in tables ddbh is the document's own number, so it serves both as a filter and
    // as the key that joins headers to lines.
    Sql s = partnerCondition(QStringLiteral("dd_rkhzb"), f.partner, true, false);
    dateRange(s, QStringLiteral("drq"), f.from, f.to);
    if (filled(f.remark)) s.addLike(QStringLiteral("bzsm"), QStringLiteral("bzsm"), db::likeContains(f.remark.trimmed()));
    if (filled(f.number)) s.addLike(QStringLiteral("ddbh"), QStringLiteral("ddbh"), db::likeContains(f.number.trimmed()));
    if (chosen(f.operatorName)) s.add(QStringLiteral(" and czy = :czy"), QStringLiteral("czy"), f.operatorName.trimmed());
    if (chosen(f.branch)) s.add(QStringLiteral(" and fdmc = :fdmc"), QStringLiteral("fdmc"), f.branch.trimmed());
    return documents(server, s, QStringLiteral("dd_rkmxb"), QStringLiteral("ddbh"));
}

Listing stockOutHeaders(db::Database &server, const DocFilter &f)
{
    // Here the document's key is xsdh, while ddbh is the order number and no more than a filter.
    // Joining the lines on ddbh, as stock-in does, would gather them by order instead of by
    // document.
    Sql s = partnerCondition(QStringLiteral("dd_ckhzb"), f.partner, true, false);
    dateRange(s, QStringLiteral("drq"), f.from, f.to);
    if (filled(f.remark)) s.addLike(QStringLiteral("bzsm"), QStringLiteral("bzsm"), db::likeContains(f.remark.trimmed()));
    if (filled(f.contract)) s.addLike(QStringLiteral("htbh"), QStringLiteral("htbh"), db::likeContains(f.contract.trimmed()));
    if (filled(f.orderNumber))
        s.addLike(QStringLiteral("ddbh"), QStringLiteral("ddbh"), db::likeContains(f.orderNumber.trimmed()));
    if (chosen(f.operatorName)) s.add(QStringLiteral(" and czy = :czy"), QStringLiteral("czy"), f.operatorName.trimmed());
    return documents(server, s, QStringLiteral("dd_ckmxb"), QStringLiteral("xsdh"));
}

QList<QVariantMap> stockInLines(db::Database &server, const QString &number)
{
    return rowsOf(server, QStringLiteral("select * from dd_rkmxb where ddbh = :n order by iid"), number);
}

QList<QVariantMap> stockOutLines(db::Database &server, const QString &number)
{
    return rowsOf(server, QStringLiteral("select * from dd_ckmxb where xsdh = :n order by iid"), number);
}

Listing stockInLineQuery(db::Database &server, const LineFilter &f)
{
    // The partner and date conditions go straight on the line table, without a join to the
    // headers. Pinyin is left out of the search and the phone may match anywhere, unlike in the
    // header lists.
    Sql s = partnerCondition(QStringLiteral("dd_rkmxb"), f.partner, false, true);
    dateRange(s, QStringLiteral("drq"), f.from, f.to);
    if (filled(f.remark)) s.addLike(QStringLiteral("bzsm"), QStringLiteral("bzsm"), db::likeContains(f.remark.trimmed()));
    if (filled(f.number)) s.addLike(QStringLiteral("ddbh"), QStringLiteral("ddbh"), db::likeContains(f.number.trimmed()));
    if (filled(f.goods)) {
        // One pattern serves three columns, bound under a name of its own for each.
        const QString p = db::likeContains(f.goods.trimmed());
        s.text += QStringLiteral(" and (spbh like :spbh") + Esc + QStringLiteral(" or spmc like :spmc") + Esc +
                  QStringLiteral(" or xhgg like :xhgg") + Esc + u')';
        s.values << QPair<QString, QVariant>{QStringLiteral("spbh"), p} << QPair<QString, QVariant>{QStringLiteral("spmc"), p}
                 << QPair<QString, QVariant>{QStringLiteral("xhgg"), p};
    }
    // Keeps the lines of one document together, in iid order within it.
    s.text += QStringLiteral(" order by ddbh, iid");
    return listing(server, s);
}

QList<QVariantMap> suppliers(db::Database &server, const QString &text, bool anywhere)
{
    const QString t = text.trimmed();
    Query q(server, QStringLiteral("select * from dd_gysmcb where gysbh like :a") + Esc + QStringLiteral(" or gysmc like :b") +
                        Esc + QStringLiteral(" or pyzjh like :c") + Esc + QStringLiteral(" order by ") +
                        server.dialect().orderByText(QStringLiteral("gysmc")));
    const QString other = anywhere ? db::likeContains(t) : db::likePrefix(t);
    q.bind(QStringLiteral("a"), db::likePrefix(t)).bind(QStringLiteral("b"), other).bind(QStringLiteral("c"), other).exec();
    return readRows(q);
}

QList<QVariantMap> customers(db::Database &server, const QString &text)
{
    const QString t = text.trimmed();
    Query q(server, QStringLiteral("select * from dd_khmcb where khbh like :a") + Esc + QStringLiteral(" or khmc like :b") +
                        Esc + QStringLiteral(" or pyzjh like :c") + Esc + QStringLiteral(" order by ") +
                        server.dialect().orderByText(QStringLiteral("khmc")));
    q.bind(QStringLiteral("a"), db::likePrefix(t)).bind(QStringLiteral("b"), db::likeContains(t));
    q.bind(QStringLiteral("c"), db::likeContains(t)).exec();
    return readRows(q);
}

Listing stockList(db::Database &server, const QString &goods, const QString &branch)
{
    Sql s;
    // An inner join on code and branch: goods without a stock row in the same branch are not
    // listed.
    s.text = QStringLiteral("select g.fdmc, g.spbh, g.jhdj, g.spmc, g.xhgg, g.dw, k.kcsl, k.kczt, k.sx, k.xx "
                            "from dd_spmcb g, dd_kcb k where g.spbh = k.spbh and g.fdmc = k.fdmc and g.sfkc = :sfkc");
    s.values.append({QStringLiteral("sfkc"), QStringLiteral("是")});
    // The g. is needed because both tables have a column spbh, and a bare name would be ambiguous.
    s.addAnyPrefix({QStringLiteral("g.spbh"), QStringLiteral("g.spmc"), QStringLiteral("g.xhgg")}, goods.trimmed());
    if (chosen(branch)) s.add(QStringLiteral(" and g.fdmc = :fdmc"), QStringLiteral("fdmc"), branch.trimmed());
    s.text += QStringLiteral(" order by g.spbh, g.spmc");
    Query q = s.run(server);
    Listing l;
    l.rows = readRows(q);
    for (QVariantMap &r : l.rows) {
        const double k = r.value(QStringLiteral("kcsl")).toString().toDouble();
        // The stored status is replaced in the row itself, so whoever reads the listing sees the
        // corrected text under the usual name.
        r.insert(QStringLiteral("kczt"), shownStatus(r.value(QStringLiteral("kczt")).toString(), k));
        // Stock value exactly: price × quantity in money, never in double.
        const Money value = Money::fromDbText(r.value(QStringLiteral("jhdj")).toString()).times(k);
        r.insert(QStringLiteral("expr1001"), value.toPlainString());
        l.sums.quantity += k;
        // The total adds the values as the list shows them.
        l.sums.amount += RoundToDecimals(value, 2);
    }
    // Rounding to six decimals removes the residue of binary addition: 0.1 + 0.2 is held as
    // 0.30000000000000004 and comes out as 0.3.
    l.sums.quantity = QString::number(l.sums.quantity, 'f', 6).toDouble();
    return l;
}

void setOpeningStock(db::Database &server, const QString &spbh, const QString &fdmc, double quantity)
{
    // The code is trimmed but the branch is compared as given. When no row has this pair nothing
    // is written, and the caller is not told.
    Query(server, QStringLiteral("update dd_kcb set kcsl = :sl where spbh = :spbh and fdmc = :fdmc"))
        .bind(QStringLiteral("sl"), quantity)
        .bind(QStringLiteral("spbh"), spbh.trimmed())
        .bind(QStringLiteral("fdmc"), fdmc)
        .exec();
}

QString shownStatus(const QString &stored, double quantity)
{
    // With "正常" stored, a quantity of -2 shows "不足", while 0 still shows "正常".
    return quantity < 0 ? QStringLiteral("不足") : stored;
}

QString stockStatus(double quantity, double upper, double lower)
{
    // With limits 100 and 10, a quantity of 101 is "过量", 100 is "正常" and 10 is "不足". The upper
    // limit is tested first, so it wins if the limits overlap. statusCase() repeats this rule in
    // SQL, and the two must change together.
    if (quantity > upper) return QStringLiteral("过量");
    if (quantity <= lower) return QStringLiteral("不足");
    return QStringLiteral("正常");
}

namespace {
// The stock-tracked rows the limits dialog lists, as a condition on dd_kcb.
Sql listedLimitRows(const QString &goods)
{
    Sql s;
    s.text = QStringLiteral(" where sfkc = :sfkc");
    s.values.append({QStringLiteral("sfkc"), QStringLiteral("是")});
    // No condition built here uses :ws. It is bound for the Ticked condition, which both users of
    // this clause add: one through LimitColumns, the other in its update.
    s.values.append({QStringLiteral("ws"), Workstation::id()});
    s.addAnyPrefix({QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("spbh")}, goods.trimmed());
    return s;
}

// A stock row ticked by this workstation (:ws); the ticks of others are theirs.
const QString Ticked = QStringLiteral("exists (select 1 from dd_kcxzb x where x.workstation = :ws and x.kciid = dd_kcb.iid)");

// readLimitRows() reads these columns by position, from 0 for iid to 10 for kczt, so a change of
// order must be made in both places. Ticked has to be defined above, as constants of one file are
// initialised in order. It names dd_kcb.iid, so the table cannot be given an alias here.
const QString LimitColumns = QStringLiteral("select iid, ") + Ticked
                             + QStringLiteral(" as sfxz, spbh, spmc, xhgg, dw, kcsl, fdmc, sx, xx, kczt from dd_kcb");

QList<LimitRow> readLimitRows(Query &q)
{
    // Expects an executed query that selects LimitColumns. Passing the status through
    // shownStatus() here makes single rows and pages show the same text.
    QList<LimitRow> rows;
    while (q.next())
        rows.append(LimitRow{q.integer(0), q.boolean(1), q.text(2), q.text(3), q.text(4), q.text(5), q.real(6), q.text(7),
                             q.real(8), q.real(9), shownStatus(q.text(10), q.real(6))});
    return rows;
}
} // namespace

QList<LimitRow> limitRows(db::Database &server, const QString &goods)
{
    // Goes through the paged list so that both ways of reading share one filter and order; a count
    // of -1 sets no limit.
    const auto list = openLimitRows(server, goods);
    return limitPage(*list, 0, -1);
}

std::shared_ptr<const db::KeyedList> openLimitRows(db::Database &server, const QString &goods)
{
    // The bind callback below takes a copy of this value, because the returned list outlives the
    // call and still needs the values when it reads.
    const Sql s = listedLimitRows(goods);
    using Key = db::KeyedList::Key;
    // Goods are added and renamed on other workstations while the list is
    // shown: its order is read once. The key last, so equal codes keep one order.
    return std::make_shared<db::KeyedList>(
        server, QStringList{LimitColumns + s.text},
        QList<Key>{{.column = QStringLiteral("spbh"), .field = QStringLiteral("spbh"), .nullable = true, .changes = true},
                   {.column = QStringLiteral("spmc"), .field = QStringLiteral("spmc"), .nullable = true, .changes = true},
                   {.column = QStringLiteral("xhgg"), .field = QStringLiteral("xhgg"), .nullable = true, .changes = true},
                   {.column = QStringLiteral("iid"), .field = QStringLiteral("iid")}},
        [s](Query &q) { s.bind(q); });
}

QList<LimitRow> limitPage(const db::KeyedList &list, qsizetype place, int count)
{
    // `list` must come from openLimitRows(), since its rows are read by the positions of
    // LimitColumns.
    const auto q = list.at(place, count);
    return readLimitRows(*q);
}

std::optional<LimitRow> limitRow(db::Database &server, qint64 iid)
{
    // Looks up by iid alone, so it also finds a row that is not stock-tracked and that limitRows()
    // would leave out.
    Query q(server, LimitColumns + QStringLiteral(" where iid = :iid"));
    q.bind(QStringLiteral("iid"), iid).bind(QStringLiteral("ws"), Workstation::id()).exec();
    const QList<LimitRow> rows = readLimitRows(q);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

// Ticks are rows of dd_kcxzb under this workstation's key: ticking writes one
// for each stock row, unticking deletes only those.
void markAllStockRows(db::Database &server, bool marked)
{
    const QString ws = Workstation::id();
    if (!marked) {
        Query(server, QStringLiteral("delete from dd_kcxzb where workstation = :ws")).bind(QStringLiteral("ws"), ws).exec();
        return;
    }
    // "not exists" passes over rows this workstation has ticked already, so ticking twice adds no
    // second tick. The name :ws occurs twice in the statement, in the select list and inside
    // Ticked, and is bound once.
    Query(server, QStringLiteral("insert into dd_kcxzb(workstation, kciid) select :ws, iid from dd_kcb where not ") + Ticked)
        .bind(QStringLiteral("ws"), ws)
        .exec();
}

void markStockRow(db::Database &server, qint64 iid, bool marked)
{
    // The tick is selected from dd_kcb rather than written from the bare iid, so a stock row
    // deleted in the meantime gets no tick.
    Query q(server, marked ? QStringLiteral("insert into dd_kcxzb(workstation, kciid) select :ws, iid from dd_kcb "
                                            "where iid = :iid and not ") + Ticked
                           : QStringLiteral("delete from dd_kcxzb where workstation = :ws and kciid = :iid"));
    q.bind(QStringLiteral("ws"), Workstation::id()).bind(QStringLiteral("iid"), iid).exec();
}

bool anyStockRowMarked(db::Database &server)
{
    // One step along the ticks' index, however many this workstation made.
    Query q(server, QStringLiteral("select x.kciid from dd_kcxzb x join dd_kcb k on k.iid = x.kciid "
                                   "where x.workstation = :ws limit 1"));
    q.bind(QStringLiteral("ws"), Workstation::id()).exec();
    return q.next();
}

namespace {
// The status rule of stockStatus(), worked out on each row's own stored
// quantity; `n` keeps the names of its values apart within one statement.
QString statusCase(const QString &n)
{
    // A null quantity counts as 0. Each %1 takes the suffix `n`: with "1" the names become :sx1,
    // :xx1, :over1, :under1 and :normal1.
    return QStringLiteral("case when coalesce(kcsl, 0) > :sx%1 then :over%1 when coalesce(kcsl, 0) <= :xx%1 "
                          "then :under%1 else :normal%1 end")
        .arg(n);
}

void bindStatusCase(Query &q, const QString &n, double upper, double lower)
{
    q.bind(QStringLiteral("sx") + n, upper).bind(QStringLiteral("xx") + n, lower);
    // The texts come from stockStatus() itself, so their wording lives in one place: 1 above an
    // upper limit of 0 gives "过量", 0 at a lower limit of 0 gives "不足", and 1 between 0 and 2 gives
    // "正常".
    q.bind(QStringLiteral("over") + n, stockStatus(1, 0, -1)).bind(QStringLiteral("under") + n, stockStatus(0, 1, 0));
    q.bind(QStringLiteral("normal") + n, stockStatus(1, 2, 0));
}
}

void setLimits(db::Database &server, qint64 iid, double upper, double lower)
{
    // The quantity is the row's as stored now, not as a list showed it earlier.
    Query q(server, QStringLiteral("update dd_kcb set sx = :sx, xx = :xx, kczt = ") + statusCase(QStringLiteral("1"))
                        + QStringLiteral(" where iid = :iid"));
    // These are the values to store; the status expression compares with its own :sx1 and :xx1,
    // bound by the next call.
    q.bind(QStringLiteral("sx"), upper).bind(QStringLiteral("xx"), lower).bind(QStringLiteral("iid"), iid);
    bindStatusCase(q, QStringLiteral("1"), upper, lower);
    q.exec();
}

int setMarkedLimits(db::Database &server, const QString &goods, double upper, double lower)
{
    // One statement over the listed rows that are marked; rows that already
    // hold these limits and their status are left alone: every written row
    // costs a write to each of the table's indexes.
    Sql s = listedLimitRows(goods);
    // The old text is the where clause, so it goes behind the set list. The null tests are needed
    // because "<>" against null is never true in SQL, and a row without limits would be passed
    // over. A row already holding 100 and 10 with "正常" is still written once its quantity has
    // dropped to 5, because its status now works out as "不足".
    s.text = QStringLiteral("update dd_kcb set sx = :sx, xx = :xx, kczt = ") + statusCase(QStringLiteral("1")) + s.text
             + QStringLiteral(" and ") + Ticked + QStringLiteral(" and (sx is null or sx <> :sx3 or xx is null or xx <> :xx3 "
                              "or kczt is null or kczt <> ")
             + statusCase(QStringLiteral("2")) + u')';
    Query q(server, s.text);
    // Bound by hand instead of through run(), as the statement needs more values before it can
    // execute. What listedLimitRows() puts in `values` is text, so toString() is enough.
    for (const auto &v : s.values) q.bind(v.first, v.second.toString());
    for (const db::PrefixMatch &m : s.prefixes) m.bind(q);
    q.bind(QStringLiteral("sx"), upper).bind(QStringLiteral("xx"), lower);
    q.bind(QStringLiteral("sx3"), upper).bind(QStringLiteral("xx3"), lower);
    // Suffix 1 belongs to the status being set, suffix 2 to the one compared with the stored
    // status.
    for (const QString &n : {QStringLiteral("1"), QStringLiteral("2")}) bindStatusCase(q, n, upper, lower);
    q.exec();
    return q.rowsAffected();
}

namespace {
Sql consumptionWhere(const ConsumptionFilter &f)
{
    Sql s;
    // Both dates are converted without a filled() test, so an empty one is not an open end as it
    // is in dateRange().
    s.text = QStringLiteral(" where dxhrq >= :rq0 and dxhrq <= :rq1");
    s.values = {{QStringLiteral("rq0"), stockDocDate(f.from)}, {QStringLiteral("rq1"), stockDocDate(f.to)}};
    if (filled(f.product)) s.addLike(QStringLiteral("xmmc"), QStringLiteral("xmmc"), db::likeContains(f.product.trimmed()));
    if (chosen(f.branch)) s.add(QStringLiteral(" and fdmc = :fdmc"), QStringLiteral("fdmc"), f.branch.trimmed());
    if (chosen(f.state)) s.add(QStringLiteral(" and xhzt = :xhzt"), QStringLiteral("xhzt"), f.state.trimmed());
    if (filled(f.card)) {
        // The text has to equal the whole card number or begin the customer's name. The match
        // object supplies the condition and is then stored, so that bind() fills the placeholders
        // it made.
        const db::PrefixMatch name(QStringLiteral("khmc"), f.card.trimmed());
        s.text += QStringLiteral(" and (khkh = :khkh or ") + name.condition() + u')';
        s.values << QPair<QString, QVariant>{QStringLiteral("khkh"), f.card.trimmed()};
        s.prefixes << name;
    }
    s.add(QStringLiteral(" and sfkc = :sfkc"), QStringLiteral("sfkc"), QStringLiteral("是"));
    return s;
}
} // namespace

OpenConsumption openConsumption(db::Database &server, const ConsumptionFilter &f)
{
    // One filter feeds both the totals and the list, so the footer always describes the rows that
    // paging can reach.
    const Sql where = consumptionWhere(f);
    OpenConsumption o;
    {
        // The totals of the whole list; the grid reads only the rows it shows.
        Sql sums = where;
        const db::Dialect &d = server.dialect();
        // Only the text is replaced; the copied values and prefix matches still fit, because the
        // same where clause follows.
        sums.text = QStringLiteral("select ") + d.moneySum(QStringLiteral("xhje")) + QStringLiteral(" as xhje, ")
                    + d.moneySum(QStringLiteral("yhhje")) + QStringLiteral(" as yhhje, sum(sl) as sl from xhpzh") + where.text;
        Query t = sums.run(server);
        if (t.next()) {
            o.totals.gross = t.money(QStringLiteral("xhje"));
            o.totals.net = t.money(QStringLiteral("yhhje"));
            o.totals.quantity = QString::number(t.real(QStringLiteral("sl")), 'f', 6).toDouble();
        }
    }
    // Each page merged from the days' lines as the index on (day, code)
    // keeps them, as the charge-detail list does.
    const QString select = QStringLiteral("select xhpzh.*, xhpzhid as iid, %1 as code from xhpzh")
                               .arg(server.dialect().orderByCode(QStringLiteral("xhpzh")))
                           + where.text;
    // Rows are keyed by the code and then by xhpzhid, which settles the order of equal codes. The
    // select must supply the fields "code" and "iid" that these keys name. Its arg() applies
    // before the where clause is joined on, so a percent sign there is not taken for a marker.
    o.rows = std::make_shared<db::KeyedList>(
        server, db::KeyedList::byDay(select, QStringLiteral("dxhrq"), stockDocDate(f.from), stockDocDate(f.to)),
        QList<db::KeyedList::Key>{{.column = QStringLiteral("xhpzh"), .field = QStringLiteral("code"), .code = true},
                                  {.column = QStringLiteral("xhpzhid"), .field = QStringLiteral("iid")}},
        [where](Query &q) { where.bind(q); });
    return o;
}

ConsumptionListing consumption(db::Database &server, const ConsumptionFilter &f)
{
    OpenConsumption o = openConsumption(server, f);
    // Starts from the totals, whose rows are empty, and fills in the rows next. An empty start row
    // and a count of -1 read the list from its beginning without a limit.
    ConsumptionListing l = o.totals;
    l.rows = readRows(*o.rows->after(Row(), -1));
    return l;
}

} // namespace StockQueries
