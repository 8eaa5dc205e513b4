#include "core/db/Transaction.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Observe.h"
#include "core/db/Query.h"

#include <QSqlError>
#include <QSqlQuery>

namespace db {

namespace {
// Savepoints only ever nest inside each other, so one name serves them all:
// both engines act on the latest savepoint of a name.
const QString kSavepoint = QStringLiteral("velmora_sp");

void run(Database &db, const QString &sql)
{
    db.settleReader();
    observeStatement(db, sql);
    QSqlQuery q(db.handle());
    if (!q.exec(sql)) throw DbError::fromEngine(db.engine(), q.lastError(), sql);
}
}

Transaction::Transaction(Database &db) : db_(db)
{
    if (db_.transactionDepth == 0) {
        db_.finishReads();
        run(db_, db_.dialect().beginTransaction());
        outer_ = true;
        db_.transactionFailed = false;
    }
    ++db_.transactionDepth;
}

Transaction::~Transaction()
{
    if (!done_) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (done_) return;
    done_ = true;
    --db_.transactionDepth;
    if (!outer_) return;
    if (db_.transactionFailed) {
        run(db_, QStringLiteral("rollback"));
        throw DbError(QStringLiteral("事务中有语句失败，已回滚"));
    }
    try {
        run(db_, QStringLiteral("commit"));
    } catch (...) {
        try { run(db_, QStringLiteral("rollback")); } catch (...) {}
        throw;
    }
}

void Transaction::rollback()
{
    if (done_) return;
    done_ = true;
    --db_.transactionDepth;
    if (outer_) {
        db_.transactionFailed = false;
        run(db_, QStringLiteral("rollback"));
    } else {
        db_.transactionFailed = true;
    }
}

Savepoint::Savepoint(Database &db) : db_(db)
{
    if (db_.transactionDepth == 0) throw DbError(QStringLiteral("保存点只能用在事务中"));
    failedBefore_ = db_.transactionFailed;
    run(db_, QStringLiteral("savepoint ") + kSavepoint);
}

Savepoint::~Savepoint()
{
    if (!done_) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Savepoint::release()
{
    if (done_) return;
    done_ = true;
    run(db_, QStringLiteral("release savepoint ") + kSavepoint);
}

void Savepoint::rollback()
{
    if (done_) return;
    done_ = true;
    run(db_, QStringLiteral("rollback to savepoint ") + kSavepoint);
    run(db_, QStringLiteral("release savepoint ") + kSavepoint);
    db_.transactionFailed = failedBefore_;
}

QString Transaction::lockForUpdate(const QString &select) const
{
    return select + db_.dialect().forUpdate();
}

}
