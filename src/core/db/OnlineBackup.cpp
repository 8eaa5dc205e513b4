/*
 * Copies live SQLite databases to files and back through SQLite's backup calls, using the Qt
 * driver's own handle at the database end and a raw connection at the file end. A copy runs in
 * stages: pin each source with a read transaction, fill one .part file per source, then rename
 * them. Restoring runs the same page copy the other way and does not validate its file, so a
 * caller wanting that calls checkFile first. Errors leave as DbError, while scope guards and
 * destructors end transactions, close handles and delete parts.
 */
#include "core/db/OnlineBackup.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QVariant>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace db::OnlineBackup {

namespace {

using Kind = DbError::Kind;

sqlite3 *handleOf(Database &db)
{
    const QVariant h = db.handle().driver() ? db.handle().driver()->handle() : QVariant();
    // The type name is compared before the cast below, because data() is an untyped pointer to the
    // stored sqlite3 pointer, not the handle itself.
    if (db.engine() != Engine::SQLite || !h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DbError(Kind::Failed, QStringLiteral("online backup of a connection that is not SQLite"));
    return *static_cast<sqlite3 *const *>(h.data());
}

Kind kindOf(int code)
{
    // Extended result codes keep the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
    // 0xff is 5, SQLITE_BUSY, so it maps to Busy.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Kind::Busy;
    case SQLITE_FULL: return Kind::DiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Kind::Damaged;
    default: return Kind::Failed;
    }
}

// `db` must be the connection the error was recorded on and still be open, since the message text
// is read from it here.
[[noreturn]] void fail(int code, sqlite3 *db, const QString &what)
{
    throw DbError(kindOf(code), QStringLiteral("%1: %2 [%3]").arg(what, QString::fromUtf8(sqlite3_errmsg(db))).arg(code));
}

// One page-by-page copy from `from` into `to`, in one step.
void copyPages(sqlite3 *from, sqlite3 *to, const QString &what)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    // A failed init leaves its error on the destination connection, hence `to` in both error
    // reports.
    if (!b) fail(sqlite3_errcode(to), to, what);
    const int step = sqlite3_backup_step(b, -1);
    // Finish must run whatever the step returned, or the backup object leaks. The step's own
    // result is what gets tested, because finish does not report a busy or locked step.
    sqlite3_backup_finish(b);
    if (step != SQLITE_DONE) fail(step, to, what);
}

// Owns a raw connection and closes it on scope exit. Pass it by reference: a copy would close the
// same handle twice.
struct Raw {
    sqlite3 *db = nullptr;
    ~Raw() { sqlite3_close(db); }
};

void openRaw(Raw &r, const QString &file, int flags)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &r.db, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails; it supplies the message here and
    // is closed by the caller's Raw as the exception unwinds.
    if (rc != SQLITE_OK) fail(rc, r.db, QStringLiteral("open ") + file);
    sqlite3_busy_timeout(r.db, 10000);
}

// Some other process holds a lock of `file`: SQLite writing it.
bool lockedByAnother(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock probe = {};
    // A write lock conflicts with both shared and exclusive locks, so asking about one finds
    // either. The zeroed start and length cover the whole file, and F_GETLK only asks, without
    // taking a lock.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

} // namespace

void removeCutParts(const QString &folder)
{
    const QDir dir(folder);
    const QStringList left = dir.entryList({QStringLiteral("*.db.part"), QStringLiteral("*.db.part-journal"),
                                            QStringLiteral("*.db.part-wal"), QStringLiteral("*.db.part-shm")},
                                           QDir::Files | QDir::Hidden);
    for (const QString &name : left) {
        const QString path = dir.filePath(name);
        // Side files are judged by the lock on their main part: "/b/a.db.part-wal" has ".part" at
        // 7, and 7 + 5 keeps "/b/a.db.part".
        if (!lockedByAnother(path.left(path.lastIndexOf(QStringLiteral(".part")) + 5))) QFile::remove(path);
    }
}

