/*
 * Reads, edits and deletes the rows of fyklxb, whose Klx is the text that fkb rows carry in klx to
 * name their type. Because that link is a name and not an iid, a rename in save() also rewrites
 * the cards, and remove() counts them before it deletes. Whole rows are read through read().
 * Refusals come back as text for the user, and nullopt means no objection. For a stored row,
 * save() and remove() lock it first and commit last, so a refusal never reaches the commit.
 */
#include "members/MemberTypes.h"

#include "core/TypedNumber.h"
#include "core/db/ChangedColumns.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

using db::Query;

namespace MemberTypes {

namespace {
// A null Jfl or Zk stays an empty optional, which keeps a number never set distinct from a stored
// 0.
MemberType read(Query &q)
{
    MemberType t;
    t.iid = q.integer(QStringLiteral("iid"));
    t.Klx = q.text(QStringLiteral("Klx"));
    if (!q.isNull(QStringLiteral("Jfl"))) t.Jfl = q.real(QStringLiteral("Jfl"));
    if (!q.isNull(QStringLiteral("Zk"))) t.Zk = q.real(QStringLiteral("Zk"));
    t.Sfymm = q.boolean(QStringLiteral("Sfymm"));
    t.sfczk = q.boolean(QStringLiteral("sfczk"));
    return t;
}

// An empty optional is written as null, the reverse of read().
void bindNumber(Query &q, const QString &name, const std::optional<double> &v)
{
    if (v) q.bind(name, *v);
    else q.bindNull(name);
}
}

QList<MemberType> list(db::Database &db)
{
    Query q(db, QStringLiteral("select * from fyklxb order by iid"));
    q.exec();
    QList<MemberType> out;
    while (q.next()) out << read(q);
    return out;
}

std::optional<MemberType> hold(db::Database &db, const db::Transaction &t, const QString &klx)
{
    Query q(db, t.lockForUpdate(QStringLiteral("select * from fyklxb where Klx = :klx")));
    q.bind(QStringLiteral("klx"), klx).exec();
    if (!q.next()) return std::nullopt;
    return read(q);
}

QString typeChangedMessage() { return QStringLiteral("会员类型刚被其他工作站改动过，请重新选择后再操作！"); }

Query askFind(db::Database &db, const QString &klx)
{
    Query q(db, QStringLiteral("select * from fyklxb where Klx = :klx"));
    q.bind(QStringLiteral("klx"), klx).exec();
    return q;
}

// Steps an already executed query, so it is called once per askFind(): a second call would move
// past the row. Klx has a unique index, so there is no further match to miss.
std::optional<MemberType> found(Query &asked)
{
    if (!asked.next()) return std::nullopt;
    return read(asked);
}

std::optional<MemberType> find(db::Database &db, const QString &klx)
{
    Query q = askFind(db, klx);
    return found(q);
}

std::optional<QString> save(db::Database &db, MemberType &row)
{
    std::optional<MemberType> stored;
    if (row.iid != 0) {
        Query q(db, QStringLiteral("select * from fyklxb where iid = :iid"));
        q.bind(QStringLiteral("iid"), row.iid).exec();
        if (q.next()) stored = read(q);
    }
    // value_or() copies, so `loaded` keeps its values while the other overload trims and fills
    // `row`. A row whose iid is no longer stored is compared with itself here and refused there,
    // when the lock finds nothing.
    return save(db, stored.value_or(row), row);
}

std::optional<QString> save(db::Database &db, const MemberType &loaded, MemberType &row)
{
    // Trimmed before the checks, so a name of blanks counts as empty and " A " is compared as "A".
    // The caller's row keeps the trimmed text even after a refusal.
    row.Klx = row.Klx.trimmed();
    if (row.Klx.isEmpty()) return QStringLiteral("会员类型不能为空！");
    // The checkout applies the rate to every card of the type.
    if (row.Zk && !TypedNumber::isRate(*row.Zk)) return RateRangeMessage(QStringLiteral("折扣"));
    const bool isNew = row.iid == 0;
    if (isNew) {
        if (!row.Jfl) row.Jfl = 0.0;
        if (!row.Zk) row.Zk = 10.0;
        row.sfczk = true;
    }
    // The iid condition keeps a stored row from counting as its own duplicate. The unique index on
    // Klx still rejects a name stored elsewhere after this count.
    Query dup(db, QStringLiteral("select count(*) from fyklxb where Klx = :klx and iid <> :iid"));
    dup.bind(QStringLiteral("klx"), row.Klx).bind(QStringLiteral("iid"), row.iid).exec();
    if (db::scalarInt(dup) != 0) return QStringLiteral("会员类型相同不能保存！");

    if (isNew) {
        Query q(db, QStringLiteral("insert into fyklxb(Klx, Jfl, Zk, Sfymm, sfczk) values(:klx, :jfl, :zk, :m, :c) "
                                   "returning iid"));
        q.bind(QStringLiteral("klx"), row.Klx);
        bindNumber(q, QStringLiteral("jfl"), row.Jfl);
        bindNumber(q, QStringLiteral("zk"), row.Zk);
        q.bind(QStringLiteral("m"), row.Sfymm).bind(QStringLiteral("c"), row.sfczk).exec();
        // Without the new iid in the caller's row, saving it again would insert a second time.
        if (q.next()) row.iid = q.integer(QStringLiteral("iid"));
    } else {
        db::Transaction t(db);
        const QString gone = QStringLiteral("此会员类型已被其他工作站删除，请刷新后再修改！");
        // Locked by iid and not by name, so the row is found even if another workstation has
        // renamed it.
        Query held(db, t.lockForUpdate(QStringLiteral("select Klx from fyklxb where iid = :iid")));
        held.bind(QStringLiteral("iid"), row.iid).exec();
        if (!held.next()) return gone;
        // If `loaded` has A, the user typed B and the stored name is now C, the cards carry C and
        // an update from A would miss them, so the rename is refused. An edit that leaves the name
        // alone skips this.
        if (row.Klx != loaded.Klx) {
            // Cards, charging and checkout find a type by its name.
            if (loaded.Klx == WalkInMemberType) return QStringLiteral("系统默认固有的数据，不能修改类型名称！");
            // The cards to follow are those of the name stored now.
            if (held.text(QStringLiteral("Klx")) != loaded.Klx)
                return QStringLiteral("此会员类型刚被其他工作站改动过，请重新打开会员类型设置后再修改！");
            Query(db, QStringLiteral("update fkb set klx = :klx where klx = :old"))
                .bind(QStringLiteral("klx"), row.Klx)
                .bind(QStringLiteral("old"), loaded.Klx)
                .exec();
        }
        // With Jfl 1 and Zk 9 loaded, an edit of Jfl to 2 writes Jfl alone, so a Zk of 8 stored
        // elsewhere meanwhile survives.
        db::ChangedColumns changed;
        changed.compare(QStringLiteral("Klx"), loaded.Klx, row.Klx)
            .compare(QStringLiteral("Jfl"), loaded.Jfl, row.Jfl)
            .compare(QStringLiteral("Zk"), loaded.Zk, row.Zk)
            .compare(QStringLiteral("Sfymm"), loaded.Sfymm, row.Sfymm)
            .compare(QStringLiteral("sfczk"), loaded.sfczk, row.sfczk);
        changed.update(db, QStringLiteral("fyklxb"), QStringLiteral("iid"), row.iid);
        // Read back so that the caller's row also shows columns changed elsewhere, such as that Zk
        // of 8.
        Query q(db, QStringLiteral("select * from fyklxb where iid = :iid"));
        q.bind(QStringLiteral("iid"), row.iid).exec();
        if (!q.next()) return gone;
        row = read(q);
        t.commit();
    }
    return std::nullopt;
}

void setFlag(db::Database &db, qint64 iid, const QString &column, bool value)
{
    // The column name is one of two fixed names, never typed text.
    const QString col = column.compare(QLatin1String("Sfymm"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Sfymm")
                                                                                           : QStringLiteral("sfczk");
    // A column name cannot be a bound parameter, so it is put into the text. Any name other than
    // Sfymm selects sfczk.
    Query(db, QStringLiteral("update fyklxb set %1 = :v where iid = :iid").arg(col))
        .bind(QStringLiteral("v"), value)
        .bind(QStringLiteral("iid"), iid)
        .exec();
}

void removeUnnamed(db::Database &db)
{
    Query(db, QStringLiteral("delete from fyklxb where Klx = :klx")).bind(QStringLiteral("klx"), QString()).exec();
}

std::optional<QString> remove(db::Database &db, qint64 iid)
{
    db::Transaction t(db);
    // Held, so that a card issued meanwhile with this type is counted below.
    Query q(db, t.lockForUpdate(QStringLiteral("select Klx from fyklxb where iid = :iid")));
    q.bind(QStringLiteral("iid"), iid).exec();
    // A row already gone counts as deleted, so repeating a delete is no error.
    if (!q.next()) return std::nullopt;
    const QString klx = q.text(QStringLiteral("Klx"));
    if (klx == WalkInMemberType) return QStringLiteral("系统默认固有的数据，不能删除！");
    Query used(db, QStringLiteral("select count(*) from fkb where klx = :klx"));
    used.bind(QStringLiteral("klx"), klx).exec();
    if (db::scalarInt(used) != 0) return QStringLiteral("该会员类型已有会员卡在使用，不能删除！");
    Query(db, QStringLiteral("delete from fyklxb where iid = :iid")).bind(QStringLiteral("iid"), iid).exec();
    t.commit();
    return std::nullopt;
}

void pushDiscountsToCards(db::Database &db)
{
    db::Transaction t(db);
    // The exists condition leaves alone cards whose type is missing or has a null Zk; without it
    // the subquery would set their kzk to null. A type with Zk 9 gives 9 to its cards, replacing
    // whatever they had.
    Query(db, QStringLiteral("update fkb set kzk = (select Zk from fyklxb where fyklxb.Klx = fkb.klx) "
                             "where exists (select 1 from fyklxb where fyklxb.Klx = fkb.klx and Zk is not null)"))
        .exec();
    t.commit();
}

}
