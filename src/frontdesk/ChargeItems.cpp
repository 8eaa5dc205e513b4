/*
 * Reads, edits, reprices, deletes and exports the charge items of sfxmb, and keeps the stock rows
 * of cpkcb, which are tied to an item by its name, in step where an operation calls for it. Both
 * forms of save() and setFlag() end in the same save: a new row goes through the row rule and is
 * inserted, a stored one goes to update(), which first looks for changes made elsewhere. A refusal
 * comes back as text before the commit, so callers must test the result before they rely on the
 * row. Price changes bypass save() and work on the prices stored at that moment.
 */
#include "frontdesk/ChargeItems.h"

#include "core/CommonRoutines.h"
#include "core/RowRules.h"
#include "core/StaleSave.h"
#include "core/db/ChangedColumns.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "frontdesk/LineChanges.h"

#include <cmath>

using db::Query;

namespace ChargeItems {

namespace {

// read() fetches each of these by name, so the list and read() must change together.
const QString Columns = QStringLiteral("iid,xh,xmmc,dl,xl,dw,cbdj,yhhdj,Sfcykc,sfcyjf,Sfcyyf,Ygtc,Pyjsm");

// Keeps a missing price apart from a price of 0: the two compare as different when a row is saved,
// and the export shows a missing one as an empty cell.
std::optional<Money> moneyOrNull(Query &q, const QString &c)
{
    return q.isNull(c) ? std::nullopt : std::optional<Money>(q.money(c));
}

ChargeItemRow read(Query &q)
{
    ChargeItemRow r;
    r.iid = q.integer(QStringLiteral("iid"));
    r.xh = q.integer(QStringLiteral("xh"));
    r.xmmc = q.text(QStringLiteral("xmmc"));
    r.dl = q.text(QStringLiteral("dl"));
    r.xl = q.text(QStringLiteral("xl"));
    r.dw = q.text(QStringLiteral("dw"));
    r.cbdj = moneyOrNull(q, QStringLiteral("cbdj"));
    r.yhhdj = moneyOrNull(q, QStringLiteral("yhhdj"));
    r.Ygtc = moneyOrNull(q, QStringLiteral("Ygtc"));
    r.Sfcykc = q.boolean(QStringLiteral("Sfcykc"));
    r.sfcyjf = q.boolean(QStringLiteral("sfcyjf"));
    r.Sfcyyf = q.boolean(QStringLiteral("Sfcyyf"));
    r.Pyjsm = q.text(QStringLiteral("Pyjsm"));
    return r;
}

// The counterpart of moneyOrNull(): a missing price is stored as null, not as 0.
void bindMoney(Query &q, const QString &name, const std::optional<Money> &v)
{
    if (v) q.bind(name, *v);
    else q.bindNull(name);
}

// `column` must be one that `sql` selects; the order of the result is the order the query gives.
QStringList names(db::Database &db, const QString &sql, const QString &column)
{
    QStringList out;
    Query q(db, sql);
    q.exec();
    while (q.next()) out << q.text(column);
    return out;
}

}

QStringList bigClasses(db::Database &db)
{
    return names(db, QStringLiteral("select dllx from dlb order by iid"), QStringLiteral("dllx"));
}

QStringList smallClasses(db::Database &db)
{
    return names(db, QStringLiteral("select xllx from xlb order by iid"), QStringLiteral("xllx"));
}

QStringList units(db::Database &db)
{
    return names(db, QStringLiteral("select dwmc from dwb order by iid"), QStringLiteral("dwmc"));
}

QList<ChargeItemRow> list(db::Database &db)
{
    return find(db, {});
}

QList<ChargeItemRow> find(db::Database &db, const ChargeItemFilter &f)
{
    // The name condition is there even when the prefix is empty, so list() can run through here
    // with an empty filter. The other conditions are joined with "and" and rely on it coming
    // first.
    QString sql = QStringLiteral("select ") + Columns + QStringLiteral(" from sfxmb where xmmc like :name") +
                  db::Dialect::likeEscape();
    if (!f.Pyjsm.isEmpty()) sql += QStringLiteral(" and Pyjsm = :py");
    if (!f.dl.isEmpty()) sql += QStringLiteral(" and dl = :dl");
    if (!f.xl.isEmpty()) sql += QStringLiteral(" and xl = :xl");
    sql += QStringLiteral(" order by iid");
    Query q(db, sql);
    q.bind(QStringLiteral("name"), db::likePrefix(f.namePrefix));
    // These tests must mirror the ones that built the text above, so that a value is bound exactly
    // when its placeholder is in the query.
    if (!f.Pyjsm.isEmpty()) q.bind(QStringLiteral("py"), f.Pyjsm);
    if (!f.dl.isEmpty()) q.bind(QStringLiteral("dl"), f.dl);
    if (!f.xl.isEmpty()) q.bind(QStringLiteral("xl"), f.xl);
    q.exec();
    QList<ChargeItemRow> rows;
    while (q.next()) rows << read(q);
    return rows;
}

std::optional<ChargeItemRow> findById(db::Database &db, qint64 iid)
{
    Query q(db, QStringLiteral("select ") + Columns + QStringLiteral(" from sfxmb where iid=:iid"));
    q.bind(QStringLiteral("iid"), iid).exec();
    if (!q.next()) return std::nullopt;
    return read(q);
}

// Takes the row as stored at this moment for the comparison, so only a change made between this
// read and the one in update() can clash. What another workstation stored earlier counts as
// `loaded`, and is overwritten wherever `row` differs from it. If the item is new or already gone,
// `row` stands in for `loaded`; save() then inserts the new one and refuses the gone one.
Refusal save(db::Database &db, ChargeItemRow &row)
{
    const std::optional<ChargeItemRow> stored = row.iid == 0 ? std::nullopt : findById(db, row.iid);
    return save(db, stored.value_or(row), row, nullptr);
}

namespace {

// A stored item: the changed columns, then the row rule on the item as it is
// stored now, so that its stock row takes no value loaded earlier. A cell the
// user changed that another workstation changed too since `loaded` was read
// refuses the save, `row` then being the item as stored now.
Refusal update(db::Database &db, db::Transaction &t, const ChargeItemRow &loaded, ChargeItemRow &row, bool *stale)
{
    const QString gone = QStringLiteral("此项目已被其他工作站删除，请刷新后再修改！");
    // The lock is asked for before `now` is read, so that the comparison and the writes below work
    // on the same state of the row.
    if (StaleSave::lockedRow(db, t, QStringLiteral("sfxmb"), row.iid) == 0) return gone;
    const std::optional<ChargeItemRow> now = findById(db, row.iid);
    if (!now) return gone;
    // A field clashes when both sides moved away from what was loaded. With a price loaded as 10,
    // typed as 12 and stored meanwhile as 11, the save is refused; it is refused as well if the
    // other workstation also stored 12. If only one side changed it, there is no clash.
    const auto clash = [&](auto field) { return row.*field != loaded.*field && (*now).*field != loaded.*field; };
    if (clash(&ChargeItemRow::xmmc) || clash(&ChargeItemRow::dl) || clash(&ChargeItemRow::xl) || clash(&ChargeItemRow::dw)
        || clash(&ChargeItemRow::cbdj) || clash(&ChargeItemRow::yhhdj) || clash(&ChargeItemRow::Sfcykc)
        || clash(&ChargeItemRow::sfcyjf) || clash(&ChargeItemRow::Sfcyyf) || clash(&ChargeItemRow::Ygtc)) {
        const QString refusal = StaleSave::changedRowRefusal(QStringLiteral("项目") + loaded.xmmc);
        // Only this refusal replaces `row`. The others leave in it what the user typed, so that it
        // can be corrected and saved again.
        row = *now;
        if (stale) *stale = true;
        return refusal;
    }
    db::ChangedColumns changed;
    // The comparison is with `loaded`, not with `now`: if the user changed only dw and another
    // workstation changed cbdj, only dw is written and the other's cbdj stays. A column added to
    // the item needs a line here and one in the clash test above.
    changed.compare(QStringLiteral("xmmc"), loaded.xmmc, row.xmmc)
        .compare(QStringLiteral("dl"), loaded.dl, row.dl)
        .compare(QStringLiteral("xl"), loaded.xl, row.xl)
        .compare(QStringLiteral("dw"), loaded.dw, row.dw)
        .compare(QStringLiteral("cbdj"), loaded.cbdj, row.cbdj)
        .compare(QStringLiteral("yhhdj"), loaded.yhhdj, row.yhhdj)
        .compare(QStringLiteral("Sfcykc"), loaded.Sfcykc, row.Sfcykc)
        .compare(QStringLiteral("sfcyjf"), loaded.sfcyjf, row.sfcyjf)
        .compare(QStringLiteral("Sfcyyf"), loaded.Sfcyyf, row.Sfcyyf)
        .compare(QStringLiteral("Ygtc"), loaded.Ygtc, row.Ygtc);
    changed.update(db, QStringLiteral("sfxmb"), QStringLiteral("iid"), row.iid);
    // Read again after the write, so that the rule sees the user's changes and those of other
    // workstations together.
    auto stored = findById(db, row.iid);
    if (!stored) return gone;
    // The last value is the name from before the write, while stored->xmmc is already the new one;
    // the two differ only on a rename.
    RowRules::ChargeItem rule{stored->xmmc, stored->dl,  stored->xl, stored->dw,    stored->cbdj,
                              stored->yhhdj, stored->Ygtc, stored->xh, stored->Pyjsm, stored->Sfcykc, now->xmmc};
    // The columns are already written at this point. The refusal makes save() return without its
    // commit, which is what keeps them from staying.
    if (const auto refusal = RowRules::beforePost(db, rule, RowRules::Post::Edit)) return refusal->message;
    // Pyjsm is the one value taken back from the rule for a stored item, and it needs a write of
    // its own because the rule runs after the columns were stored.
    if (rule.Pyjsm != stored->Pyjsm)
        Query(db, QStringLiteral("update sfxmb set Pyjsm=:py where iid=:iid"))
            .bind(QStringLiteral("py"), rule.Pyjsm)
            .bind(QStringLiteral("iid"), row.iid)
            .exec();
    stored->Pyjsm = rule.Pyjsm;
    row = *stored;
    return std::nullopt;
}

}

Refusal save(db::Database &db, const ChargeItemRow &loaded, ChargeItemRow &row, bool *stale)
{
    // The checkout, the returns log and the gift query tell returns and
    // gifts by these words anywhere in a line's name.
    if ((row.iid == 0 || row.xmmc != loaded.xmmc) && LineChanges::namesReturnOrGift(row.xmmc))
        return MarkerNameRefusal;
    RowRules::ChargeItem rule{row.xmmc, row.dl, row.xl, row.dw, row.cbdj, row.yhhdj, row.Ygtc, row.xh, row.Pyjsm,
                              row.Sfcykc, QString()};
    const bool isNew = row.iid == 0;
    // The stock row and the item are kept or dropped together.
    db::Transaction t(db);
    if (!isNew) {
        if (const auto refusal = update(db, t, loaded, row, stale)) return refusal;
        t.commit();
        return std::nullopt;
    }
    if (const auto refusal = RowRules::beforePost(db, rule, RowRules::Post::Insert)) return refusal->message;
    // The rule may have filled in or altered these, so they are copied back before the insert; the
    // stored item and the caller's row then agree.
    row.cbdj = rule.cbdj;
    row.yhhdj = rule.yhhdj;
    row.Ygtc = rule.Ygtc;
    row.xh = rule.xh;
    row.Pyjsm = rule.Pyjsm;
    Query q(db, QStringLiteral("insert into sfxmb(xh,xmmc,dl,xl,dw,cbdj,yhhdj,Sfcykc,sfcyjf,Sfcyyf,Ygtc,Pyjsm)"
                               " values(:xh,:xmmc,:dl,:xl,:dw,:cbdj,:yhhdj,:kc,:jf,:yf,:tc,:py) returning iid"));
    q.bind(QStringLiteral("xh"), row.xh)
        .bind(QStringLiteral("xmmc"), row.xmmc)
        .bind(QStringLiteral("dl"), row.dl)
        .bind(QStringLiteral("xl"), row.xl)
        .bind(QStringLiteral("dw"), row.dw)
        .bind(QStringLiteral("kc"), row.Sfcykc)
        .bind(QStringLiteral("jf"), row.sfcyjf)
        .bind(QStringLiteral("yf"), row.Sfcyyf)
        .bind(QStringLiteral("py"), row.Pyjsm);
    bindMoney(q, QStringLiteral("cbdj"), row.cbdj);
    bindMoney(q, QStringLiteral("yhhdj"), row.yhhdj);
    bindMoney(q, QStringLiteral("tc"), row.Ygtc);
    q.exec();
    // With its iid set, the next save of the same row is an update and not a second insert.
    if (q.next()) row.iid = q.integer(QStringLiteral("iid"));
    // The returning clause makes the insert a query with a result; it is finished first so that no
    // open result reaches the commit.
    q.raw().finish();
    t.commit();
    return std::nullopt;
}

// Copies the row before the flip, so the flag is the only difference save() can find and write.
// Any text other than "Sfcykc" and "sfcyjf" is taken as Sfcyyf. After a refusal `row` keeps the
// flipped flag, unless save() replaced it with the stored item.
Refusal setFlag(db::Database &db, ChargeItemRow &row, const QString &flag, bool value)
{
    const ChargeItemRow loaded = row;
    if (flag == QStringLiteral("Sfcykc")) row.Sfcykc = value;
    else if (flag == QStringLiteral("sfcyjf")) row.sfcyjf = value;
    else row.Sfcyyf = value;
    // Spans save() and the delete below, so that the flag and the stock row change together.
    db::Transaction t(db);
    if (const auto refusal = save(db, loaded, row, nullptr)) return refusal; // nothing stored
    // The sum is rounded to a whole number: 0.4 counts as nothing and the stock rows go, 0.5
    // counts as 1 and they stay. save() has read the row back, so row.xmmc is the stored name, by
    // which the stock rows are found.
    if (flag == QStringLiteral("Sfcykc") && !value && std::lround(stockQuantity(db, row.xmmc)) == 0)
        Query(db, QStringLiteral("delete from cpkcb where xmmc=:m")).bind(QStringLiteral("m"), row.xmmc).exec();
    t.commit();
    return std::nullopt;
}

void remove(db::Database &db, qint64 iid)
{
    db::Transaction t(db);
    Query(db, QStringLiteral("delete from sfxmb where iid=:iid")).bind(QStringLiteral("iid"), iid).exec();
    // The ids are collected before the first update, so the rows are not changed while they are
    // being read.
    QList<qint64> ids;
    Query q(db, QStringLiteral("select iid from sfxmb order by iid"));
    q.exec();
    while (q.next()) ids << q.integer(QStringLiteral("iid"));
    // Numbers run from 1 in iid order without gaps: with items 1, 2, 3, deleting the second leaves
    // 1 and 2.
    qint64 xh = 0;
    for (qint64 id : ids)
        Query(db, QStringLiteral("update sfxmb set xh=:xh where iid=:iid"))
            .bind(QStringLiteral("xh"), ++xh)
            .bind(QStringLiteral("iid"), id)
            .exec();
    t.commit();
}

// Empties the item table alone; stock rows stay in cpkcb.
void clear(db::Database &db)
{
    Query(db, QStringLiteral("delete from sfxmb")).exec();
}

double stockQuantity(db::Database &db, const QString &xmmc)
{
    Query q(db, QStringLiteral("select sum(Kcsl) as s from cpkcb where xmmc=:m"));
    q.bind(QStringLiteral("m"), xmmc).exec();
    // A sum over no rows still gives one row, holding null, so an item without stock rows comes
    // out as 0.
    return q.next() && !q.isNull(QStringLiteral("s")) ? q.real(QStringLiteral("s")) : 0.0;
}

// The stock rows are found by the name passed in, not by the iid, so `xmmc` must be the item's
// stored name. Unlike remove(), this leaves the display numbers of the other items as they are.
void removeWithStock(db::Database &db, qint64 iid, const QString &xmmc)
{
    db::Transaction t(db);
    Query(db, QStringLiteral("delete from sfxmb where iid=:iid")).bind(QStringLiteral("iid"), iid).exec();
    Query(db, QStringLiteral("delete from cpkcb where xmmc=:m")).bind(QStringLiteral("m"), xmmc).exec();
    t.commit();
}

void changePrices(db::Database &db, const QList<ChargeItemRow> &items, PriceKind kind, double percent,
                  bool wholeNumbers)
{
    const QString column = kind == PriceKind::Cost ? QStringLiteral("cbdj") : QStringLiteral("yhhdj");
    // The price is the one stored when the change runs, not the one the list
    // showed. Each row is computed here: a new price rounds half to even on
    // its decimal value, as Money does and neither engine's round() does.
    db::Transaction t(db);
    for (const ChargeItemRow &item : items) {
        // Locked until the commit, so that no other workstation changes the price between this
        // read and the write below. The column name is put into the text because a placeholder can
        // stand only for a value; it is one of the two fixed names above.
        Query q(db, t.lockForUpdate(QStringLiteral("select xmmc, %1 as p from sfxmb where iid=:iid").arg(column)));
        q.bind(QStringLiteral("iid"), item.iid).exec();
        if (!q.next()) continue; // deleted meanwhile
        // Taken from the table and not from `item`, whose name may be out of date after a rename;
        // the stock rows are matched by it.
        const QString name = q.text(QStringLiteral("xmmc"));
        // A price of 20 becomes 22 at 10 percent and 18 at -10. A missing price counts as 0, so 0
        // is stored in place of the null.
        Money price = (q.isNull(QStringLiteral("p")) ? Money() : q.money(QStringLiteral("p"))).times(1 + percent / 100);
        if (wholeNumbers) price = RoundToDecimals(price, 0);
        Query(db, QStringLiteral("update sfxmb set %1=:p where iid=:iid").arg(column))
            .bind(QStringLiteral("p"), price).bind(QStringLiteral("iid"), item.iid).exec();
        // Only a cost change reaches the stock rows, whose Dj follows cbdj; a sale price has no
        // copy there.
        if (kind == PriceKind::Cost)
            Query(db, QStringLiteral("update cpkcb set Dj=:p where xmmc=:m"))
                .bind(QStringLiteral("p"), price).bind(QStringLiteral("m"), name).exec();
    }
    t.commit();
}

QList<QStringList> exportRows(const QList<ChargeItemRow> &items)
{
    auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // As the list shows them: a price with the decimals it keeps, the commission to the fen.
    auto price = [](const std::optional<Money> &m) { return m ? m->shownPrice() : QString(); };
    auto amount = [](const std::optional<Money> &m) { return m ? m->shown() : QString(); };
    QList<QStringList> rows;
    // The titles and the cells below are matched by position alone, so a column must be added at
    // the same place in both. Sfcyyf is not exported.
    rows << QStringList{QStringLiteral("序号"),     QStringLiteral("项目名称"),     QStringLiteral("大类"),
                        QStringLiteral("小类"),     QStringLiteral("单位"),         QStringLiteral("成本单价"),
                        QStringLiteral("销售单价"), QStringLiteral("是否参与库存"), QStringLiteral("是否参与积分"),
                        QStringLiteral("员工提成"), QStringLiteral("拼音检索码"),   QString()};
    for (const ChargeItemRow &r : items)
        rows << QStringList{QString::number(r.xh), r.xmmc, r.dl, r.xl, r.dw, price(r.cbdj), price(r.yhhdj),
                            flag(r.Sfcykc), flag(r.sfcyjf), amount(r.Ygtc), r.Pyjsm, QString()};
    return rows;
}

}
