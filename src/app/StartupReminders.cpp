#include "app/StartupReminders.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QList>
#include <QPair>

using db::Query;

namespace StartupReminders {

int rollBirthdays(db::Database &db, const QDate &today)
{
    const int year = today.year();
    // Only rows outside this year are read: after the first login of a year
    // the pass touches nothing.
    Query q(db, QStringLiteral("select iid, srcx from fkb where csrq is not null and csrq <> :empty "
                               "and srcx is not null and (srcx < :first or srcx > :last) order by iid"));
    q.bind(QStringLiteral("empty"), QString())
        .bind(QStringLiteral("first"), QDate(year, 1, 1))
        .bind(QStringLiteral("last"), QDate(year, 12, 31))
        .exec();
    QList<QPair<qint64, QDate>> moves;
    while (q.next()) {
        const QDate was = q.date(QStringLiteral("srcx"));
        QDate now(year, was.month(), was.day());
        // 29 February falls on 28 February in a common year, as at card issue.
        if (!now.isValid()) now = QDate(year, 2, 28);
        moves << qMakePair(q.integer(QStringLiteral("iid")), now);
    }
    db::Transaction t(db);
    for (const auto &m : moves)
        Query(db, QStringLiteral("update fkb set srcx = :t0 where iid = :iid"))
            .bind(QStringLiteral("t0"), m.second)
            .bind(QStringLiteral("iid"), m.first)
            .exec();
    t.commit();
    return int(moves.size());
}

int birthdaysOn(db::Database &db, const QDate &day)
{
    Query q(db, QStringLiteral("select count(*) from fkb where srcx = :srcx"));
    q.bind(QStringLiteral("srcx"), day).exec();
    return int(db::scalarInt(q));
}

int openAppointmentsOn(db::Database &db, const QDate &day)
{
    Query q(db, QStringLiteral("select count(*) from x_yyb where drq = :rq0 and sfjs = :sfjs"));
    q.bind(QStringLiteral("rq0"), day).bind(QStringLiteral("sfjs"), QStringLiteral("否")).exec();
    return int(db::scalarInt(q));
}

QString birthdayText(int count)
{
    return QStringLiteral("生日提示:有") + QString::number(count) + QStringLiteral("条记录请点击进入\n\r\n\r");
}

QString appointmentText(int count)
{
    return QStringLiteral("今天预约提示:有") + QString::number(count) + QStringLiteral("条 请点击进入\n\r\n\r");
}

}
