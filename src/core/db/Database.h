#pragma once

#include "core/db/Dialect.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QSqlError;

namespace db {

class DbError;
class Query;

struct ConnectParams {
    Engine engine = Engine::SQLite;
    QString sqliteFile;
    QString host;
    int port = 10320;
    QString name = QStringLiteral("hqlndb");
    QString user;
    QString password;
    QString schema;          // PostgreSQL: private schema (tests)
    bool readOnly = false;   // SQLite: the file is read and never written
    int connectTimeoutSec = 5;
    // How long a statement waits for another workstation's lock before the
    // user is told the database is busy (SQLite's busy timeout, PostgreSQL's
    // lock_timeout).
    int busyTimeoutMs = 10000;

    // "host=… port=… dbname=… user=… password=…" as libpq writes it.
    static ConnectParams fromPgString(const QString &conninfo);
};

// One named connection with its dialect. Opening throws DbError.
class Database {
public:
    explicit Database(const QString &connectionName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open(const ConnectParams &params);
    void close();
    // Open and not known to be dead.
    bool isOpen() const;

    // Run before every operation that starts outside a transaction: a
    // connection known or found dead is opened again as it was. A transaction
    // that was in flight is never replayed: the server rolled it back and the
    // user was told. Throws DbError (ConnectionLost) while it cannot reconnect.
    void ensureConnected();
    // Closes and reopens the connection as it was opened; not inside a transaction.
    void reconnect();
    // The error of a failed statement; a connection found dead is remembered
    // as lost, and every later failure on it is the lost connection's.
    DbError failure(const QSqlError &e, const QString &sql);

    Engine engine() const { return params_.engine; }
    const Dialect &dialect() const { return Dialect::forEngine(params_.engine); }
    const ConnectParams &params() const { return params_; }
    // How long a statement waits for another workstation's lock:
    // params().busyTimeoutMs, or less while a start reads (it waits out a
    // longer hold in its box, where the user may leave).
    int busyTimeoutMs() const;
    // `ms` below params().busyTimeoutMs from now on, also for the session
    // opened again; nullopt: back to it. Outside a transaction; never throws
    // (a session that cannot take it is gone, and gets it when opened again).
    void setBriefBusyTimeout(std::optional<int> ms);
    QSqlDatabase handle() const;
    QString connectionName() const { return name_; }

    // The Query that sent the connection's latest statement; null after one
    // sent otherwise.
    const void *lastStatement = nullptr;

    // The file whose lock an upgrade of a SQLite database holds; -1 when none.
    int upgradeLockFile = -1;

    // Nesting depth of Transaction objects on this connection.
    int transactionDepth = 0;
    bool transactionFailed = false;
    // A commit is on its way to the server (Transaction::commit with work
    // meanwhile): no statement may go out before its outcome is in.
    bool committing = false;
    // Throws while one is: `sql` would take the commit's outcome.
    void refuseWhileCommitting(const QString &sql) const;

    // Statements sent without waiting for each (Pipeline): how many Pipeline
    // objects are open, and the texts sent, in order; the dialect's own
    // entries say which of them is a statement's preparing.
    int pipelines = 0;
    int pipelinesReadingAtOnce = 0;
    // A statement may go out ahead: a Pipeline is open and nothing failed; a
    // read too while no open Pipeline reads at once.
    bool sendsAhead() const { return pipelines > 0 && !transactionFailed; }
    bool readsAhead() const { return sendsAhead() && pipelinesReadingAtOnce == 0; }
    struct SentAhead {
        QString sql;
        bool preparing = false; // the statement's preparing, sent before its first run
        bool sent = true;       // false: libpq refused to send it (no outcome will come)
        Query *query = nullptr; // told the rows it changed or read, while it lives
    };
    std::vector<SentAhead> sentAhead;
    // Reads the outcome of what was sent ahead; its first failure is thrown as
    // the statement's own, and marks the transaction failed. Every statement
    // that is not sent ahead calls it first.
    void readSentAhead();
    // The same, for an undoing on its way: a failure is logged, never thrown.
    void settleSentAhead() noexcept;

    // Finishes every read left open on this connection; a transaction's start
    // calls it, since on SQLite an open read keeps a lock that stops the
    // transaction from waiting for another workstation's write.
    void finishReads();

    // A statement prepared on this session is kept by its text: on PostgreSQL
    // it runs again by name, one round trip each (preparing it afresh costs
    // three: prepare, execute, deallocate); on SQLite it is not parsed again.
    // Kept ones go with the session.
    std::optional<QSqlQuery> takePrepared(const QString &sql);
    void keepPrepared(const QString &sql, const QSqlQuery &q);
    void dropPrepared();
    // A kept statement was refused for its table's new shape (another
    // workstation's upgrade): any other may be too, so every statement
    // prepared on the session is prepared afresh at its next run, and the
    // user's one retry works. `refused` goes with them. Inside a transaction,
    // which the refusal ended, they go when it has ended: the session takes
    // nothing before.
    void forgetPrepared(const std::optional<QSqlQuery> &refused = std::nullopt);

    // PostgreSQL: statements that read nothing, and reads sent ahead,
    // prepared by the dialect on this session under names of its own
    // (Dialect::runWrite, Dialect::sendAhead); they go with
    // the session, and a name is never given twice on a connection.
    struct WriteStatement {
        QByteArray name;
        QStringList placeholders; // the bound name of each $n, in order
        bool reads = false;       // a read, prepared to be sent ahead (Pipeline) only
    };
    QHash<QString, WriteStatement> writeStatements;
    quint64 writeStatementsNamed = 0;

private:
    friend class Query;
    QString name_;
    // The connection of that name, held: finding it by name takes a lock of
    // every connection's. Let go of before the name is.
    mutable QSqlDatabase handle_;
    bool lost_ = false;
    bool reconnecting_ = false;
    ConnectParams params_;
    std::optional<int> briefBusyTimeoutMs_;
    QList<Query *> queries_; // alive on this connection
    QHash<QString, QSqlQuery> prepared_;
    QStringList preparedOrder_; // least recently used first
    QList<QSqlQuery> refused_;  // stale statements to let go with the rest
    bool forgetPending_ = false;
    // A QSqlDatabase of this name, set up from params_, not open yet.
    void addConnection() const;
};

}
