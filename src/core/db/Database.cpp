#include "core/db/Database.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/OwnerOnly.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QStringList>

namespace db {

ConnectParams ConnectParams::fromPgString(const QString &conninfo)
{
    ConnectParams p;
    p.engine = Engine::PostgreSQL;
    for (const QString &part : conninfo.split(u' ', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(u'=');
        if (eq <= 0) continue;
        const QString k = part.left(eq), v = part.mid(eq + 1);
        if (k == u"host") p.host = v;
        else if (k == u"port") p.port = v.toInt();
        else if (k == u"dbname") p.name = v;
        else if (k == u"user") p.user = v;
        else if (k == u"password") p.password = v;
    }
    return p;
}

Database::Database(const QString &connectionName) : name_(connectionName) {}

Database::~Database()
{
    close();
}

void Database::addConnection() const
{
    const ConnectParams &params = params_;
    QSqlDatabase d;
    if (params.engine == Engine::SQLite) {
        d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        d.setDatabaseName(params.sqliteFile);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs()) +
                            (params.readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    } else {
        d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        d.setHostName(params.host);
        d.setPort(params.port);
        d.setDatabaseName(params.name);
        d.setUserName(params.user);
        d.setPassword(params.password);
        // A server that vanishes (a pulled cable, a sleeping machine) is told
        // as a lost connection within a minute, not after the system's hours.
        d.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=20;keepalives_interval=5;"
                                           "keepalives_count=3;tcp_user_timeout=30000")
                                .arg(params.connectTimeoutSec));
    }
    d.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

void Database::open(const ConnectParams &params)
{
    close();
    params_ = params;
    // A new file, and the journal and log SQLite makes with its mode, hold
    // members and records: no other user of the machine reads them.
    if (params.engine == Engine::SQLite && !params.readOnly) OwnerOnly::createFile(params.sqliteFile);
    addConnection();
    {
        QSqlDatabase d = handle();
        if (!d.open()) {
            const QString err = d.lastError().text();
            d = QSqlDatabase();
            handle_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw DbError::cannotOpen(params.engine, err);
        }
    }
    try {
        dialect().onOpen(*this);
    } catch (...) {
        close();
        throw;
    }
}

int Database::busyTimeoutMs() const
{
    return qMax(0, briefBusyTimeoutMs_ ? qMin(*briefBusyTimeoutMs_, params_.busyTimeoutMs) : params_.busyTimeoutMs);
}

void Database::setBriefBusyTimeout(std::optional<int> ms)
{
    if (ms == briefBusyTimeoutMs_) return;
    briefBusyTimeoutMs_ = ms;
    if (!QSqlDatabase::contains(name_) || !handle().isOpen()) return;
    try {
        dialect().setBusyTimeout(*this, busyTimeoutMs());
    } catch (const DbError &) {
    }
}

void Database::close()
{
    // A lock the file gives goes with the connection.
    if (upgradeLockFile >= 0) dialect().unlockUpgrade(*this);
    if (!QSqlDatabase::contains(name_)) return;
    if (isOpen()) dialect().onClose(*this);
    for (Query *q : std::as_const(queries_)) q->prepared_ = false;
    dropPrepared();
    {
        QSqlDatabase d = QSqlDatabase::database(name_, false);
        d.close();
    }
    handle_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    sentAhead.clear();
    transactionDepth = 0;
    transactionFailed = false;
    lost_ = false;
}

void Database::ensureConnected()
{
    // Reads sent ahead are on their way: the session was there to take them.
    if (transactionDepth > 0 || reconnecting_ || !sentAhead.empty() || !QSqlDatabase::contains(name_)) return;
    if (!lost_ && handle().isOpen() && !dialect().connectionDead(*this, true)) {
        if (forgetPending_) forgetPrepared();
        return;
    }
    lost_ = true; // found gone, though libpq may not know it yet
    reconnect();
}

void Database::reconnect()
{
    if (transactionDepth > 0 || !QSqlDatabase::contains(name_)) return;
    reconnecting_ = true;
    const auto done = qScopeGuard([this] { reconnecting_ = false; });
    for (Query *q : std::as_const(queries_)) q->keepRow();
    const bool gone = engine() == Engine::PostgreSQL && (lost_ || dialect().connectionDead(*this, false));
    if (gone) {
        // The server ended the session and its statements with it. They go
        // with the old driver, which would ask the gone session to free each
        // one and log each refusal; the statements are made again once the
        // new session is open, when the driver knows what the server offers.
        const QString keep = name_ + QStringLiteral("-reopening");
        QSqlDatabase::cloneDatabase(handle(), keep);
        handle_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        QSqlDatabase::cloneDatabase(QSqlDatabase::database(keep, false), name_);
        QSqlDatabase::removeDatabase(keep);
    } else {
        // Statements prepared on the old session let go of it before it closes.
        for (Query *q : std::as_const(queries_)) q->letGo();
    }
    dropPrepared();
    QSqlDatabase d = handle();
    d.close();
    lost_ = true;
    const bool opened = d.open();
    if (gone)
        for (Query *q : std::as_const(queries_)) q->letGo();
    if (!opened) throw DbError(DbError::Kind::ConnectionLost, QStringLiteral("reconnect: ") + d.lastError().text());
    lost_ = false;
    transactionFailed = false;
    try {
        dialect().onOpen(*this);
    } catch (const DbError &e) {
        d.close();
        lost_ = true;
        throw DbError(DbError::Kind::ConnectionLost, QStringLiteral("reconnect: ") + e.detail());
    }
}

DbError Database::failure(const QSqlError &e, const QString &sql)
{
    const bool dead = lost_ || dialect().connectionDead(*this, false);
    DbError error = DbError::fromEngine(engine(), e, sql, dead);
    if (error.kind() == DbError::Kind::ConnectionLost) lost_ = true;
    if (error.kind() == DbError::Kind::Damaged && engine() == Engine::SQLite)
        return DbError(DbError::Kind::Damaged, error.detail(), DbError::damagedMessage(params_.sqliteFile));
    return error;
}

bool Database::isOpen() const
{
    if (!QSqlDatabase::contains(name_) || !QSqlDatabase::database(name_, false).isOpen() || lost_) return false;
    return !dialect().connectionDead(const_cast<Database &>(*this), false);
}

void Database::finishReads()
{
    for (Query *q : std::as_const(queries_)) q->finishRead();
}

namespace {
// Enough for every statement of the screens a workstation goes through in a
// day; a statement built with a varying text (a list of keys) passes through.
constexpr qsizetype kPreparedKept = 256;
}

std::optional<QSqlQuery> Database::takePrepared(const QString &sql)
{
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) return std::nullopt;
    QSqlQuery q = found.value();
    prepared_.erase(found);
    preparedOrder_.removeOne(sql);
    return q;
}

