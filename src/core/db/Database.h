#pragma once

#include "core/db/Dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace db {

struct ConnectParams {
    Engine engine = Engine::SQLite;
    QString sqliteFile;
    QString host;
    int port = 10320;
    QString name = QStringLiteral("hqlndb");
    QString user;
    QString password;
    QString schema;          // PostgreSQL: private schema (tests)
    int connectTimeoutSec = 5;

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
    bool isOpen() const;

    Engine engine() const { return params_.engine; }
    const Dialect &dialect() const { return Dialect::forEngine(params_.engine); }
    const ConnectParams &params() const { return params_; }
    QSqlDatabase handle() const;
    QString connectionName() const { return name_; }

    // A long list read on demand keeps its statement open between reads. The
    // drivers keep one result set going per connection, so the next statement
    // first has the open one read to its end by `finish`.
    void holdReader(const void *owner, std::function<void()> finish);
    void releaseReader(const void *owner);
    void settleReader();

    // Nesting depth of Transaction objects on this connection.
    int transactionDepth = 0;
    bool transactionFailed = false;

private:
    QString name_;
    const void *readerOwner_ = nullptr;
    std::function<void()> finishReader_;
    ConnectParams params_;
};

}
