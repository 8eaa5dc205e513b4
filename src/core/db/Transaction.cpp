#include "core/db/Transaction.h"

#include "core/db/BoundValues.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Observe.h"
#include "core/db/Query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <exception>

namespace db {

namespace {
// Savepoints only ever nest inside each other, so one name serves them all:
// both engines act on the latest savepoint of a name.
const QString kSavepoint = QStringLiteral("velmora_sp");

// `ahead`: inside a Pipeline it goes out with what follows it.
void run(Database &db, const QString &sql, bool ahead = false)
{
    db.refuseWhileCommitting(sql);
    observeStatement(db, sql);
    db.lastStatement = nullptr;
    if (ahead && db.sendsAhead() && db.dialect().sendAhead(db, sql, BoundValues(), false)) return;
    db.readSentAhead();
    QSqlQuery q(db.handle());
    if (!q.exec(sql)) throw db.failure(q.lastError(), sql);
}

// A commit that went out on a connection that then went, before its answer
// came: the server may have kept it or not, and repeating the work on the
// plain lost connection's advice could book it twice.
DbError unanswered(const DbError &e)
{
    if (e.kind() != DbError::Kind::ConnectionLost) return e;
    return DbError(DbError::Kind::OutcomeUnknown, QStringLiteral("no answer to the commit: ") + e.detail());
}

// Undoing runs while the error that caused it is on its way to the user: a
// failure here (SQLite already rolled a full disk's transaction back, the
// server is gone) is logged and never takes that error's place; nor is one of
// a write sent ahead, which the undoing takes back too.
bool tryRun(Database &db, const QString &sql)
{
    db.settleSentAhead();
    try {
        run(db, sql);
        return true;
    } catch (const DbError &) { // logged by its making
        return false;
    }
}
}

Transaction::Transaction(Database &db, Kind kind) : db_(db)
{
    if (db_.transactionDepth == 0) {
        db_.ensureConnected();
        db_.finishReads();
        const Dialect &d = db_.dialect();
        db_.transactionFailed = false;
        // Inside a Pipeline its outcome is read with the next statement's:
        // what the caller does on its own meanwhile costs no wait.
        run(db_, kind == Kind::Reading ? d.beginReading() : d.beginTransaction(), true);
        outer_ = true;
    }
    ++db_.transactionDepth;
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    if (done_) return;
    done_ = true;
    --db_.transactionDepth;
    if (!outer_) return;
    if (db_.transactionFailed) {
        tryRun(db_, QStringLiteral("rollback"));
        throw DbError(QStringLiteral("事务中有语句失败，已回滚"));
    }
    bool sent = false;
    try {
        // What went ahead is read first: its failure comes before the commit.
        db_.readSentAhead();
        sent = db_.isOpen();
        run(db_, QStringLiteral("commit"));
    } catch (const DbError &e) {
        tryRun(db_, QStringLiteral("rollback"));
        if (sent) throw unanswered(e);
        throw;
    } catch (...) {
        tryRun(db_, QStringLiteral("rollback"));
        throw;
    }
}

void Transaction::commit(const std::function<void()> &meanwhile)
{
    const QString sql = QStringLiteral("commit");
    try {
        db_.readSentAhead();
    } catch (...) {
        rollback();
        throw;
    }
    if (done_ || !outer_ || db_.transactionFailed || db_.committing || !db_.dialect().sendCommit(db_)) {
        commit();
        meanwhile();
        return;
    }
    observeStatement(db_, sql);
    db_.lastStatement = nullptr;
    done_ = true;
    --db_.transactionDepth;
    std::exception_ptr thrown;
    db_.committing = true;
    try {
        meanwhile();
    } catch (...) {
        thrown = std::current_exception();
    }
    db_.committing = false;
    QSqlError error;
    if (!db_.dialect().awaitCommit(db_, error)) {
        const DbError failed = unanswered(db_.failure(error, sql));
        tryRun(db_, QStringLiteral("rollback"));
        throw failed;
    }
    if (thrown) std::rethrow_exception(thrown);
}

void Transaction::rollback()
{
    if (done_) return;
    done_ = true;
    --db_.transactionDepth;
    if (outer_) {
        db_.transactionFailed = false;
        tryRun(db_, QStringLiteral("rollback"));
    } else {
        db_.transactionFailed = true;
    }
}

Savepoint::Savepoint(Database &db) : db_(db)
{
    if (db_.transactionDepth == 0) throw DbError(QStringLiteral("保存点只能用在事务中"));
    failedBefore_ = db_.transactionFailed;
    run(db_, QStringLiteral("savepoint ") + kSavepoint, true);
}

Savepoint::~Savepoint()
{
    (void)rollback();
}

void Savepoint::release()
{
    if (done_) return;
    // What was sent ahead since the savepoint is read here: a failure among
    // it is thrown while the savepoint can still take it back.
    run(db_, QStringLiteral("release savepoint ") + kSavepoint, true);
    db_.readSentAhead();
    done_ = true;
}

bool Savepoint::rollback()
{
    if (done_) return !lost_;
    done_ = true;
    if (tryRun(db_, QStringLiteral("rollback to savepoint ") + kSavepoint)
        && tryRun(db_, QStringLiteral("release savepoint ") + kSavepoint)) {
        db_.transactionFailed = failedBefore_;
        return true;
    }
    // The transaction went with it: nothing after this may commit.
    db_.transactionFailed = true;
    lost_ = true;
    return false;
}

QString Transaction::lockForUpdate(const QString &select) const
{
    return select + db_.dialect().forUpdate();
}

Pipeline::Pipeline(Database &db, Reads reads) : db_(db), reads_(reads)
{
    ++db_.pipelines;
    if (reads_ == Reads::AtOnce) ++db_.pipelinesReadingAtOnce;
}

Pipeline::~Pipeline()
{
    if (reads_ == Reads::AtOnce) --db_.pipelinesReadingAtOnce;
    if (--db_.pipelines == 0) db_.settleSentAhead();
}

void Pipeline::flush()
{
    db_.readSentAhead();
}

}
