#include "inventory/Goods.h"

#include "core/CategoryTable.h"
#include "core/DocumentNumbers.h"
#include "core/Pinyin.h"
#include "core/StaleSave.h"
#include "core/Workstation.h"
#include "core/db/Database.h"
#include "core/db/ContainsMatch.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QVariantList>

using db::Query;

namespace Goods {

namespace {

const QString Columns = QStringLiteral(
    "iid, spbh, spmc, xhgg, dw, jhdj, xsdj, lb, pyzjh, jiid, bzsm, zdspbh, sfkc, sfzk, fdmc");

QList<GoodsRecord> read(Query &q)
{
    q.exec();
    QList<GoodsRecord> rows;
    while (q.next()) {
        GoodsRecord r;
        r.iid = q.integer(QStringLiteral("iid"));
        r.spbh = q.text(QStringLiteral("spbh"));
        r.spmc = q.text(QStringLiteral("spmc"));
        r.xhgg = q.text(QStringLiteral("xhgg"));
        r.dw = q.text(QStringLiteral("dw"));
        r.jhdj = q.money(QStringLiteral("jhdj"));
        r.xsdj = q.money(QStringLiteral("xsdj"));
        r.lb = q.text(QStringLiteral("lb"));
        r.pyzjh = q.text(QStringLiteral("pyzjh"));
        r.jiid = int(q.integer(QStringLiteral("jiid")));
        r.bzsm = q.text(QStringLiteral("bzsm"));
        r.zdspbh = q.text(QStringLiteral("zdspbh"));
        r.sfkc = q.text(QStringLiteral("sfkc"));
        r.sfzk = q.text(QStringLiteral("sfzk"));
        r.fdmc = q.text(QStringLiteral("fdmc"));
        rows << r;
    }
    return rows;
}

// The node itself or any of its eight ancestor columns.
QString categoryCondition()
{
    QString c = QStringLiteral("(jiid = :n or fid = :n");
    for (int i = 2; i <= 8; ++i) c += QStringLiteral(" or fid%1 = :n").arg(i);
    return c + QLatin1Char(')');
}

std::optional<GoodsRecord> byIid(db::Database &db, qint64 iid)
{
    Query q(db, QStringLiteral("select ") + Columns + QStringLiteral(" from dd_spmcb where iid = :iid"));
    q.bind(QStringLiteral("iid"), iid);
    const QList<GoodsRecord> rows = read(q);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

// What the editor shows of a record, and so would write back.
bool sameInEditor(const GoodsRecord &a, const GoodsRecord &b)
{
    return a.spbh == b.spbh && a.spmc == b.spmc && a.xhgg == b.xhgg && a.dw == b.dw && a.jhdj == b.jhdj
           && a.xsdj == b.xsdj && a.bzsm == b.bzsm && a.zdspbh == b.zdspbh && a.sfkc == b.sfkc && a.sfzk == b.sfzk
           && a.fdmc == b.fdmc;
}

SaveResult refused(const QString &why)
{
    SaveResult r;
    r.refusal = why;
    return r;
}

SaveResult stored(Saved how)
{
    SaveResult r;
    r.saved = how;
    return r;
}

std::optional<Money> price(const QString &text)
{
    if (text.trimmed().isEmpty()) return Money();
    return Money::parse(text);
}

}

QList<GoodsRecord> all(db::Database &db)
{
    Query q(db, QStringLiteral("select ") + Columns + QStringLiteral(" from dd_spmcb order by iid"));
    return read(q);
}

QList<GoodsRecord> underCategory(db::Database &db, int nodeId)
{
    if (nodeId == 0) return all(db);
    Query q(db, QStringLiteral("select ") + Columns + QStringLiteral(" from dd_spmcb where ") + categoryCondition()
                    + QStringLiteral(" order by iid"));
    q.bind(QStringLiteral("n"), nodeId);
    return read(q);
}

QList<GoodsRecord> search(db::Database &db, const QString &typed, const QString &branch)
{
    const QString t = typed.trimmed();
    // The code from its start, through its index; names, models and pinyin
    // codes anywhere (trigram indexes on PostgreSQL, a trigram table on SQLite).
    const db::PrefixMatch code(QStringLiteral("spbh"), t);
    const db::ContainsAnyMatch inside(db, QStringLiteral("dd_spmcb"), QStringLiteral("iid"),
                                      {QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("pyzjh")}, t);
    QString sql = QStringLiteral("select ") + Columns + QStringLiteral(" from dd_spmcb where ");
    if (t.isEmpty()) sql += QStringLiteral("1 = 1");
    else sql += u'(' + code.condition() + QStringLiteral(" or ") + inside.condition() + u')';
    const bool oneBranch = !branch.trimmed().isEmpty() && branch.trimmed() != AllBranches;
    if (oneBranch) sql += QStringLiteral(" and fdmc = :fdmc");
    sql += QStringLiteral(" order by spbh, spmc, iid");
    Query q(db, sql);
    code.bind(q);
    inside.bind(q);
    if (oneBranch) q.bind(QStringLiteral("fdmc"), branch.trimmed());
    return read(q);
}

bool categoryHasGoods(db::Database &db, int nodeId)
{
    Query q(db, nodeId == 0 ? QStringLiteral("select count(*) from dd_spmcb")
                            : QStringLiteral("select count(*) from dd_spmcb where ") + categoryCondition());
    if (nodeId != 0) q.bind(QStringLiteral("n"), nodeId);
    return db::scalarInt(q.exec()) > 0;
}

QStringList units(db::Database &db)
{
    // One step along the units' index for each unit, not a read of every goods
    // record: a handful of units, tens of thousands of goods.
    Query q(db, QStringLiteral("with recursive u(dw) as (select min(dw) from dd_spmcb where dw > '' union all "
                               "select (select min(g.dw) from dd_spmcb g where g.dw > u.dw) from u where u.dw is not null) "
                               "select dw from u where dw is not null"));
    q.exec();
    QStringList list;
    while (q.next()) list << q.text(QStringLiteral("dw"));
    return list;
}

double stockOf(db::Database &db, const QString &spbh)
{
    Query q(db, QStringLiteral("select kcsl from dd_kcb where spbh = :spbh order by iid"));
    q.bind(QStringLiteral("spbh"), spbh.trimmed()).exec();
    return q.next() ? q.real(QStringLiteral("kcsl")) : 0.0;
}

SaveResult save(db::Database &db, const GoodsForm &f)
{
    QString spbh = f.spbh.trimmed();
    QString zdspbh = f.zdspbh.trimmed();
    const QString spmc = f.spmc.trimmed();
    const QString branch = f.fdmc.trimmed();
    if (spbh.isEmpty()) return refused(QStringLiteral("商品编号不能为空！"));
    if (spmc.isEmpty()) return refused(QStringLiteral("商品名称不能为空！"));
    if (f.sfkc.trimmed().isEmpty()) return refused(QStringLiteral("是否库存，不能为空！"));
    if (branch.isEmpty()) return refused(QStringLiteral("分店名称，不能为空！"));
    if (branch == AllBranches) return refused(QStringLiteral("分店名称，不能为所有！"));
    const auto jhdj = price(f.jhdj);
    if (!jhdj) return refused(QStringLiteral("“%1”不是有效的数值").arg(f.jhdj.trimmed()));
    const auto xsdj = price(f.xsdj);
    if (!xsdj) return refused(QStringLiteral("“%1”不是有效的数值").arg(f.xsdj.trimmed()));
    const QString py = PinyinInitials(spmc);

    const bool generated = !f.autoCodeOperator.isEmpty() && zdspbh == spbh;
    db::Transaction t(db);
    Query count(db, QStringLiteral("select count(*) from dd_spmcb where spbh = :spbh and fdmc = :fdmc"));
    count.bind(QStringLiteral("spbh"), spbh).bind(QStringLiteral("fdmc"), branch);
    auto bindCommon = [&](Query &q) -> Query & {
        return q.bind(QStringLiteral("spbh"), spbh)
            .bind(QStringLiteral("spmc"), spmc)
            .bind(QStringLiteral("xhgg"), f.xhgg.trimmed())
            .bind(QStringLiteral("dw"), f.dw.trimmed())
            .bind(QStringLiteral("py"), py)
            .bind(QStringLiteral("sfkc"), f.sfkc.trimmed())
            .bind(QStringLiteral("fdmc"), branch);
    };
    if (f.opened) {
        // The record opened is changed only as the editor showed it.
        const QString what = QStringLiteral("商品") + f.opened->spbh;
        const std::optional<GoodsRecord> now =
            StaleSave::lockedRow(db, t, QStringLiteral("dd_spmcb"), f.opened->iid) ? byIid(db, f.opened->iid) : std::nullopt;
        if (!now) {
            SaveResult gone = refused(StaleSave::refusal(0, what));
            gone.gone = true;
            return gone;
        }
        if (!sameInEditor(*now, *f.opened)) {
            SaveResult changed = refused(StaleSave::changedRowRefusal(what));
            changed.stored = now;
            return changed;
        }
    }
    if (f.opened || (!generated && db::scalarInt(count.exec()) > 0)) {
        Query goods(db, QStringLiteral("update dd_spmcb set spmc = :spmc, xhgg = :xhgg, dw = :dw, jhdj = :jhdj, xsdj = :xsdj, "
                                       "pyzjh = :py, bzsm = :bzsm, zdspbh = :zdspbh, sfkc = :sfkc, sfzk = :sfzk "
                                       "where spbh = :spbh and fdmc = :fdmc"));
        bindCommon(goods)
            .bind(QStringLiteral("jhdj"), *jhdj)
            .bind(QStringLiteral("xsdj"), *xsdj)
            .bind(QStringLiteral("bzsm"), f.bzsm)
            .bind(QStringLiteral("zdspbh"), zdspbh)
            .bind(QStringLiteral("sfzk"), f.sfzk.trimmed())
            .exec();
        Query stock(db, QStringLiteral("update dd_kcb set spmc = :spmc, xhgg = :xhgg, sppyzjh = :py, dw = :dw, sfkc = :sfkc "
                                       "where spbh = :spbh and fdmc = :fdmc"));
        bindCommon(stock).exec();
        t.commit();
        return stored(Saved::Changed);
    }

    const QList<int> up = CategoryTable::ancestors(db, CategoryTableDef::goods(), f.category.id, 8);
    auto create = [&] {
        Query goods(db, QStringLiteral("insert into dd_spmcb(spbh, spmc, xhgg, dw, jhdj, xsdj, lb, pyzjh, jiid, fid, fid2, fid3, "
                                       "fid4, fid5, fid6, fid7, fid8, bzsm, zdspbh, sfkc, sfzk, fdmc, sfxz) values(:spbh, "
                                       ":spmc, :xhgg, :dw, :jhdj, :xsdj, :lb, :py, :jiid, :fid1, :fid2, :fid3, :fid4, :fid5, "
                                       ":fid6, :fid7, :fid8, :bzsm, :zdspbh, :sfkc, :sfzk, :fdmc, :sfxz)"));
        bindCommon(goods)
            .bind(QStringLiteral("jhdj"), *jhdj)
            .bind(QStringLiteral("xsdj"), *xsdj)
            .bind(QStringLiteral("lb"), f.category.caption)
            .bind(QStringLiteral("jiid"), f.category.id)
            .bind(QStringLiteral("bzsm"), f.bzsm)
            .bind(QStringLiteral("zdspbh"), zdspbh)
            .bind(QStringLiteral("sfzk"), f.sfzk.trimmed())
            .bind(QStringLiteral("sfxz"), false);
        for (int i = 0; i < 8; ++i) goods.bind(QStringLiteral("fid%1").arg(i + 1), up[i]);
        goods.exec();
        Query stock(db, QStringLiteral("insert into dd_kcb(spbh, spmc, xhgg, sppyzjh, dw, kcsl, dj, kcje, kczt, sx, xx, sfkc, fdmc, "
                                       "sfxz) values(:spbh, :spmc, :xhgg, :py, :dw, 0, 0, 0, '正常', 50, 10, :sfkc, :fdmc, :sfxz)"));
        bindCommon(stock).bind(QStringLiteral("sfxz"), false).exec();
    };
    if (generated) {
        // A generated code names one goods in every branch, even against a
        // workstation that stored the same code meanwhile.
        DocumentNumbers::storeWithCode(db, DocumentNumbers::CodeKind::Goods, f.autoCodeOperator, spbh,
                                       [&](const QString &code) {
            spbh = zdspbh = code;
            create();
        });
    } else {
        create();
    }
    t.commit();
    return stored(Saved::Created);
}

namespace {

const QString Yes = QStringLiteral("是");

QString stockLeft(const QString &spbh)
{
    return QStringLiteral("商品%1还有库存，不能删除！").arg(spbh);
}

QString movedByDocuments(const QString &spbh)
{
    return QStringLiteral("商品%1还有出入库单据，不能删除！请先删除这些单据。").arg(spbh);
}

// The stock rows that go with the goods, held until the deletion commits: a
// document saved meanwhile waits for them and then finds them gone, or has
// moved them first and is seen. Whether any of them holds stock.
bool holdsStock(db::Database &db, const db::Transaction &t, const QString &spbh, const QString *branch)
{
    Query q(db, t.lockForUpdate(QStringLiteral("select kcsl from dd_kcb where spbh = :spbh") +
                                (branch ? QStringLiteral(" and fdmc = :fdmc") : QString())));
    q.bind(QStringLiteral("spbh"), spbh);
    if (branch) q.bind(QStringLiteral("fdmc"), *branch);
    q.exec();
    bool held = false;
    while (q.next()) held = held || q.real(QStringLiteral("kcsl")) != 0;
    return held;
}

// Lines of stock documents that moved the stock of the code: stock-in lines
// of the branch (of any branch when none is named), and stock-out lines,
// which move every branch's stock of their code.
bool movedByLines(db::Database &db, const QString &spbh, const QString *branch)
{
    Query in(db, QStringLiteral("select count(*) from dd_rkmxb where spbh = :spbh and sfkc = :yes") +
                     (branch ? QStringLiteral(" and fdmc = :fdmc") : QString()));
    in.bind(QStringLiteral("spbh"), spbh).bind(QStringLiteral("yes"), Yes);
    if (branch) in.bind(QStringLiteral("fdmc"), *branch);
    in.exec();
    if (db::scalarInt(in) > 0) return true;
    Query out(db, QStringLiteral("select count(*) from dd_ckmxb where spbh = :spbh and sfkc = :yes"));
    out.bind(QStringLiteral("spbh"), spbh).bind(QStringLiteral("yes"), Yes).exec();
    return db::scalarInt(out) > 0;
}

// The codes whose stock any document moved, case-folded: one pass over the
// lines for a whole list.
QSet<QString> codesMovedByLines(db::Database &db)
{
    Query q(db, QStringLiteral("select spbh from dd_rkmxb where sfkc = :yes union select spbh from dd_ckmxb where sfkc = :yes"));
    q.bind(QStringLiteral("yes"), Yes).exec();
    QSet<QString> codes;
    while (q.next()) codes.insert(q.text(QStringLiteral("spbh")).trimmed().toCaseFolded());
    return codes;
}

void removeRecord(db::Database &db, const GoodsRecord &r, const QString *branch)
{
    Query stock(db, QStringLiteral("delete from dd_kcb where spbh = :spbh") +
                        (branch ? QStringLiteral(" and fdmc = :fdmc") : QString()));
    stock.bind(QStringLiteral("spbh"), r.spbh);
    if (branch) stock.bind(QStringLiteral("fdmc"), *branch);
    stock.exec();
    Query(db, QStringLiteral("delete from dd_spmcb where iid = :iid")).bind(QStringLiteral("iid"), r.iid).exec();
}

}

QString removeOne(db::Database &db, const GoodsRecord &r)
{
    db::Transaction t(db);
    if (holdsStock(db, t, r.spbh, &r.fdmc)) return stockLeft(r.spbh);
    if (movedByLines(db, r.spbh, &r.fdmc)) return movedByDocuments(r.spbh);
    removeRecord(db, r, &r.fdmc);
    t.commit();
    return QString();
}

QString removeListed(db::Database &db, const QList<GoodsRecord> &rows)
{
    db::Transaction t(db);
    for (const GoodsRecord &r : rows)
        if (holdsStock(db, t, r.spbh, nullptr)) return stockLeft(r.spbh);
    const QSet<QString> moved = codesMovedByLines(db);
    for (const GoodsRecord &r : rows)
        if (moved.contains(r.spbh.trimmed().toCaseFolded())) return movedByDocuments(r.spbh);
    for (const GoodsRecord &r : rows) removeRecord(db, r, nullptr);
    t.commit();
    return QString();
}

// Marks are rows of dd_spxzb under this workstation's key: marking writes a
// row for each goods marked, clearing deletes only those, and no statement
// reads or writes another workstation's.
void setAllMarks(db::Database &db, bool marked)
{
    if (!marked) {
        Query(db, QStringLiteral("delete from dd_spxzb where workstation = :ws")).bind(QStringLiteral("ws"), Workstation::id()).exec();
        return;
    }
    Query(db, QStringLiteral("insert into dd_spxzb(workstation, spiid) select :ws, g.iid from dd_spmcb g where not exists "
                             "(select 1 from dd_spxzb x where x.workstation = :ws and x.spiid = g.iid)"))
        .bind(QStringLiteral("ws"), Workstation::id())
        .exec();
}

void setMark(db::Database &db, qint64 iid, bool marked)
{
    Query q(db, marked ? QStringLiteral("insert into dd_spxzb(workstation, spiid) select :ws, g.iid from dd_spmcb g "
                                        "where g.iid = :iid and not exists (select 1 from dd_spxzb x "
                                        "where x.workstation = :ws and x.spiid = g.iid)")
                       : QStringLiteral("delete from dd_spxzb where workstation = :ws and spiid = :iid"));
    q.bind(QStringLiteral("ws"), Workstation::id()).bind(QStringLiteral("iid"), iid).exec();
}

namespace {

// This workstation's marks of goods still stored.
const QString MarkedGoods =
    QStringLiteral(" from dd_spxzb x join dd_spmcb g on g.iid = x.spiid where x.workstation = :ws");

}

QSet<qint64> markedIds(db::Database &db)
{
    Query q(db, QStringLiteral("select x.spiid") + MarkedGoods);
    q.bind(QStringLiteral("ws"), Workstation::id()).exec();
    QSet<qint64> ids;
    while (q.next()) ids.insert(q.integer(QStringLiteral("spiid")));
    return ids;
}

int markedCount(db::Database &db)
{
    Query q(db, QStringLiteral("select count(*)") + MarkedGoods);
    return int(db::scalarInt(q.bind(QStringLiteral("ws"), Workstation::id()).exec()));
}

bool isMarked(db::Database &db, qint64 iid)
{
    Query q(db, QStringLiteral("select count(*)") + MarkedGoods + QStringLiteral(" and x.spiid = :iid"));
    q.bind(QStringLiteral("ws"), Workstation::id()).bind(QStringLiteral("iid"), iid);
    return db::scalarInt(q.exec()) > 0;
}

}

namespace Goods {

std::optional<GoodsRecord> firstByCode(db::Database &db, const QString &spbh)
{
    Query q(db, QStringLiteral("select ") + Columns + QStringLiteral(" from dd_spmcb where spbh = :spbh order by iid"));
    q.bind(QStringLiteral("spbh"), spbh.trimmed());
    const QList<GoodsRecord> rows = read(q);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

namespace {

const QString StockColumns = QStringLiteral("iid, spbh, spmc, xhgg, dw, kcsl, fdmc, sfkc");
// Rows a search first walks in the list's order: when its text matches many,
// a page is among them; otherwise its matches are gathered by their indexes
// and sorted, which costs what matches, not where in the list they lie.
constexpr int SearchWalk = 500;

QList<StockRow> readStock(Query &q)
{
    q.exec();
    QList<StockRow> rows;
    while (q.next()) {
        StockRow s;
        s.iid = q.integer(QStringLiteral("iid"));
        s.spbh = q.text(QStringLiteral("spbh"));
        s.spmc = q.text(QStringLiteral("spmc"));
        s.xhgg = q.text(QStringLiteral("xhgg"));
        s.dw = q.text(QStringLiteral("dw"));
        s.kcsl = q.real(QStringLiteral("kcsl"));
        s.fdmc = q.text(QStringLiteral("fdmc"));
        s.sfkc = q.text(QStringLiteral("sfkc"));
        rows << s;
    }
    return rows;
}

// A picker's search over `table`: a code (spbh) beginning with the typed
// text, or `inside` columns containing it, every row for an empty box; in the
// order of `keys`, unique together, which an index walks; `branch` narrows it.
struct PickSearch {
    QString table, columns;
    QStringList keys, inside;
    QString typed, branch;
};

// One page of the search, after the row whose keys are `last` (none: the first).
template <class Row>
QList<Row> pickPage(db::Database &db, const PickSearch &s, const QVariantList &last, QList<Row> (*readRows)(Query &))
{
    const db::PrefixMatch code(QStringLiteral("spbh"), s.typed);
    const db::ContainsAnyMatch inside(db, s.table, QStringLiteral("iid"), s.inside, s.typed);
    const QString keys = s.keys.join(QStringLiteral(", ")), order = QStringLiteral(" order by ") + keys;
    QStringList after;
    for (int i = 0; i < last.size(); ++i) after << QStringLiteral(":last%1").arg(i);
    // The branch and the place in the list as conditions an index walks,
    // or (`is true`, which neither engine seeks by) as filters of the rows
    // the search's own indexes found: a branch holds a fifth of the rows.
    const auto where = [&](bool filter) {
        const QString f = filter ? QStringLiteral(") is true") : QStringLiteral(")");
        QString w = !s.branch.isEmpty() ? QStringLiteral(" where (fdmc = :fdmc") + f : QStringLiteral(" where 1 = 1");
        if (!last.isEmpty()) w += QStringLiteral(" and ((") + keys + QStringLiteral(") > (") + after.join(u',') + u')' + f;
        return w;
    };
    const QString limit = QStringLiteral(" limit %1").arg(PageRows);
    const auto run = [&](const QString &sql) {
        Query q(db, sql);
        code.bind(q);
        inside.bind(q);
        if (!s.branch.isEmpty()) q.bind(QStringLiteral("fdmc"), s.branch);
        // Keys are text but for the iid, a number: bound as text, SQLite would compare it as text.
        for (int i = 0; i < last.size(); ++i) {
            if (last[i].typeId() == QMetaType::LongLong) q.bind(QStringLiteral("last%1").arg(i), last[i].toLongLong());
            else q.bind(QStringLiteral("last%1").arg(i), last[i].toString());
        }
        return readRows(q);
    };
    const QString select = QStringLiteral("select ") + s.columns;
    if (s.typed.isEmpty()) return run(select + QStringLiteral(" from ") + s.table + where(false) + order + limit);
    const QString match = u'(' + code.condition() + QStringLiteral(" or ") + inside.condition() + u')';
    QList<Row> rows = run(select + QStringLiteral(" from (select * from ") + s.table + where(false) + order
                          + QStringLiteral(" limit %1) w where ").arg(SearchWalk) + match + order + limit);
    if (rows.size() == PageRows) return rows;
    // Gathered whole before they are sorted: walking the order's index
    // with the search as a filter is the walk that just fell short.
    const QString gathered = s.keys.contains(QStringLiteral("iid")) ? keys : QStringLiteral("iid, ") + keys;
    return run(QStringLiteral("with m as materialized (select ") + gathered + QStringLiteral(" from ") + s.table + where(true)
               + QStringLiteral(" and ") + match + QStringLiteral(") select ") + s.columns + QStringLiteral(" from ") + s.table
               + QStringLiteral(" where iid in (select iid from m") + order + limit + u')' + order);
}

template <class Row>
Page<Row> firstPage(db::Database &db, const PickSearch &s, QList<Row> (*readRows)(Query &),
                    QVariantList (*keysOf)(const Row &))
{
    Page<Row> page{pickPage(db, s, {}, readRows), {}};
    db::Database *dp = &db;
    if (page.rows.size() == PageRows)
        page.more = [dp, s, readRows, keysOf](const Row &last) { return pickPage(*dp, s, keysOf(last), readRows); };
    return page;
}

}

StockPage stockRows(db::Database &db, const QString &typed, const QString &branch)
{
    const QString b = branch.trimmed();
    // A branch and a code name one stock row: (branch, code, iid) orders the
    // list as branch and code do, and pages go on from the last row's.
    const PickSearch s{QStringLiteral("dd_kcb"),
                       StockColumns,
                       {QStringLiteral("fdmc"), QStringLiteral("spbh"), QStringLiteral("iid")},
                       {QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("sppyzjh")},
                       typed.trimmed(),
                       b == AllBranches ? QString() : b};
    return firstPage<StockRow>(db, s, readStock, [](const StockRow &r) { return QVariantList{r.fdmc, r.spbh, QVariant(r.iid)}; });
}

GoodsPage pickerSearch(db::Database &db, const QString &typed)
{
    // A code has one record in each branch: (code, branch) is unique.
    const PickSearch s{QStringLiteral("dd_spmcb"),
                       Columns,
                       {QStringLiteral("spbh"), QStringLiteral("fdmc")},
                       {QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("pyzjh")},
                       typed.trimmed(),
                       {}};
    return firstPage<GoodsRecord>(db, s, read, [](const GoodsRecord &r) { return QVariantList{r.spbh, r.fdmc}; });
}

}
