/*
 * Asks SQLite or PostgreSQL how it would carry out a statement, using the values the program would
 * send. sqlitePlan() binds the values to an "explain query plan" and returns its rows.
 * postgresPlan() rewrites the named parameters to numbered ones, prepares the text on the server,
 * explains its execution with the values written as literals, and drops it again.
 */
#include "support/Plans.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace plans {

namespace {
QString literal(const QVariant &v)
{
    // Tested first, since a null value can still carry a type such as a number's.
    if (v.isNull()) return QStringLiteral("null");
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
        return v.toString();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Anything else is quoted, with inner quotes doubled: O'Brien becomes 'O''Brien'. PostgreSQL
    // then reads the text as the type the parameter has.
    return u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
}
} // namespace

QList<PlanLine> sqlitePlan(db::Database &db, const QString &sql, const Values &values)
{
    QSqlQuery q(db.handle());
    q.prepare(QStringLiteral("explain query plan ") + sql);
    for (const auto &v : values) q.bindValue(v.first, v.second);
    if (!q.exec()) return {{0, 0, QStringLiteral("explain failed: ") + q.lastError().text()}};
    // Column 2 of each row is skipped; id, parent and detail are columns 0, 1 and 3.
    QList<PlanLine> out;
    while (q.next()) out << PlanLine{q.value(0).toInt(), q.value(1).toInt(), q.value(3).toString()};
    return out;
}

QJsonArray postgresPlan(db::Database &db, const QString &sql, const Values &values, QString &error)
{
    QString text = sql;
    QStringList args;
    Values sorted = values;
    // Longer names first, so ":p" does not eat the start of ":p_lo".
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    // The position in the sorted list gives both the $ number and the argument's place: with :p
    // and :p_lo, :p_lo becomes $1 and :p becomes $2. A name used twice gets the same number in
    // both places.
    for (int i = 0; i < sorted.size(); ++i) {
        text.replace(QRegularExpression(QRegularExpression::escape(sorted[i].first) + QStringLiteral("\\b")),
                     QStringLiteral("$%1").arg(i + 1));
        args << literal(sorted[i].second);
    }
    // Its own name only: the program's kept statements stay.
    QSqlQuery q(db.handle());
    if (!q.exec(QStringLiteral("prepare plan_check as ") + text)) {
        error = QStringLiteral("prepare failed: ") + q.lastError().text();
        return {};
    }
    // Without parameters the brackets must go as well, as PostgreSQL does not accept an empty
    // pair.
    const QString run = args.isEmpty() ? QStringLiteral("execute plan_check") : QStringLiteral("execute plan_check(%1)").arg(args.join(u','));
    QJsonArray plans;
    if (!q.exec(QStringLiteral("explain (format json) ") + run) || !q.next())
        error = QStringLiteral("explain failed: ") + q.lastError().text();
    else plans = QJsonDocument::fromJson(q.value(0).toString().toUtf8()).array();
    // Runs after a failed explain too, because the name has to be free for the next call on this
    // connection.
    q.exec(QStringLiteral("deallocate plan_check"));
    return plans;
}

} // namespace plans
