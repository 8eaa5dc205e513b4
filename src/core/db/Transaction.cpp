#include "core/db/Transaction.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"

#include <QSqlError>
#include <QSqlQuery>

namespace db {

namespace {
void run(Database &db, const QString &sql)
{
    db.settleReader();
    QSqlQuery q(db.handle());
    if (!q.exec(sql)) throw DbError(q.lastError().text());
}
}

Transaction::Transaction(Database &db) : db_(db)
{
    if (db_.transactionDepth == 0) {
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

QString Transaction::lockForUpdate(const QString &select) const
{
    return select + db_.dialect().forUpdate();
}

}