void copyTogether(const QList<std::pair<Database *, QString>> &copies)
{
    // Filled in the order of `copies`, so held[i] is the source of copies[i]. A plain begin takes
    // no lock in SQLite; the select after it is what starts the read.
    QList<sqlite3 *> held;
    const auto release = qScopeGuard([&] {
        for (sqlite3 *h : held) sqlite3_exec(h, "rollback", nullptr, nullptr, nullptr);
    });
    for (const auto &[db, file] : copies) {
        if (db->transactionDepth > 0) throw DbError(Kind::Failed, QStringLiteral("online backup inside a transaction"));
        db->ensureConnected();
        db->finishReads();
        sqlite3 *h = handleOf(*db);
        // A read holds the file as it is: writers wait until every copy is made.
        const int rc = sqlite3_exec(h, "begin; select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(rc, h, QStringLiteral("begin read of ") + file);
        held << h;
    }
    QStringList parts;
    // A copy given up leaves nothing behind: not its journal nor the log and
    // index its write-ahead header opens beside it.
    const auto removeParts = qScopeGuard([&] {
        for (const QString &p : parts)
            for (const char *end : {"", "-journal", "-wal", "-shm"}) QFile::remove(p + QLatin1String(end));
    });
    // Leftovers go before this run creates any part of its own in those folders.
    for (const auto &copy : copies) removeCutParts(QFileInfo(copy.second).absolutePath());
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const QString part = copies[i].second + QStringLiteral(".part");
        parts << part;
        OwnerOnly::createFile(part); // a backup is as private as its database
        // Declared inside the loop so that each copy is closed before the renames, and before the
        // guard deletes parts on a failure.
        Raw to;
        openRaw(to, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copyPages(held[i], to.db, QStringLiteral("backup to ") + part);
        // The copy takes the source's header, its write-ahead flag too: a
        // backup is one plain file, which a restore or a copy opens without a
        // log beside it.
        const int rc = sqlite3_exec(to.db, "pragma journal_mode = delete", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(rc, to.db, QStringLiteral("backup to ") + part);
    }
    // std::rename replaces an existing file of that name, which QFile::rename would refuse to do.
    for (qsizetype i = 0; i < copies.size(); ++i)
        if (std::rename(QFile::encodeName(parts[i]).constData(), QFile::encodeName(copies[i].second).constData()) != 0)
            throw DbError(Kind::Failed, QStringLiteral("cannot rename %1 into place").arg(parts[i]));
    // The part names no longer exist, so the guard is left with nothing to remove.
    parts.clear();
}

void restoreInto(const QString &file, Database &target)
{
    // SQLite refuses a backup into a connection that has a transaction open, which is also why
    // pending reads are finished below.
    if (target.transactionDepth > 0) throw DbError(Kind::Failed, QStringLiteral("restore inside a transaction"));
    Raw from;
    openRaw(from, file, SQLITE_OPEN_READONLY);
    target.ensureConnected();
    target.finishReads();
    copyPages(from.db, handleOf(target), QStringLiteral("restore from ") + file);
}

void checkFile(const QString &file, Side side)
{
    const QString name = QDir::toNativeSeparators(file);
    const auto foreign = [&](const QString &detail) {
        return DbError(Kind::Unusable, detail,
                       QStringLiteral("文件 %1 不是本程序的%2数据文件，不能用它恢复。")
                           .arg(name, side == Side::Server ? QStringLiteral("会员") : QStringLiteral("本机")));
    };
    Raw r;
    openRaw(r, file, SQLITE_OPEN_READONLY);
    sqlite3_stmt *s = nullptr;
    const auto finish = qScopeGuard([&] { sqlite3_finalize(s); });
    int rc = sqlite3_prepare_v2(r.db, "pragma quick_check", -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    // A sound file yields a single row "ok"; otherwise the rows describe the damage.
    if (rc != SQLITE_ROW || qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), "ok") != 0)
        throw DbError(Kind::Damaged, QStringLiteral("quick_check of %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(r.db))),
                      DbError::damagedMessage(name));
    sqlite3_finalize(s);
    // Cleared so the guard cannot finalize the same statement twice; finalizing null does nothing.
    s = nullptr;
    if (sqlite3_prepare_v2(r.db, "select id from schema_version", -1, &s, nullptr) != SQLITE_OK)
        throw foreign(QStringLiteral("no schema_version in ") + file);
    QSet<QString> known;
    for (const Migration &m : registeredMigrations(side)) known.insert(m.id);
    int ids = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const QString id = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        // An older file passes, a newer one does not: with A, B and C known, a file recording A
        // and B is accepted, one recording A and D refused.
        if (!known.contains(id)) throw foreign(QStringLiteral("%1 records migration %2").arg(file, id));
        ++ids;
    }
    // The loop also ends on a read error, which must not pass for the end of the rows.
    if (rc != SQLITE_DONE) fail(rc, r.db, QStringLiteral("read ") + file);
    if (ids == 0) throw foreign(QStringLiteral("no migration recorded in ") + file);
}

}
