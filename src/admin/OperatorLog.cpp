/*
 * Appends rows to the operator log yhczrz, reads them back by date range and empties the table.
 */
#include "admin/OperatorLog.h"

#include "core/Dates.h"
#include "core/db/Query.h"

using db::Query;

QList<OperatorLog::Row> OperatorLog::query(db::Database &db, const QDate &from, const QDate &to)
{
    QList<Row> out;
    // The order is that of yhid, not of the dates in drq.
    Query q(db, QStringLiteral("select yhmc, sbsj, drq from yhczrz where drq >= :a and drq <= :b order by yhid"));
    q.bind(QStringLiteral("a"), from).bind(QStringLiteral("b"), to).exec();
    while (q.next())
        out << Row{q.text(QStringLiteral("yhmc")), q.text(QStringLiteral("sbsj")), q.date(QStringLiteral("drq"))};
    return out;
}

void OperatorLog::clear(db::Database &db)
{
    Query(db, QStringLiteral("delete from yhczrz")).exec();
}

void OperatorLog::write(db::Database &db, const QString &operatorName, const QString &what, const QDateTime &at)
{
    // The moment is split: its clock goes into xbsj as text, its day into drq, the column query
    // filters on.
    Query(db, QStringLiteral("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:yhmc,:sbsj,:xbsj,:drq)"))
        .bind(QStringLiteral("yhmc"), operatorName)
        .bind(QStringLiteral("sbsj"), what)
        .bind(QStringLiteral("xbsj"), Dates::clockText(at.time()))
        .bind(QStringLiteral("drq"), at.date())
        .exec();
}
