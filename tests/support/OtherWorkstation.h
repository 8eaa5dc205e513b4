#pragma once

#include "core/db/Database.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

// A second workstation: its own connection to the test's server database and
// a local database of its own, used from a thread of its own as the program
// on another computer would be. run() starts its work; waitUntilBlocked()
// returns once that work waits for a lock the test holds on purpose.
class OtherWorkstation {
public:
    using Work = std::function<void(db::Database &server, db::Database &local)>;

    // `folder` holds the workstation's local database file.
    OtherWorkstation(const db::ConnectParams &server, const QString &folder);
    ~OtherWorkstation();
    OtherWorkstation(const OtherWorkstation &) = delete;
    OtherWorkstation &operator=(const OtherWorkstation &) = delete;

    // Opens both databases on the thread, runs `prepare` (unblocked set-up,
    // such as pending lines) and then `work`.
    void run(const Work &prepare, const Work &work);
    // PostgreSQL: until the work's statement waits for a lock held by another
    // connection (a test failure after ten seconds). SQLite shows no such
    // state; the work waits on the write lock, so a short pause stands in.
    void waitUntilBlocked(db::Database &observer);
    // Waits for the work to end; the text of what it threw, or empty.
    QString finish();

private:
    db::ConnectParams server_;
    QString localFile_;
    QString name_;
    QThread *thread_ = nullptr;
    std::atomic<qint64> backendPid_{0};
    std::atomic<bool> prepared_{false};
    QString error_;
};
