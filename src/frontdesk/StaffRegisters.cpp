/*
 * Lists, saves and deletes the rows of two registers, fwydjb and qddwb, along the same pattern.
 * The save that takes two rows runs the row rule and then either inserts or updates the changed
 * columns, in one transaction that is committed only on success. The shorter save fetches the
 * stored row and passes it on as the one to compare with. An iid of 0 selects the insert. Callers
 * have to look at the returned Refusal: nullopt means saved, a text means nothing was committed.
 */
#include "frontdesk/StaffRegisters.h"

#include "core/RowRules.h"
#include "core/db/ChangedColumns.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

using db::Query;

namespace StaffRegisters {

namespace {

// Reads one text column of the result, in the order the statement gives; no rows give an empty
// list.
QStringList names(db::Database &db, const QString &sql, const QString &column)
{
    QStringList out;
    Query q(db, sql);
    q.exec();
    while (q.next()) out << q.text(column);
    return out;
}

}

QStringList posts(db::Database &db)
{
    return names(db, QStringLiteral("select gwmc from gwmcb order by iid"), QStringLiteral("gwmc"));
}

QStringList departments(db::Database &db)
{
    return names(db, QStringLiteral("select bmmc from bmmcb order by iid"), QStringLiteral("bmmc"));
}

namespace {

const QString Gone = QStringLiteral("此记录已被其他工作站删除，请刷新后再修改！");

// With an iid the where clause narrows the list to that row, and an empty list tells save that the
// row is gone. Without one the whole register comes back.
QList<WaiterRow> readWaiters(db::Database &db, std::optional<qint64> iid)
{
    QList<WaiterRow> rows;
    Query q(db, QStringLiteral("select iid,xh,Ygxm,Ygxb,Nl,gw,Bmmc,lxfs,Sfzh,Pyjsm,jtzz from fwydjb") +
                    (iid ? QStringLiteral(" where iid=:iid") : QString()) + QStringLiteral(" order by iid"));
    if (iid) q.bind(QStringLiteral("iid"), *iid);
    q.exec();
    while (q.next()) {
        WaiterRow r;
        r.iid = q.integer(QStringLiteral("iid"));
        r.xh = q.integer(QStringLiteral("xh"));
        r.Ygxm = q.text(QStringLiteral("Ygxm"));
        r.Ygxb = q.text(QStringLiteral("Ygxb"));
        // A null stays nullopt, so that save can tell it from a stored 0 and write null back.
        if (!q.isNull(QStringLiteral("Nl"))) r.Nl = int(q.integer(QStringLiteral("Nl")));
        r.gw = q.text(QStringLiteral("gw"));
        r.Bmmc = q.text(QStringLiteral("Bmmc"));
        r.lxfs = q.text(QStringLiteral("lxfs"));
        r.Sfzh = q.text(QStringLiteral("Sfzh"));
        r.Pyjsm = q.text(QStringLiteral("Pyjsm"));
        r.jtzz = q.text(QStringLiteral("jtzz"));
        rows << r;
    }
    return rows;
}

QList<CreditUnitRow> readUnits(db::Database &db, std::optional<qint64> iid)
{
    QList<CreditUnitRow> rows;
    Query q(db, QStringLiteral("select iid,dwbh,dwmc,zkd,bz from qddwb") +
                    (iid ? QStringLiteral(" where iid=:iid") : QString()) + QStringLiteral(" order by iid"));
    if (iid) q.bind(QStringLiteral("iid"), *iid);
    q.exec();
    while (q.next()) {
        CreditUnitRow r;
        r.iid = q.integer(QStringLiteral("iid"));
        r.dwbh = q.text(QStringLiteral("dwbh"));
        r.dwmc = q.text(QStringLiteral("dwmc"));
        if (!q.isNull(QStringLiteral("zkd"))) r.zkd = q.real(QStringLiteral("zkd"));
        r.bz = q.text(QStringLiteral("bz"));
        rows << r;
    }
    return rows;
}

}

QList<WaiterRow> waiters(db::Database &db)
{
    return readWaiters(db, std::nullopt);
}

Refusal save(db::Database &db, WaiterRow &row)
{
    const QList<WaiterRow> stored = row.iid == 0 ? QList<WaiterRow>{} : readWaiters(db, row.iid);
    // When the stored row is gone, row itself is passed as `loaded`, by reference. Both sides are
    // then one object, no column differs, and the reading back in the longer save reports the
    // loss.
    return save(db, stored.isEmpty() ? row : stored.first(), row);
}

Refusal save(db::Database &db, const WaiterRow &loaded, WaiterRow &row)
{
    RowRules::Waiter rule{row.Ygxm, row.Nl, row.xh, row.Pyjsm};
    const bool isNew = row.iid == 0;
    // Opened before the rule runs, so that the check and the write that follows it belong to one
    // transaction.
    db::Transaction t(db);
    if (const auto refusal = RowRules::beforePost(db, rule, isNew ? RowRules::Post::Insert : RowRules::Post::Edit))
        return refusal->message;
    // The rule worked on its own copy. Its values go into row only once it has passed, so a
    // refused row keeps what the caller entered.
    row.Nl = rule.Nl;
    row.xh = rule.xh;
    row.Pyjsm = rule.Pyjsm;
    if (!isNew) {
        // xh is not among the compared columns: an edit leaves the stored number alone, and the
        // reading back puts that number into row.
        db::ChangedColumns changed;
        changed.compare(QStringLiteral("Ygxm"), loaded.Ygxm, row.Ygxm)
            .compare(QStringLiteral("Ygxb"), loaded.Ygxb, row.Ygxb)
            .compare(QStringLiteral("Nl"), loaded.Nl, row.Nl)
            .compare(QStringLiteral("gw"), loaded.gw, row.gw)
            .compare(QStringLiteral("Bmmc"), loaded.Bmmc, row.Bmmc)
            .compare(QStringLiteral("lxfs"), loaded.lxfs, row.lxfs)
            .compare(QStringLiteral("Sfzh"), loaded.Sfzh, row.Sfzh)
            .compare(QStringLiteral("Pyjsm"), loaded.Pyjsm, row.Pyjsm)
            .compare(QStringLiteral("jtzz"), loaded.jtzz, row.jtzz);
        changed.update(db, QStringLiteral("fwydjb"), QStringLiteral("iid"), row.iid);
        // Read before the commit, so row ends up as stored, including columns changed elsewhere
        // that this save did not write. If the row is gone, the return skips the commit.
        const QList<WaiterRow> stored = readWaiters(db, row.iid);
        if (stored.isEmpty()) return Gone;
        row = stored.first();
        t.commit();
        return std::nullopt;
    }
    // The returned iid goes into row, so that its next save is an edit. Unlike after an edit, the
    // other fields are not read back.
    Query q(db, QStringLiteral("insert into fwydjb(xh,Ygxm,Ygxb,Nl,gw,Bmmc,lxfs,Sfzh,Pyjsm,jtzz)"
                               " values(:xh,:xm,:xb,:nl,:gw,:bm,:lx,:sf,:py,:zz) returning iid"));
    q.bind(QStringLiteral("xh"), row.xh)
        .bind(QStringLiteral("xm"), row.Ygxm)
        .bind(QStringLiteral("xb"), row.Ygxb)
        .bind(QStringLiteral("gw"), row.gw)
        .bind(QStringLiteral("bm"), row.Bmmc)
        .bind(QStringLiteral("lx"), row.lxfs)
        .bind(QStringLiteral("sf"), row.Sfzh)
        .bind(QStringLiteral("py"), row.Pyjsm)
        .bind(QStringLiteral("zz"), row.jtzz);
    if (row.Nl) q.bind(QStringLiteral("nl"), *row.Nl);
    else q.bindNull(QStringLiteral("nl"));
    q.exec();
    if (q.next()) row.iid = q.integer(QStringLiteral("iid"));
    // Closes the insert's result before the transaction is committed.
    q.raw().finish();
    t.commit();
    return std::nullopt;
}

// With iids 3, 5 and 9 stored, removing 5 leaves 3 and 9, which get xh 1 and 2. The delete and the
// renumbering share one transaction, so they are committed together.
void removeWaiter(db::Database &db, qint64 iid)
{
    db::Transaction t(db);
    Query(db, QStringLiteral("delete from fwydjb where iid=:iid")).bind(QStringLiteral("iid"), iid).exec();
    // The iids are collected first, so that the updates do not run while the select over the same
    // table is still being read.
    QList<qint64> ids;
    Query q(db, QStringLiteral("select iid from fwydjb order by iid"));
    q.exec();
    while (q.next()) ids << q.integer(QStringLiteral("iid"));
    qint64 xh = 0;
    for (qint64 id : ids)
        Query(db, QStringLiteral("update fwydjb set xh=:xh where iid=:iid"))
            .bind(QStringLiteral("xh"), ++xh)
            .bind(QStringLiteral("iid"), id)
            .exec();
    t.commit();
}

QList<CreditUnitRow> units(db::Database &db)
{
    return readUnits(db, std::nullopt);
}

Refusal save(db::Database &db, CreditUnitRow &row)
{
    const QList<CreditUnitRow> stored = row.iid == 0 ? QList<CreditUnitRow>{} : readUnits(db, row.iid);
    // As for waiters, a row that is gone is compared with itself and ends in the refusal for a
    // deleted record.
    return save(db, stored.isEmpty() ? row : stored.first(), row);
}

Refusal save(db::Database &db, const CreditUnitRow &loaded, CreditUnitRow &row)
{
    RowRules::CreditUnit rule{row.dwbh, row.dwmc, row.zkd};
    const bool isNew = row.iid == 0;
    db::Transaction t(db);
    if (const auto refusal = RowRules::beforePost(db, rule, isNew ? RowRules::Post::Insert : RowRules::Post::Edit))
        return refusal->message;
    // Only zkd is taken back from the rule; dwbh and dwmc are stored as the caller entered them.
    row.zkd = rule.zkd;
    if (!isNew) {
        db::ChangedColumns changed;
        changed.compare(QStringLiteral("dwbh"), loaded.dwbh, row.dwbh)
            .compare(QStringLiteral("dwmc"), loaded.dwmc, row.dwmc)
            .compare(QStringLiteral("zkd"), loaded.zkd, row.zkd)
            .compare(QStringLiteral("bz"), loaded.bz, row.bz);
        changed.update(db, QStringLiteral("qddwb"), QStringLiteral("iid"), row.iid);
        const QList<CreditUnitRow> stored = readUnits(db, row.iid);
        if (stored.isEmpty()) return Gone;
        row = stored.first();
        t.commit();
        return std::nullopt;
    }
    Query q(db, QStringLiteral("insert into qddwb(dwbh,dwmc,zkd,bz) values(:bh,:mc,:zk,:bz) returning iid"));
    q.bind(QStringLiteral("bh"), row.dwbh).bind(QStringLiteral("mc"), row.dwmc).bind(QStringLiteral("bz"), row.bz);
    // nullopt is written as null, which readUnits later keeps apart from a zkd of 0.
    if (row.zkd) q.bind(QStringLiteral("zk"), *row.zkd);
    else q.bindNull(QStringLiteral("zk"));
    q.exec();
    if (q.next()) row.iid = q.integer(QStringLiteral("iid"));
    q.raw().finish();
    t.commit();
    return std::nullopt;
}

// A single delete suffices, as units have no numbering to close up. An iid that is not stored
// deletes nothing, and the caller is not told.
void removeUnit(db::Database &db, qint64 iid)
{
    Query(db, QStringLiteral("delete from qddwb where iid=:iid")).bind(QStringLiteral("iid"), iid).exec();
}

}
