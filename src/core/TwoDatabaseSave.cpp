#include "core/TwoDatabaseSave.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QUuid>
#include <exception>

namespace TwoDatabaseSave {

QString pendingKey(db::Database &local, const QString &table)
{
    db::Query q(local, QStringLiteral("select %1 from %2 where %1 <> '' order by %1 limit 1").arg(KeyColumn, table));
    q.exec();
    const QString key = q.next() ? q.text(KeyColumn) : newKey();
    db::Query(local, QStringLiteral("update %2 set %1 = :k where %1 is null or %1 <> :k2").arg(KeyColumn, table))
        .bind(QStringLiteral("k"), key)
        .bind(QStringLiteral("k2"), key)
        .exec();
    return key;
}

QString keyOfAddedLine(const QString &table, const QString &parameter)
{
    return QStringLiteral("coalesce((select %1 from %2 where %1 <> '' order by %1 limit 1), :%3)").arg(KeyColumn, table, parameter);
}

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString afterCommit(const QString &saved, const std::function<void()> &step)
{
    try {
        step();
        return QString();
    } catch (const std::exception &e) {
        return saved + QStringLiteral("，但本机数据未能更新：") + QString::fromUtf8(e.what());
    }
}

QString afterCommit(db::Database &local, const QString &saved, const std::function<void()> &step)
{
    return afterCommit(saved, [&] {
        // Nothing of the step need outlive a power cut: lines it did not clear
        // come back with the key their booking records. Written ahead, the step
        // stays whole without waiting for the disk; every other write waits.
        // Inside a caller's transaction the level cannot change, nor need it.
        db::Query mode(local, QStringLiteral("pragma journal_mode"));
        mode.exec();
        const bool writeAhead = mode.next() && mode.text(0) == u"wal";
        db::Query level(local, QStringLiteral("pragma synchronous"));
        level.exec();
        const qint64 durable = db::scalarInt(level);
        const bool lenient = writeAhead && local.transactionDepth == 0;
        if (lenient) db::Query(local, QStringLiteral("pragma synchronous = normal")).exec();
        const auto restore = [&] {
            if (lenient) db::Query(local, QStringLiteral("pragma synchronous = %1").arg(durable)).exec();
        };
        try {
            db::Transaction t(local);
            step();
            t.commit();
        } catch (...) {
            restore();
            throw;
        }
        restore();
    });
}

}
