/*
 * Plays a second computer by running a test's work on a thread with database connections of its
 * own. run() starts the thread, which opens both databases, does the set-up and then the work;
 * waitUntilBlocked() watches it through the test's connection, and finish() joins it. The atomics
 * backendPid_ and prepared_ are shared while the thread runs, whereas error_ is plain and is read
 * only after the join.
 */
#include "support/OtherWorkstation.h"

#include "core/db/Query.h"
#include "core/db/Schema.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {
// Qt's connection names are shared by the whole process, so each workstation gets a number of its
// own.
std::atomic<int> serial{0};
}

OtherWorkstation::OtherWorkstation(const db::ConnectParams &server, const QString &folder)
    : server_(server), name_(QStringLiteral("other-workstation-%1").arg(++serial))
{
    localFile_ = QDir(folder).filePath(name_ + QStringLiteral(".db"));
}

OtherWorkstation::~OtherWorkstation()
{
    finish();
}

void OtherWorkstation::run(const Work &prepare, const Work &work)
{
    // The functions are captured by value because run() returns while the thread still needs them.
    // The object itself must outlive the thread, which the destructor sees to by joining.
    thread_ = QThread::create([this, prepare, work] {
        const QString serverName = name_ + QStringLiteral("-server");
        const QString localName = name_ + QStringLiteral("-local");
        {
            // Created on this thread, since a Qt connection belongs to the thread that made it.
            // The inner block destroys both before removeDatabase(), which must not find a
            // connection in use.
            db::Database server(serverName), local(localName);
            try {
                server.open(server_);
                db::ConnectParams lp;
                lp.sqliteFile = localFile_;
                local.open(lp);
                db::migrate(local, db::registeredMigrations(db::Side::Local));
                if (server.engine() == db::Engine::PostgreSQL) {
                    db::Query pid(server, QStringLiteral("select pg_backend_pid()"));
                    pid.exec();
                    backendPid_ = db::scalarInt(pid);
                }
                if (prepare) prepare(server, local);
                // Set after backendPid_ is stored, so whoever sees it true also sees the pid.
                prepared_ = true;
                work(server, local);
            } catch (const std::exception &e) {
                error_ = QString::fromUtf8(e.what());
            }
            // Set again for the case that something above threw, so that waitUntilBlocked() does
            // not sit out its deadline.
            prepared_ = true;
        }
        QSqlDatabase::removeDatabase(serverName);
        QSqlDatabase::removeDatabase(localName);
    });
    thread_->start();
}

void OtherWorkstation::waitUntilBlocked(db::Database &observer)
{
    // One deadline covers both waits: the set-up and the lock share the ten seconds.
    QDeadlineTimer deadline(10000);
    while (!prepared_ && !deadline.hasExpired()) QThread::msleep(5);
    if (observer.engine() != db::Engine::PostgreSQL) {
        QThread::msleep(300);
        return;
    }
    while (!deadline.hasExpired()) {
        db::Query q(observer, QStringLiteral("select count(*) from pg_locks where pid = :p and not granted"));
        q.bind(QStringLiteral("p"), backendPid_.load()).exec();
        if (db::scalarInt(q) > 0) return;
        // A finished thread can no longer block, so the failure is reported at once.
        if (thread_->isFinished()) break;
        QThread::msleep(5);
    }
    ADD_FAILURE() << "the other workstation never waited for the lock";
}

QString OtherWorkstation::finish()
{
    if (thread_) {
        thread_->wait();
        delete thread_;
        // Makes a second call, such as the destructor's, skip the join and only return the text.
        thread_ = nullptr;
    }
    return error_;
}
