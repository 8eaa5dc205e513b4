/*
 * Gathers occupied tables into one workstation's bill by moving them between shared work tables.
 * listCandidates fills dxjzfjb with tables on offer; choose records a table in zbjzfjb and copies
 * its open lines to ftjzmxlsb, where a room fee may join them; unchoose undoes that, and release
 * does so for a table held by another workstation. The open lines in ftxhmxlsb stay in place
 * throughout, so giving a table back needs no copy in return. Each of these changes is one
 * transaction, and leaving before its commit stores nothing.
 */
#include "frontdesk/FrontCashier.h"

#include "admin/OperatorLog.h"
#include "admin/OperatorRights.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "frontdesk/CheckoutHandOver.h"
#include "frontdesk/FrontDeskSchema.h"
#include "frontdesk/RoomFee.h"
#include "frontdesk/TableBoard.h"

using db::Query;

namespace FrontCashier {

namespace {

// The fjzt value tested twice: when tables are listed, and again in choose, because the status can
// change in between.
const QString Occupied = QStringLiteral("占用");

// The line columns in table order, for whole-row copies.
const QString &lineColumns()
{
    // Built once, on first use. The list includes iid, so a copied line keeps its open line's key,
    // and the same text serves the insert and the select, which keeps the columns matched by
    // position.
    static const QString cols = [] {
        QStringList names;
        for (const db::Column &c : consumptionLineColumns(false)) names << c.name;
        return names.join(u',');
    }();
    return cols;
}

// Expects an executed query that selects iid, fjh and fjmc; no rows give an empty list.
QList<TableRow> tableRows(Query &q)
{
    QList<TableRow> rows;
    while (q.next())
        rows << TableRow{q.integer(QStringLiteral("iid")), q.text(QStringLiteral("fjh")), q.text(QStringLiteral("fjmc"))};
    return rows;
}

// The workstation holding the table for its bill, if any.
std::optional<QString> holder(db::Database &db, const QString &fjh)
{
    // Looks across all workstations, and the unique index on fjh allows one row at most. The
    // answer may be the caller's own workstation, so callers compare it with ws.
    Query q(db, QStringLiteral("select workstation from zbjzfjb where fjh=:fjh"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    if (!q.next()) return std::nullopt;
    return q.text(QStringLiteral("workstation"));
}

QString takenElsewhere(const QString &name)
{
    return QStringLiteral("餐台%1已被其他收银台选择结帐，不能重复选择！").arg(name);
}

void bindDate(Query &q, const QString &name, const QDate &d)
{
    if (d.isValid()) q.bind(name, d);
    else q.bindNull(name);
}

void bindTime(Query &q, const QString &name, const QDateTime &t)
{
    if (t.isValid()) q.bind(name, t);
    else q.bindNull(name);
}

// The room-fee line of a table that charges by the hour, when it has none yet.
void addRoomFee(db::Database &db, const QString &ws, const ::TableRow &table, const Moment &at)
{
    // Without an opening time there is no span to charge for.
    if (!table.sfjf || !table.djsj.isValid()) return;
    // Counts by item name among the copied lines, so a fee line that came over with the open lines
    // also prevents a second one.
    Query has(db, QStringLiteral("select count(*) as n from ftjzmxlsb where workstation=:ws and fjh=:fjh and xmmc=:xmmc"));
    has.bind(QStringLiteral("ws"), ws).bind(QStringLiteral("fjh"), table.fjh).bind(QStringLiteral("xmmc"), roomFeeItem()).exec();
    if (db::scalarInt(has) > 0) return;
    const RoomFee::Charge fee = RoomFee::charge(table.djsj, at.now, table.bxfy, at.fullHourMinutes);
    if (fee.fee <= Money()) return;

    // The line is written as an open line first so that it takes a key from
    // the open lines' own sequence: no line copied here, now or later, can
    // have the same key. It is removed from the open lines at once.
    Query add(db, QStringLiteral(
                      "insert into ftxhmxlsb(fjh,fjmc,zdlsh,reallsh,sgdh,rs,djsj,djrq,czy,jzr,xmmc,xmmcbz,xl,pyjsm,dl,dw,"
                      "sl,yfhdj,xsje,zkhje,zkd,zkdj,fwy,dyf,kwsm,khkh,jzfs,tdyy,bz,jzsj,xhsj)"
                      " values(:fjh,:fjmc,:zdlsh,:zdlsh,:sgdh,:rs,:djsj,:djrq,:czy,:czy,:xmmc,:xmmc,:xmmc,'bxfy',:dl,:dw,"
                      ":sl,:yfhdj,:xsje,:xsje,10,0,:fwy,:dyf,'','','','','',:jzsj,:xhsj) returning iid"));
    // Some values fill several columns: :zdlsh also goes to reallsh, :xsje to zkhje, :czy to jzr,
    // and :xmmc to xmmcbz and xl. The quantity sl holds hours, while xhsj keeps the minutes as
    // text.
    add.bind(QStringLiteral("fjh"), table.fjh)
        .bind(QStringLiteral("fjmc"), table.fjmc)
        .bind(QStringLiteral("zdlsh"), table.zdlsh)
        .bind(QStringLiteral("sgdh"), table.sgdh)
        .bind(QStringLiteral("rs"), table.xhrs)
        .bind(QStringLiteral("czy"), at.operatorName)
        .bind(QStringLiteral("xmmc"), roomFeeItem())
        .bind(QStringLiteral("dl"), QStringLiteral("其它"))
        .bind(QStringLiteral("dw"), QStringLiteral("小时"))
        .bind(QStringLiteral("sl"), fee.hours)
        .bind(QStringLiteral("yfhdj"), table.bxfy)
        .bind(QStringLiteral("xsje"), fee.fee)
        .bind(QStringLiteral("fwy"), table.fwy)
        .bind(QStringLiteral("dyf"), QStringLiteral("否"))
        .bind(QStringLiteral("jzsj"), at.now)
        .bind(QStringLiteral("xhsj"), QString::number(fee.minutes));
    // These two are bound apart from the chain because an invalid date has to be stored as null;
    // rq may be missing even though djsj was checked above.
    bindTime(add, QStringLiteral("djsj"), table.djsj);
    bindDate(add, QStringLiteral("djrq"), table.rq);
    add.exec();
    // Throwing here makes choose roll back as a whole, so a table is not taken into the bill
    // without its fee.
    if (!add.next()) throw db::DbError(QStringLiteral("包厢费用没有写入"));
    const qint64 iid = add.integer(QStringLiteral("iid"));
    // One arg() call replaces both %1 marks, the insert's column list and the select's.
    Query(db, QStringLiteral("insert into ftjzmxlsb(%1,workstation) select %1,:ws from ftxhmxlsb where iid=:iid")
                  .arg(lineColumns()))
        .bind(QStringLiteral("ws"), ws)
        .bind(QStringLiteral("iid"), iid)
        .exec();
    // A fee left among the open lines would be copied by the next choose and found by the count
    // above. A table given back after two hours and chosen again after three would then still be
    // charged for two.
    Query(db, QStringLiteral("delete from ftxhmxlsb where iid=:iid")).bind(QStringLiteral("iid"), iid).exec();
}

// The key breaks ties within a table, so the order is the same on each read. renumber and lines
// share this clause, which makes xh run upwards on a screen sorted by table.
QString byTable(db::Database &db)
{
    return QStringLiteral(" order by ") + db.dialect().orderByText(QStringLiteral("fjh")) + QStringLiteral(", iid");
}

// Lines numbered 1, 2, 3 … by table, then key.
void renumber(db::Database &db, const QString &ws)
{
    // The whole bill is numbered, since a new table may sort between two others. With A on 1 and 2
    // and C on 3, adding B with one line gives B number 3 and moves C to 4.
    Query q(db, QStringLiteral("select iid,xh from ftjzmxlsb where workstation=:ws") + byTable(db));
    q.bind(QStringLiteral("ws"), ws).exec();
    // Only lines whose number is missing or differs are collected, and they are updated after the
    // reading loop has ended.
    QList<QPair<qint64, qint64>> wrong;
    qint64 xh = 0;
    while (q.next()) {
        ++xh;
        if (q.isNull(QStringLiteral("xh")) || q.integer(QStringLiteral("xh")) != xh)
            wrong << qMakePair(q.integer(QStringLiteral("iid")), xh);
    }
    for (const auto &[iid, n] : wrong)
        Query(db, QStringLiteral("update ftjzmxlsb set xh=:xh where iid=:iid and workstation=:ws"))
            .bind(QStringLiteral("xh"), n)
            .bind(QStringLiteral("iid"), iid)
            .bind(QStringLiteral("ws"), ws)
            .exec();
}

}

const QString &roomFeeItem()
{
    static const QString name = QStringLiteral("包厢费用");
    return name;
}

void listCandidates(db::Database &db, const QString &ws)
{
    // Old list and new list change together, so a failed refill keeps the old one. The "not in"
    // below relies on zbjzfjb.fjh being a required column: a single null there would exclude every
    // table. Tables this workstation has already chosen are left out too. The result is a
    // snapshot, which is why choose checks everything again.
    db::Transaction t(db);
    Query(db, QStringLiteral("delete from dxjzfjb where workstation=:ws")).bind(QStringLiteral("ws"), ws).exec();
    // A number that stands on two rows of the setup is listed once.
    Query(db, QStringLiteral("insert into dxjzfjb(fjh,fjmc,workstation) select fjh,fjmc,:ws from ftb"
                             " where fjzt=:fjzt and fjh not in (select fjh from zbjzfjb)"
                             " and iid=(select min(f.iid) from ftb f where f.fjh=ftb.fjh and f.fjzt=:fjzt)"
                             " order by iid"))
        .bind(QStringLiteral("ws"), ws)
        .bind(QStringLiteral("fjzt"), Occupied)
        .exec();
    t.commit();
}

QList<TableRow> candidates(db::Database &db, const QString &ws)
{
    // Key order is the order of insertion, so a table given back by unchoose appears at the end
    // until the list is rebuilt.
    Query q(db, QStringLiteral("select iid,fjh,fjmc from dxjzfjb where workstation=:ws order by iid"));
    q.bind(QStringLiteral("ws"), ws).exec();
    return tableRows(q);
}

std::optional<TableRow> candidate(db::Database &db, const QString &ws, const QString &fjh)
{
    // The number is trimmed before the search. The index on these columns is not unique, so the
    // lowest key decides if a table is listed twice.
    Query q(db, QStringLiteral("select iid,fjh,fjmc from dxjzfjb where workstation=:ws and fjh=:fjh order by iid"));
    q.bind(QStringLiteral("ws"), ws).bind(QStringLiteral("fjh"), fjh.trimmed()).exec();
    const QList<TableRow> rows = tableRows(q);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QList<TableRow> chosen(db::Database &db, const QString &ws)
{
    // Key order is the order of choosing. When the first table is given back, the next one chosen
    // takes its place at the head of the bill.
    Query q(db, QStringLiteral("select iid,fjh,fjmc from zbjzfjb where workstation=:ws order by iid"));
    q.bind(QStringLiteral("ws"), ws).exec();
    return tableRows(q);
}

QList<WorkLine> lines(db::Database &db, const QString &ws, LineOrder order)
{
    // ByKey follows the keys from the open lines' sequence, so lines of different tables can
    // alternate; ByTable keeps each table together in the order of xh.
    Query q(db, QStringLiteral("select iid,xh,fjh,xmmc,xmmcbz,czy,xhsj,sl,yfhdj,xsje,djsj from ftjzmxlsb"
                               " where workstation=:ws")
                    + (order == LineOrder::ByTable ? byTable(db) : QStringLiteral(" order by iid")));
    q.bind(QStringLiteral("ws"), ws).exec();
    QList<WorkLine> out;
    while (q.next()) {
        WorkLine l;
        l.iid = q.integer(QStringLiteral("iid"));
        l.xh = q.integer(QStringLiteral("xh"));
        l.fjh = q.text(QStringLiteral("fjh"));
        l.xmmc = q.text(QStringLiteral("xmmc"));
        l.xmmcbz = q.text(QStringLiteral("xmmcbz"));
        l.czy = q.text(QStringLiteral("czy"));
        l.xhsj = q.text(QStringLiteral("xhsj"));
        l.sl = q.real(QStringLiteral("sl"));
        l.yfhdj = q.money(QStringLiteral("yfhdj"));
        l.xsje = q.money(QStringLiteral("xsje"));
        l.djsj = q.dateTime(QStringLiteral("djsj"));
        out << l;
    }
    return out;
}

Money total(db::Database &db, const QString &ws)
{
    // Returns carry negative amounts and gifts zero, so a plain sum nets them: 30.00 with a return
    // of -10.00 gives 20.00. A room fee is included like any other line.
    Query q(db, QStringLiteral("select sum(xsje) as s from ftjzmxlsb where workstation=:ws"));
    q.bind(QStringLiteral("ws"), ws).exec();
    return db::scalarMoney(q);
}

Refusal choose(db::Database &db, const QString &ws, const QString &fjh, const Moment &at)
{
    try {
        db::Transaction t(db);
        // The row stays locked until the commit, so order entry, which locks the same row, cannot
        // add a line while the lines are being copied.
        const auto table = TableBoard::lockTable(db, t, fjh);
        if (!table) return QStringLiteral("没有找到餐台%1！").arg(fjh);
        if (table->fjzt != Occupied)
            return QStringLiteral("餐台%1现在是%2状态，不能结帐！").arg(table->fjmc, table->fjzt);
        // This catches a table that is already held and tells the cashier's own choice from
        // another's; the unique index covers two cashiers who both pass this check.
        if (const auto h = holder(db, fjh))
            return *h == ws ? QStringLiteral("餐台%1已经选择了！").arg(table->fjmc) : takenElsewhere(table->fjmc);

        // The unique table number of the chosen rows settles a race with
        // another cashier: the later insert fails.
        Query(db, QStringLiteral("insert into zbjzfjb(fjh,fjmc,workstation) values(:fjh,:fjmc,:ws)"))
            .bind(QStringLiteral("fjh"), table->fjh)
            .bind(QStringLiteral("fjmc"), table->fjmc)
            .bind(QStringLiteral("ws"), ws)
            .exec();
        Query(db, QStringLiteral("insert into ftjzmxlsb(%1,workstation) select %1,:ws from ftxhmxlsb where fjh=:fjh"
                                 " order by iid")
                      .arg(lineColumns()))
            .bind(QStringLiteral("ws"), ws)
            .bind(QStringLiteral("fjh"), table->fjh)
            .exec();
        // Runs after the copy, so that it sees a fee line already there, and before renumber, so
        // that the new line gets a number.
        addRoomFee(db, ws, *table, at);
        renumber(db, ws);
        // Only this workstation's offer is shortened. Other lists may still show the table until
        // they are rebuilt, and choosing it there is refused by the check above.
        Query(db, QStringLiteral("delete from dxjzfjb where workstation=:ws and fjh=:fjh"))
            .bind(QStringLiteral("ws"), ws)
            .bind(QStringLiteral("fjh"), table->fjh)
            .exec();
        t.commit();
        return std::nullopt;
    } catch (const db::DbError &) {
        // Rolled back by now; a cashier that got there first is a refusal.
        // When even that look fails, the first error says why.
        std::optional<QString> h;
        // The inner handler has ended by the time the bare throw below runs, so that throw passes
        // on the original error and not the one from this lookup.
        try {
            h = holder(db, fjh);
        } catch (const db::DbError &) {
        }
        // The text carries the number, because the row with the table's name went out of scope
        // with the try block.
        if (h && *h != ws) return takenElsewhere(fjh);
        throw;
    }
}

Refusal unchoose(db::Database &db, const QString &ws, const QString &fjh)
{
    db::Transaction t(db);
    // The search is limited to ws, so a table released meanwhile is refused with nothing changed.
    // The name is read here because this row is deleted further down.
    Query row(db, t.lockForUpdate(QStringLiteral("select fjh,fjmc from zbjzfjb where workstation=:ws and fjh=:fjh")));
    row.bind(QStringLiteral("ws"), ws).bind(QStringLiteral("fjh"), fjh).exec();
    if (!row.next()) return QStringLiteral("餐台%1不在本收银台的准备结帐餐台中！").arg(fjh);
    const QString fjmc = row.text(QStringLiteral("fjmc"));
    // The room fee goes with these copies and is worked out afresh if the table is chosen again.
    // Lines of the remaining tables keep their numbers until the next choose.
    Query(db, QStringLiteral("delete from ftjzmxlsb where workstation=:ws and fjh=:fjh"))
        .bind(QStringLiteral("ws"), ws)
        .bind(QStringLiteral("fjh"), fjh)
        .exec();
    Query(db, QStringLiteral("insert into dxjzfjb(fjh,fjmc,workstation) values(:fjh,:fjmc,:ws)"))
        .bind(QStringLiteral("fjh"), fjh)
        .bind(QStringLiteral("fjmc"), fjmc)
        .bind(QStringLiteral("ws"), ws)
        .exec();
    Query(db, QStringLiteral("delete from zbjzfjb where workstation=:ws and fjh=:fjh"))
        .bind(QStringLiteral("ws"), ws)
        .bind(QStringLiteral("fjh"), fjh)
        .exec();
    // Counted after the delete and in the same transaction, so zero means that this was the bill's
    // last table.
    Query left(db, QStringLiteral("select count(*) as n from zbjzfjb where workstation=:ws"));
    left.bind(QStringLiteral("ws"), ws).exec();
    const bool billGone = db::scalarInt(left) == 0;
    // The hand-over is given no database and takes no part in the transaction, so it is cleared
    // only once the table has really been given back.
    t.commit();
    // A package applied on a table stays with that table until its bill is
    // settled; only one that names no table goes with the bill.
    if (billGone && PackageHandOver::current().fjh.isEmpty()) PackageHandOver::clear();
    return std::nullopt;
}

QList<TableRow> releasedElsewhere(db::Database &db, const QString &ws, const QList<TableRow> &shown)
{
    QStringList held;
    // Compared by table number and not by iid, since a table given back and chosen again stands on
    // a new row. Tables held but not shown are not reported.
    for (const TableRow &t : chosen(db, ws)) held << t.fjh;
    QList<TableRow> released;
    for (const TableRow &t : shown)
        if (!held.contains(t.fjh)) released << t;
    return released;
}

QString releasedMessage(const QList<TableRow> &released)
{
    QStringList names;
    for (const TableRow &t : released) names << t.fjmc;
    return QStringLiteral("餐台%1已被其他收银台释放，列表已重新读取，请核对后再结帐！").arg(names.join(u'、'));
}

std::optional<TableRow> chosenElsewhere(db::Database &db, const QString &ws, const QString &fjh)
{
    // An empty result means that the table is either free or held by ws itself.
    Query q(db, QStringLiteral("select iid,fjh,fjmc from zbjzfjb where fjh=:fjh and workstation<>:ws order by iid"));
    q.bind(QStringLiteral("fjh"), fjh.trimmed()).bind(QStringLiteral("ws"), ws).exec();
    const QList<TableRow> rows = tableRows(q);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QString releaseQuestion(const QString &fjmc)
{
    return QStringLiteral("餐台%1已被其他收银台选择结帐。\n如果那台收银电脑已不再使用（换了电脑或丢失了本机数据），"
                          "可以释放此餐台，由本收银台结帐。\n您确定要释放餐台%1吗？")
        .arg(fjmc);
}

Refusal release(db::Database &db, const QString &ws, const QString &fjh, const Releaser &who)
{
    // Tested by operator code before any row is locked; the operator's name serves only for the
    // log entry.
    if (!OperatorRights::holds(db, who.operatorCode, FrontDeskRight))
        return QStringLiteral("您没有前台收银的权限，不能释放餐台！");
    db::Transaction t(db);
    // The table's row first, as choosing and order entry lock it.
    const auto table = TableBoard::lockTable(db, t, fjh);
    if (!table) return QStringLiteral("没有找到餐台%1！").arg(fjh);
    // Locked so that the holder read here is still the holder when its rows are deleted; unchoose
    // locks the same row.
    Query row(db, t.lockForUpdate(QStringLiteral("select workstation from zbjzfjb where fjh=:fjh")));
    row.bind(QStringLiteral("fjh"), table->fjh).exec();
    if (!row.next()) return QStringLiteral("餐台%1没有被其他收银台选择结帐！").arg(table->fjmc);
    const QString holderWs = row.text(QStringLiteral("workstation"));
    row.raw().finish();
    // A table of one's own goes back through unchoose, which also returns it to the offer and
    // looks after the package hand-over.
    if (holderWs == ws) return QStringLiteral("餐台%1是本收银台选择的，双击准备结帐餐台即可退回！").arg(table->fjmc);
    // Both deletes use the holder's workstation, not the caller's. No offer row is written, so the
    // table shows up again with the next listCandidates.
    for (const char *sql : {"delete from ftjzmxlsb where workstation=:ws and fjh=:fjh",
                            "delete from zbjzfjb where workstation=:ws and fjh=:fjh"})
        Query(db, QString::fromLatin1(sql))
            .bind(QStringLiteral("ws"), holderWs)
            .bind(QStringLiteral("fjh"), table->fjh)
            .exec();
    // Written before the commit, so the log entry and the release are stored together.
    OperatorLog::write(db, who.operatorName,
                       QStringLiteral("释放餐台：%1（%2），原收银台%3").arg(table->fjmc, table->fjh, holderWs), who.now);
    t.commit();
    return std::nullopt;
}

}
