/*
 * Maps rows of ftxhmxlsb to ConsumptionLine values and back. Every read of whole lines selects the
 * same column list and goes through ConsumptionLine::read(), while append() has its own, shorter
 * list for the insert. The display number xh runs per table: append() continues it and renumber()
 * closes its gaps. Neither opens a transaction, so a caller that needs several of these steps to
 * hold together must open one around them.
 */
#include "frontdesk/ConsumptionLine.h"

#include "core/db/Database.h"
#include "core/db/Query.h"

using db::Query;

namespace {

// read() fetches each of these by name. tdiid is not among them, so returnOf keeps its default in
// a line that was read.
const QString kColumns = QStringLiteral(
    "iid,xh,Fjh,Fjmc,Zdlsh,Sgdh,Rs,Djsj,Djrq,Czy,Xmmc,Pyjsm,Sl,Yfhdj,Xsje,Zkd,Zkhje,Fwy,Dyf,Kwsm,Khkh,Jzfs,Jzsj,dw,"
    "tdyy,xmmcbz,zkdj,dl,xl,jzr,reallsh,bz,xhsj,hbbz");

// A null time becomes an invalid QDateTime, which callers can test with isValid().
QDateTime stamp(const Query &q, const char *column)
{
    const QString c = QString::fromLatin1(column);
    return q.isNull(c) ? QDateTime() : q.dateTime(c);
}

}

// The query must stand on a row and must have selected kColumns.
ConsumptionLine ConsumptionLine::read(Query &q)
{
    ConsumptionLine l;
    l.iid = q.integer(QStringLiteral("iid"));
    l.xh = q.integer(QStringLiteral("xh"));
    l.Fjh = q.text(QStringLiteral("Fjh"));
    l.Fjmc = q.text(QStringLiteral("Fjmc"));
    l.Zdlsh = q.text(QStringLiteral("Zdlsh"));
    l.Sgdh = q.text(QStringLiteral("Sgdh"));
    l.Rs = q.integer(QStringLiteral("Rs"));
    l.Djsj = stamp(q, "Djsj");
    if (!q.isNull(QStringLiteral("Djrq"))) l.Djrq = q.date(QStringLiteral("Djrq"));
    l.Czy = q.text(QStringLiteral("Czy"));
    l.Xmmc = q.text(QStringLiteral("Xmmc"));
    l.Pyjsm = q.text(QStringLiteral("Pyjsm"));
    l.Sl = q.real(QStringLiteral("Sl"));
    l.Yfhdj = q.money(QStringLiteral("Yfhdj"));
    l.Xsje = q.money(QStringLiteral("Xsje"));
    l.Zkd = q.real(QStringLiteral("Zkd"));
    l.Zkhje = q.money(QStringLiteral("Zkhje"));
    l.Fwy = q.text(QStringLiteral("Fwy"));
    l.Dyf = q.text(QStringLiteral("Dyf"));
    l.Kwsm = q.text(QStringLiteral("Kwsm"));
    l.Khkh = q.text(QStringLiteral("Khkh"));
    l.Jzfs = q.text(QStringLiteral("Jzfs"));
    l.Jzsj = stamp(q, "Jzsj");
    l.dw = q.text(QStringLiteral("dw"));
    l.tdyy = q.text(QStringLiteral("tdyy"));
    l.xmmcbz = q.text(QStringLiteral("xmmcbz"));
    // Left empty for null, so that a line without a zkdj stays distinct from one whose zkdj is 0;
    // append() writes it back the same way.
    if (!q.isNull(QStringLiteral("zkdj"))) l.zkdj = q.money(QStringLiteral("zkdj"));
    l.dl = q.text(QStringLiteral("dl"));
    l.xl = q.text(QStringLiteral("xl"));
    l.jzr = q.text(QStringLiteral("jzr"));
    l.reallsh = q.text(QStringLiteral("reallsh"));
    l.bz = q.text(QStringLiteral("bz"));
    l.xhsj = q.text(QStringLiteral("xhsj"));
    l.hbbz = q.text(QStringLiteral("hbbz"));
    return l;
}

