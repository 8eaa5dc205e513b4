#pragma once

#include <QString>
#include <memory>

namespace db {

// Every workstation that has a shared SQLite database open holds a shared
// lock of a file beside it (`<file>-inuse`) for as long as it does; a move of
// the clinic to another database takes that lock alone, so that neither
// starts while the other runs. A file reached through a link is the file it
// links to: one lock. The lock goes with the process that holds it.
class SqliteInUse {
public:
    enum class Mode { Shared, Alone };
    // Null while the lock is held in the other mode (or, alone, in any).
    // Shared, a lock file that cannot be made (a read-only folder) holds
    // nothing and is no refusal; alone, it throws DbError.
    static std::unique_ptr<SqliteInUse> take(const QString &databaseFile, Mode mode);
    static QString lockFileOf(const QString &databaseFile);
    ~SqliteInUse();
    SqliteInUse(const SqliteInUse &) = delete;
    SqliteInUse &operator=(const SqliteInUse &) = delete;

private:
    explicit SqliteInUse(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}