void Database::keepPrepared(const QString &sql, const QSqlQuery &q)
{
    // Another statement of the same text ran beside it; one is enough.
    if (lost_ || prepared_.contains(sql)) return;
    prepared_.insert(sql, q);
    preparedOrder_.append(sql);
    if (preparedOrder_.size() > kPreparedKept) prepared_.remove(preparedOrder_.takeFirst());
}

void Database::dropPrepared()
{
    prepared_.clear();
    preparedOrder_.clear();
    writeStatements.clear();
    refused_.clear();
    forgetPending_ = false;
}

void Database::forgetPrepared(const std::optional<QSqlQuery> &refused)
{
    // Let go inside the transaction the refusal ended, a statement would be
    // refused again (and Qt would log it) instead of freed.
    if (refused) refused_ << *refused;
    if (transactionDepth > 0) {
        forgetPending_ = true;
        return;
    }
    for (Query *q : std::as_const(queries_)) q->prepared_ = false;
    dropPrepared();
}

void Database::readSentAhead()
{
    if (sentAhead.empty()) return;
    std::vector<Dialect::Outcome> outcomes;
    int failedAt = -1;
    QSqlError error;
    const bool ok = dialect().readSentAhead(*this, outcomes, failedAt, error);
    const QString failed = failedAt >= 0 && size_t(failedAt) < sentAhead.size() ? sentAhead[size_t(failedAt)].sql : QString();
    std::optional<DbError> thrown;
    if (!ok) thrown = failure(error, failed);
    for (size_t i = 0; i < sentAhead.size(); ++i)
        if (Query *q = sentAhead[i].query) {
            q->sentAhead_ = false;
            // The failed statement and those after it, which never ran, tell
            // that failure when asked for their outcome, not an empty one.
            if (thrown && int(i) >= failedAt) {
                q->failed_ = thrown;
                continue;
            }
            q->affected_ = outcomes[i].changed;
            if (outcomes[i].rows) q->takeRows(std::move(*outcomes[i].rows));
        }
    sentAhead.clear();
    if (ok) return;
    if (transactionDepth > 0) transactionFailed = true;
    // The others kept are as stale as the one refused: the repeat runs them afresh.
    if (DbError::staleStatement(error)) forgetPrepared();
    throw *thrown;
}

void Database::settleSentAhead() noexcept
{
    try {
        readSentAhead();
    } catch (const std::exception &) { // logged by its making
    }
}

void Database::refuseWhileCommitting(const QString &sql) const
{
    if (committing) throw DbError(QStringLiteral("提交完成之前不能执行语句：") + sql);
}

QSqlDatabase Database::handle() const
{
    if (!handle_.isValid()) handle_ = QSqlDatabase::database(name_, false);
    return handle_;
}

}
