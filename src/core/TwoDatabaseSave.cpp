#include "core/TwoDatabaseSave.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QUuid>
#include <exception>
#include <optional>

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

QString pendingKey(db::Database &local, const QString &table, const QStringList &keysRead)
{
    if (!keysRead.isEmpty() && !keysRead.first().isEmpty() && keysRead.count(keysRead.first()) == keysRead.size())
        return keysRead.first();
    return pendingKey(local, table);
}

QString keyOfAddedLine(const QString &table, const QString &parameter)
{
    return QStringLiteral("coalesce((select %1 from %2 where %1 <> '' order by %1 limit 1), :%3)").arg(KeyColumn, table, parameter);
}

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {
QString savedButNotHere(const QString &saved, const std::exception &e)
{
    return saved + QStringLiteral("，但本机数据未能更新：") + QString::fromUtf8(e.what());
}
}

QString afterCommit(const QString &saved, const std::function<void()> &step)
{
    try {
        step();
        return QString();
    } catch (const std::exception &e) {
        return savedButNotHere(saved, e);
    }
}

namespace {
// The workstation's step, in one transaction of its own file that is kept only
// when the server's commit holds. Nothing of it need outlive a power cut:
// lines it did not clear come back with the key their booking records. Written
// ahead, the step stays whole without waiting for the disk; every other write
// waits. Inside a caller's transaction the level cannot change, nor need it.
class LocalStep {
public:
    LocalStep(db::Database &local, const QString &saved) : local_(local), saved_(saved) {}
    ~LocalStep()
    {
        t_.reset();
        try {
            restore();
        } catch (const std::exception &) { // logged by its making
        }
    }
    LocalStep(const LocalStep &) = delete;
    LocalStep &operator=(const LocalStep &) = delete;

    // Writes the step, not yet kept; a failure is what the notice says.
    void write(const std::function<void()> &step)
    {
        try {
            db::Query mode(local_, QStringLiteral("pragma journal_mode"));
            mode.exec();
            const bool writeAhead = mode.next() && mode.text(0) == u"wal";
            db::Query level(local_, QStringLiteral("pragma synchronous"));
            level.exec();
            durable_ = db::scalarInt(level);
            lenient_ = writeAhead && local_.transactionDepth == 0;
            if (lenient_) db::Query(local_, QStringLiteral("pragma synchronous = normal")).exec();
            t_.emplace(local_);
            step();
        } catch (const std::exception &e) {
            t_.reset();
            fail(e);
        }
    }
    // Keeps what the step wrote: empty, or `saved` and what failed.
    QString keep()
    {
        try {
            if (t_) t_->commit();
            t_.reset();
            restore();
        } catch (const std::exception &e) {
            t_.reset();
            fail(e);
        }
        return notice_;
    }

private:
    void restore()
    {
        if (!lenient_) return;
        lenient_ = false;
        db::Query(local_, QStringLiteral("pragma synchronous = %1").arg(durable_)).exec();
    }
    void fail(const std::exception &e)
    {
        if (notice_.isEmpty()) notice_ = savedButNotHere(saved_, e);
        try {
            restore();
        } catch (const std::exception &) { // the first failure is the one told
        }
    }
    db::Database &local_;
    const QString saved_;
    std::optional<db::Transaction> t_;
    QString notice_;
    qint64 durable_ = 0;
    bool lenient_ = false;
};
}

QString commitThen(db::Transaction &server, db::Database &local, const QString &saved, const std::function<void()> &step)
{
    LocalStep s(local, saved);
    // The step is written while the server makes the commit durable; a
    // commit that fails takes it back.
    server.commit([&] { s.write(step); });
    return s.keep();
}

}
