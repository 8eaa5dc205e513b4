/*
 * Maintains the dining tables in ftb: listing, adding, editing, deleting and generating a run of
 * them. list and find turn records into rows through read, while save and generate store new rows
 * through insert, which shares its field names with bindRow. Edits go through save, which applies
 * the row rule, writes only changed columns and reads the result back. An iid of 0 marks a row not
 * yet stored and decides between inserting and updating. xh is the display number, separate from
 * iid, and remove closes the gaps in it.
 */
#include "frontdesk/TableSetup.h"

#include "core/CommonRoutines.h"
#include "core/RowRules.h"
#include "core/db/ChangedColumns.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <stdexcept>

using db::Query;

namespace TableSetup {

namespace {

const QString Free = QStringLiteral("空闲");
const QString GoneMessage = QStringLiteral("此餐台已被其他工作站删除，请刷新后再修改！");

DiningTableRow read(Query &q)
{
    DiningTableRow r;
    r.iid = q.integer(QStringLiteral("iid"));
    r.xh = q.integer(QStringLiteral("xh"));
    r.fjh = q.text(QStringLiteral("fjh"));
    r.fjmc = q.text(QStringLiteral("fjmc"));
    r.fjzt = q.text(QStringLiteral("fjzt"));
    r.ftlx = q.text(QStringLiteral("ftlx"));
    // edrs stays unset when the column is null, so an unknown value is not mistaken for zero;
    // bindRow writes it back as null.
    if (!q.isNull(QStringLiteral("edrs"))) r.edrs = int(q.integer(QStringLiteral("edrs")));
    r.sfjf = q.boolean(QStringLiteral("sfjf"));
    r.xybxs = int(q.integer(QStringLiteral("xybxs")));
    r.dybxs = int(q.integer(QStringLiteral("dybxs")));
    r.bxfy = q.money(QStringLiteral("bxfy"));
    return r;
}

// The names bound here must match the placeholders of the insert statement, so a new column has to
// be added in both places as well as in read and the two select lists.
void bindRow(Query &q, const DiningTableRow &r)
{
    q.bind(QStringLiteral("xh"), r.xh)
        .bind(QStringLiteral("fjh"), r.fjh)
        .bind(QStringLiteral("fjmc"), r.fjmc)
        .bind(QStringLiteral("fjzt"), r.fjzt)
        .bind(QStringLiteral("ftlx"), r.ftlx)
        .bind(QStringLiteral("sfjf"), r.sfjf)
        .bind(QStringLiteral("xybxs"), r.xybxs)
        .bind(QStringLiteral("dybxs"), r.dybxs)
        .bind(QStringLiteral("bxfy"), r.bxfy);
    if (r.edrs) q.bind(QStringLiteral("edrs"), *r.edrs);
    else q.bindNull(QStringLiteral("edrs"));
}

void insert(db::Database &db, DiningTableRow &r)
{
    Query q(db, QStringLiteral("insert into ftb(xh,fjh,fjmc,fjzt,ftlx,edrs,sfjf,xybxs,dybxs,bxfy)"
                               " values(:xh,:fjh,:fjmc,:fjzt,:ftlx,:edrs,:sfjf,:xybxs,:dybxs,:bxfy) returning iid"));
    bindRow(q, r);
    q.exec();
    // The generated key goes back into the caller's row, so saving that row again updates it
    // instead of inserting a second one.
    if (q.next()) r.iid = q.integer(QStringLiteral("iid"));
}

// The typed number as an integer; anything else ends the run before a row
// is written.
int number(const QString &typed)
{
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' 不是有效的整数").arg(typed).toStdString());
    return n;
}

}

QStringList tableTypes(db::Database &db)
{
    QStringList types;
    Query q(db, QStringLiteral("select ftlx from ftlxb order by iid"));
    q.exec();
    while (q.next()) types << q.text(QStringLiteral("ftlx"));
    return types;
}

QList<DiningTableRow> list(db::Database &db)
{
    QList<DiningTableRow> rows;
    Query q(db, QStringLiteral("select iid,xh,fjh,fjmc,fjzt,ftlx,edrs,sfjf,xybxs,dybxs,bxfy from ftb order by iid"));
    q.exec();
    while (q.next()) rows << read(q);
    return rows;
}

DiningTableRow newRow(const QString &type)
{
    DiningTableRow r;
    r.fjzt = Free;
    r.ftlx = type;
    r.bxfy = Money::parse(QStringLiteral("20")).value();
    return r;
}

std::optional<DiningTableRow> find(db::Database &db, qint64 iid)
{
    Query q(db, QStringLiteral("select iid,xh,fjh,fjmc,fjzt,ftlx,edrs,sfjf,xybxs,dybxs,bxfy from ftb where iid=:iid"));
    q.bind(QStringLiteral("iid"), iid).exec();
    if (!q.next()) return std::nullopt;
    return read(q);
}

// A new row is compared with itself, which does no harm because the insert path ignores loaded. If
// a stored row has vanished, loaded also equals row, no column differs, and the read-back in the
// other overload answers with GoneMessage.
Refusal save(db::Database &db, DiningTableRow &row)
{
    const std::optional<DiningTableRow> stored = row.iid == 0 ? std::nullopt : find(db, row.iid);
    return save(db, stored.value_or(row), row);
}

Refusal save(db::Database &db, const DiningTableRow &loaded, DiningTableRow &row)
{
    // The rule works on its own copy of five fields. It is passed to beforePost, and edrs and xh
    // are copied back afterwards, so this must happen before the insert or the comparison for
    // those values to be stored.
    RowRules::DiningTable rule{row.fjh, row.fjmc, row.fjzt, row.edrs, row.xh};
    const bool isNew = row.iid == 0;
    db::Transaction t(db);
    if (const auto refusal = RowRules::beforePost(db, rule, isNew ? RowRules::Post::Insert : RowRules::Post::Edit))
        return refusal->message;
    row.edrs = rule.edrs;
    row.xh = rule.xh;
    if (isNew) {
        insert(db, row);
        t.commit();
        return std::nullopt;
    }
    // Only what the user changed: a status the screen merely loaded never
    // overwrites one the board or the cashier set meanwhile.
    db::ChangedColumns changed;
    // If the user only changed edrs from 8 to 10, just that column is written, and a fjmc changed
    // at another workstation in the meantime survives.
    changed.compare(QStringLiteral("fjh"), loaded.fjh, row.fjh)
        .compare(QStringLiteral("fjmc"), loaded.fjmc, row.fjmc)
        .compare(QStringLiteral("fjzt"), loaded.fjzt, row.fjzt)
        .compare(QStringLiteral("ftlx"), loaded.ftlx, row.ftlx)
        .compare(QStringLiteral("edrs"), loaded.edrs, row.edrs)
        .compare(QStringLiteral("sfjf"), loaded.sfjf, row.sfjf)
        .compare(QStringLiteral("xybxs"), loaded.xybxs, row.xybxs)
        .compare(QStringLiteral("dybxs"), loaded.dybxs, row.dybxs)
        .compare(QStringLiteral("bxfy"), loaded.bxfy, row.bxfy);
    changed.update(db, QStringLiteral("ftb"), QStringLiteral("iid"), row.iid);
    // Reading back does two jobs: it shows whether the row still exists, and it brings in columns
    // that others changed since it was loaded. When the row is gone, the function returns without
    // committing.
    const auto stored = find(db, row.iid);
    if (!stored) return GoneMessage;
    row = *stored;
    t.commit();
    return std::nullopt;
}

// Writes this one column directly, without the row rule or a comparison with loaded values.
void setRoomFee(db::Database &db, qint64 iid, bool sfjf)
{
    Query(db, QStringLiteral("update ftb set sfjf=:f where iid=:iid"))
        .bind(QStringLiteral("f"), sfjf)
        .bind(QStringLiteral("iid"), iid)
        .exec();
}

// Deletion and renumbering share one transaction, so no other workstation sees a gap in between.
// The remaining keys are collected first and updated afterwards: if 5 is deleted from iids 3, 5, 7
// and 9, the rest get xh 1, 2 and 3.
void remove(db::Database &db, qint64 iid)
{
    db::Transaction t(db);
    Query(db, QStringLiteral("delete from ftb where iid=:iid")).bind(QStringLiteral("iid"), iid).exec();
    QList<qint64> ids;
    Query q(db, QStringLiteral("select iid from ftb order by iid"));
    q.exec();
    while (q.next()) ids << q.integer(QStringLiteral("iid"));
    qint64 xh = 0;
    for (qint64 id : ids)
        Query(db, QStringLiteral("update ftb set xh=:xh where iid=:iid"))
            .bind(QStringLiteral("xh"), ++xh)
            .bind(QStringLiteral("iid"), id)
            .exec();
    t.commit();
}

void clear(db::Database &db)
{
    Query(db, QStringLiteral("delete from ftb")).exec();
}

Refusal generate(db::Database &db, const QString &from, const QString &to, const QString &type,
                 const QString &letter)
{
    // Without any table types the user could not complete the form, so this message points to
    // where they are entered. If types exist but none was picked, the next check answers instead.
    if (type.isEmpty() && tableTypes(db).isEmpty()) return FillFirstMessage(QStringLiteral("其它参数设置"), QStringLiteral("餐台类型"));
    if (from.trimmed().isEmpty() || to.trimmed().isEmpty() || type.isEmpty())
        return QStringLiteral("请填写完整的信息！");
    // Both numbers are converted before the loop, so a typing error throws while nothing has been
    // written.
    const int first = number(from), last = number(to);
    if (last < first) return QStringLiteral("开始房台号不能大于结束房台号！");
    const QString typedFrom = from.trimmed();
    // The limit counts typed characters, not the value: "00012" is refused together with a letter
    // although it means 12. Without a letter the length does not matter.
    if (!letter.isEmpty() && (typedFrom.size() > 4 || to.trimmed().size() > 4))
        return QStringLiteral("当餐台号有字母标识时,餐台号数字最长为4位");

    for (int n = first; n <= last; ++n) {
        // With a letter, numbers are padded to the width of the typed start: A with 01 to 12 gives
        // A01 to A12. Longer numbers are not cut, so 8 to 10 gives A8, A9 and A10. Without a
        // letter, leading zeros are lost and 01 becomes 1.
        const QString fjh = letter.isEmpty() ? QString::number(n)
                                             : letter + QString::number(n).rightJustified(typedFrom.size(), u'0');
        Query exists(db, QStringLiteral("select count(*) as expr1001 from ftb where fjh=:fjh"));
        exists.bind(QStringLiteral("fjh"), fjh).exec();
        // Running 1 to 10 when 1 to 5 exist therefore adds only 6 to 10 and leaves the existing
        // rows as they are.
        if (db::scalarInt(exists) != 0) continue;
        // Read again for each row, so it includes the row just inserted, and skipped numbers use
        // up no xh: after a highest xh of 12 the next new table gets 13.
        Query max(db, QStringLiteral("select max(xh) as expr1001 from ftb"));
        max.exec();
        DiningTableRow r = newRow(type);
        r.fjh = fjh;
        r.fjmc = fjh + u' ' + type;
        r.edrs = 8;
        // Replaces the 20 that newRow sets for a row added by hand; generated tables start with 6.
        r.bxfy = Money::parse(QStringLiteral("6")).value();
        r.xh = db::scalarInt(max) + 1;
        insert(db, r);
    }
    return std::nullopt;
}

}
