#include "admin/OperatorLog.h"

#include "core/db/Query.h"

using db::Query;

QList<OperatorLog::Row> OperatorLog::query(db::Database &db, const QDate &from, const QDate &to)
{
    QList<Row> out;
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
