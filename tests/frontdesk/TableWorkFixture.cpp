/*
 * Seeds the front-desk tests with rows written straight into the database and reads back two facts
 * they check after a move: how many lines a table holds and its status. Bill, manual and waiter
 * numbers are built from the table number alone, so addLine() matches what addTable() wrote for an
 * occupied table without looking it up.
 */
#include "TableWorkFixture.h"

#include "core/db/Query.h"

using db::Query;

namespace TableWork {

QString nameOf(const QString &fjh)
{
    return fjh + QStringLiteral(" 大厅");
}

void addTable(db::Database &db, const Table &t)
{
    // Any status but 空闲 counts as open. A free table gets null bill, manual and waiter numbers and
    // an xhrs of 0, although Table starts xhrs at 2.
    const bool open = t.fjzt != QLatin1String("空闲");
    Query q(db, QStringLiteral("insert into ftb(xh,fjh,fjmc,fjzt,ftlx,edrs,sfjf,xybxs,dybxs,bxfy,zdlsh,sgdh,xhrs,fwy,rq,djsj)"
                               " values(1,:fjh,:fjmc,:fjzt,'大厅',8,:sfjf,30,60,:bxfy,:zdlsh,:sgdh,:xhrs,:fwy,:rq,:djsj)"));
    q.bind(QStringLiteral("fjh"), t.fjh)
        .bind(QStringLiteral("fjmc"), nameOf(t.fjh))
        .bind(QStringLiteral("fjzt"), t.fjzt)
        .bind(QStringLiteral("sfjf"), t.sfjf)
        .bind(QStringLiteral("bxfy"), Money::parse(t.bxfy).value())
        .bind(QStringLiteral("zdlsh"), open ? QStringLiteral("ZD") + t.fjh : QString())
        .bind(QStringLiteral("sgdh"), open ? QStringLiteral("S") + t.fjh : QString())
        .bind(QStringLiteral("xhrs"), open ? t.xhrs : 0)
        .bind(QStringLiteral("fwy"), open ? QStringLiteral("W") + t.fjh : QString())
        .bind(QStringLiteral("rq"), t.djsj.date())
        .bind(QStringLiteral("djsj"), t.djsj)
        .exec();
}

qint64 addLine(db::Database &db, const QString &fjh, const QString &item, double qty, const QString &price)
{
    // Numbers run per table: the new line takes the highest xh of this fjh plus one.
    Query n(db, QStringLiteral("select max(xh) as n from ftxhmxlsb where fjh=:fjh"));
    n.bind(QStringLiteral("fjh"), fjh).exec();
    const Money p = Money::parse(price).value();
    // The product keeps its fractions of a fen: 1.5 × 33.33 is stored as 49.995. A negative
    // quantity makes a return, -1 × 2 giving -2.
    const Money amount = p.times(qty);
    Query q(db, QStringLiteral("insert into ftxhmxlsb(xh,fjh,fjmc,zdlsh,reallsh,sgdh,rs,djsj,djrq,czy,xmmc,xmmcbz,pyjsm,"
                               "sl,yfhdj,xsje,zkd,zkhje,zkdj,fwy,dyf,dw,dl,xl)"
                               " values(:xh,:fjh,:fjmc,:zdlsh,:zdlsh,:sgdh,2,:djsj,:djrq,'kvq',:xmmc,:xmmc,'X',"
                               ":sl,:p,:je,10,:je,:p,:fwy,'否','份','厨部','热菜') returning iid"));
    q.bind(QStringLiteral("xh"), db::scalarInt(n) + 1)
        .bind(QStringLiteral("fjh"), fjh)
        .bind(QStringLiteral("fjmc"), nameOf(fjh))
        .bind(QStringLiteral("zdlsh"), QStringLiteral("ZD") + fjh)
        .bind(QStringLiteral("sgdh"), QStringLiteral("S") + fjh)
        .bind(QStringLiteral("djsj"), QDateTime(QDate(2026, 3, 1), QTime(18, 5)))
        .bind(QStringLiteral("djrq"), QDate(2026, 3, 1))
        .bind(QStringLiteral("xmmc"), item)
        .bind(QStringLiteral("sl"), qty)
        .bind(QStringLiteral("p"), p)
        .bind(QStringLiteral("je"), amount)
        .bind(QStringLiteral("fwy"), QStringLiteral("W") + fjh)
        .exec();
    // The insert returns the new iid as a result row, so the query must step onto it before
    // reading.
    q.next();
    return q.integer(QStringLiteral("iid"));
}

int lineCount(db::Database &db, const QString &fjh)
{
    Query q(db, QStringLiteral("select count(*) as n from ftxhmxlsb where fjh=:fjh"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    return int(db::scalarInt(q));
}

QString status(db::Database &db, const QString &fjh)
{
    Query q(db, QStringLiteral("select fjzt from ftb where fjh=:fjh"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    // An unknown table gives a null string instead of a failure here.
    return q.next() ? q.text(QStringLiteral("fjzt")) : QString();
}

}