namespace OpenLines {

// Lines come in iid order, the same order that renumber() counts in.
QList<ConsumptionLine> ofTable(db::Database &db, const QString &fjh)
{
    QList<ConsumptionLine> out;
    Query q(db, QStringLiteral("select ") + kColumns + QStringLiteral(" from ftxhmxlsb where fjh=:fjh order by iid"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    while (q.next()) out << ConsumptionLine::read(q);
    return out;
}

std::optional<ConsumptionLine> byIid(db::Database &db, qint64 iid)
{
    Query q(db, QStringLiteral("select ") + kColumns + QStringLiteral(" from ftxhmxlsb where iid=:iid"));
    q.bind(QStringLiteral("iid"), iid).exec();
    if (!q.next()) return std::nullopt;
    return ConsumptionLine::read(q);
}

// Takes the line by value: the xh given here is stored but does not reach the caller's copy, and
// any xh or iid the caller set is ignored. Returns the new iid, or 0 when the insert gives no row
// back.
qint64 append(db::Database &db, ConsumptionLine l)
{
    Query max(db, QStringLiteral("select max(xh) as expr1001 from ftxhmxlsb where fjh=:fjh"));
    max.bind(QStringLiteral("fjh"), l.Fjh).exec();
    // One above the highest number on that table, so a table whose last line is 4 gets 5, even if
    // lines before it were deleted.
    l.xh = db::scalarInt(max) + 1;
    // Khkh, Jzfs, Jzsj, jzr, xhsj and hbbz are read but not written here, so values set in them on
    // `l` are not stored.
    Query q(db, QStringLiteral(
                    "insert into ftxhmxlsb(xh,Fjh,Fjmc,Zdlsh,Sgdh,Rs,Djsj,Djrq,Czy,Xmmc,Pyjsm,Sl,Yfhdj,Xsje,Zkd,Zkhje,"
                    "Fwy,Dyf,Kwsm,dw,tdyy,xmmcbz,zkdj,dl,xl,reallsh,bz,tdiid)"
                    " values(:xh,:Fjh,:Fjmc,:Zdlsh,:Sgdh,:Rs,:Djsj,:Djrq,:Czy,:Xmmc,:Pyjsm,:Sl,:Yfhdj,:Xsje,:Zkd,:Zkhje,"
                    ":Fwy,:Dyf,:Kwsm,:dw,:tdyy,:xmmcbz,:zkdj,:dl,:xl,:reallsh,:bz,:tdiid) returning iid"));
    q.bind(QStringLiteral("xh"), l.xh)
        .bind(QStringLiteral("Fjh"), l.Fjh)
        .bind(QStringLiteral("Fjmc"), l.Fjmc)
        .bind(QStringLiteral("Zdlsh"), l.Zdlsh)
        .bind(QStringLiteral("Sgdh"), l.Sgdh)
        .bind(QStringLiteral("Rs"), l.Rs)
        .bind(QStringLiteral("Djsj"), l.Djsj)
        .bind(QStringLiteral("Djrq"), l.Djrq)
        .bind(QStringLiteral("Czy"), l.Czy)
        .bind(QStringLiteral("Xmmc"), l.Xmmc)
        .bind(QStringLiteral("Pyjsm"), l.Pyjsm)
        .bind(QStringLiteral("Sl"), l.Sl)
        .bind(QStringLiteral("Yfhdj"), l.Yfhdj)
        .bind(QStringLiteral("Xsje"), l.Xsje)
        .bind(QStringLiteral("Zkd"), l.Zkd)
        .bind(QStringLiteral("Zkhje"), l.Zkhje)
        .bind(QStringLiteral("Fwy"), l.Fwy)
        .bind(QStringLiteral("Dyf"), l.Dyf)
        .bind(QStringLiteral("Kwsm"), l.Kwsm)
        .bind(QStringLiteral("dw"), l.dw)
        .bind(QStringLiteral("tdyy"), l.tdyy)
        .bind(QStringLiteral("xmmcbz"), l.xmmcbz)
        .bind(QStringLiteral("dl"), l.dl)
        .bind(QStringLiteral("xl"), l.xl)
        .bind(QStringLiteral("reallsh"), l.reallsh)
        .bind(QStringLiteral("bz"), l.bz);
    if (l.zkdj) q.bind(QStringLiteral("zkdj"), *l.zkdj);
    else q.bindNull(QStringLiteral("zkdj"));
    if (l.returnOf) q.bind(QStringLiteral("tdiid"), l.returnOf);
    else q.bindNull(QStringLiteral("tdiid"));
    q.exec();
    return q.next() ? q.integer(QStringLiteral("iid")) : 0;
}

void renumber(db::Database &db, const QString &fjh)
{
    // Collected in full before the updates, so the select is not reading rows while they change.
    QList<qint64> ids;
    Query q(db, QStringLiteral("select iid from ftxhmxlsb where fjh=:fjh order by iid"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    while (q.next()) ids << q.integer(QStringLiteral("iid"));
    qint64 xh = 0;
    for (qint64 iid : ids)
        Query(db, QStringLiteral("update ftxhmxlsb set xh=:xh where iid=:iid"))
            .bind(QStringLiteral("xh"), ++xh)
            .bind(QStringLiteral("iid"), iid)
            .exec();
}

}
