#include "core/db/EngineDialects.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace db {

namespace {

int chineseCompare(void *, int n1, const void *s1, int n2, const void *s2)
{
    thread_local QCollator collator = [] {
        QCollator c{QLocale(QLocale::Chinese, QLocale::China)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const QString a = QString::fromUtf8(static_cast<const char *>(s1), n1);
    const QString b = QString::fromUtf8(static_cast<const char *>(s2), n2);
    return collator.compare(a, b);
}

// SQLite parses a statement again at the start of its run when a table
// changed since it was parsed (another workstation's upgrade), after the
// driver has sized the statement's row by the old parse: the row of a
// statement that now has more columns is written past its end. Within the run
// of a statement the driver prepared, that parse is refused instead
// (SqliteDialect::runPrepared); what the statement itself runs meanwhile (a
// virtual table's or a statistics' reading) parses freely.
thread_local sqlite3_stmt *t_running = nullptr;
thread_local bool t_parseRefused = false;

int refuseParsingAgain(void *, int, const char *, const char *, const char *, const char *)
{
    if (!t_running || sqlite3_stmt_busy(t_running)) return SQLITE_OK;
    t_parseRefused = true;
    return SQLITE_DENY;
}

class SqliteDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::SQLite; }
    QString columnType(const Column &c) const override
    {
        switch (c.type) {
        case ColType::Id: return QStringLiteral("integer primary key autoincrement");
        case ColType::Int: return QStringLiteral("integer");
        case ColType::BigInt: return QStringLiteral("integer");
        case ColType::Real: return QStringLiteral("real");
        case ColType::Money: return QStringLiteral("numeric");
        case ColType::Text: return QStringLiteral("text collate nocase");
        case ColType::ExactText: return QStringLiteral("text");
        case ColType::Date: return QStringLiteral("text");
        case ColType::Timestamp: return QStringLiteral("text");
        case ColType::Bool: return QStringLiteral("integer");
        case ColType::Blob: return QStringLiteral("blob");
        }
        return QStringLiteral("text");
    }
    QString boolLiteral(bool v) const override { return v ? QStringLiteral("1") : QStringLiteral("0"); }
    QString beginTransaction() const override { return QStringLiteral("begin immediate"); }
    // The first read takes the file's snapshot (or its shared lock) until the end.
    QString beginReading() const override { return QStringLiteral("begin deferred"); }
    QString forUpdate() const override { return QString(); }
    // Text compares byte by byte here (nocase folds ASCII only): the highest
    // code point, whose UTF-8 form is above that of every other.
    QString prefixRangeEnd() const override { return QString::fromUcs4(U"\U0010FFFF"); }
    QString monthDayText(const QString &c) const override { return QStringLiteral("substr(%1, 6, 5)").arg(c); }
    QString idsInOrder(const QString &param) const override
    {
        return QStringLiteral("(select value as k, key as n from json_each(%1))").arg(param);
    }
    // As the rows come, as PostgreSQL writes an array ("{7,NULL,-3}"); no
    // order within an aggregate before SQLite 3.44.
    QString idsAggregate(const QString &id, const QString &order) const override
    {
        if (!order.isEmpty()) return QString();
        return QStringLiteral("'{' || group_concat(coalesce(cast(%1 as text), 'NULL'), ',') || '}'").arg(id);
    }
    QString dateFromText(const QString &e) const override { return e; }
    QString dayOf(const QString &c) const override { return QStringLiteral("substr(%1, 1, 10)").arg(c); }
    QString orderByText(const QString &column) const override { return column + QStringLiteral(" collate zh"); }
    QString orderByCode(const QString &column) const override { return column; }
    // As SQLite orders them by itself.
    QString orderTerm(const QString &expression, bool descending) const override
    {
        return descending ? expression + QStringLiteral(" desc") : expression;
    }
    QString money(const QString &expression) const override
    {
        return QStringLiteral("round(") + expression + QStringLiteral(", 4)");
    }
    // Summed as whole ten-thousandths: integers add exactly where doubles drift.
    QString moneySum(const QString &expression) const override
    {
        return QStringLiteral("(sum(cast(round((") + expression + QStringLiteral(") * 10000) as integer)) / 10000.0)");
    }
    // In whole ten-thousandths u: (|u| + 50) / 100 rounds a half away from
    // zero, and a half above an even fen (|u| % 200 = 50) goes back down.
    QString moneySumToFen(const QString &expression) const override
    {
        const QString u = QStringLiteral("cast(round((") + expression + QStringLiteral(") * 10000) as integer)");
        const QString a = QStringLiteral("abs(") + u + u')';
        return QStringLiteral("(sum((case when %1 < 0 then -1 else 1 end) * ((%2 + 50) / 100 - (%2 % 200 = 50))) / 100.0)")
            .arg(u, a);
    }
    void onOpen(Database &db) const override
    {
        const QVariant h = db.handle().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
            sqlite3 *handle = *static_cast<sqlite3 *const *>(h.data());
            if (handle) {
                sqlite3_create_collation(handle, "zh", SQLITE_UTF8, nullptr, chineseCompare);
                sqlite3_set_authorizer(handle, refuseParsingAgain, nullptr);
                // A plan that depends on the values bound (a like's pattern)
                // would be parsed again at every run, and refused there.
                sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_QPSG, 1, static_cast<int *>(nullptr));
            }
        }
        // Set again: a session opened again keeps the driver's first setting.
        setBusyTimeout(db, db.busyTimeoutMs());
        // Fails here, not at the first screen, when the file is not a database.
        Query(db, QStringLiteral("select count(*) from sqlite_master")).exec();
        refuseShortFile(db);
        Query(db, QStringLiteral("pragma foreign_keys = on")).exec();
        // The default 2 MB page cache spills to the file in the middle of a
        // write of many rows (the yearly birthday pass), and rereads month lists.
        Query(db, QStringLiteral("pragma cache_size = -65536")).exec();
        keepStatistics(db);
    }
    void setBusyTimeout(Database &db, int ms) const override
    {
        Query(db, QStringLiteral("pragma busy_timeout = %1").arg(qMax(0, ms))).exec();
    }
    bool runPrepared(QSqlQuery &q, QSqlError &error) const override
    {
        const QVariant h = q.result() ? q.result()->handle() : QVariant();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return Dialect::runPrepared(q, error);
        t_running = *static_cast<sqlite3_stmt *const *>(h.data());
        t_parseRefused = false;
        const bool ok = q.exec();
        t_running = nullptr;
        if (ok) return true;
        error = t_parseRefused ? QSqlError(QStringLiteral("Unable to run the statement"),
                                           QStringLiteral("database schema has changed"), QSqlError::StatementError,
                                           QString::number(SQLITE_SCHEMA))
                               : q.lastError();
        return false;
    }
    void onClose(Database &db) const override
    {
        // Brings the statistics of the tables this session searched up to date
        // where they drifted (cheap: the analysis is sampled).
        try {
            Query(db, QStringLiteral("pragma optimize")).exec();
        } catch (const DbError &) {
        }
    }
    static qint64 pragmaValue(Database &db, const char *pragma)
    {
        Query q(db, QStringLiteral("pragma ") + QLatin1String(pragma));
        q.exec();
        return scalarInt(q);
    }
    // A file cut short (a copy that stopped half way) still opens, and fails
    // only where a screen reads a missing page: its header counts more pages
    // than it holds. Pages past the end of a write-ahead file live in the log.
    // The size is taken while the read holds the file's shared lock: no other
    // workstation's commit, which grows the file and its count together, can
    // fall between the two figures.
    static void refuseShortFile(Database &db)
    {
        const QString file = db.params().sqliteFile;
        if (!QFileInfo(file).isFile() || QFileInfo::exists(file + QStringLiteral("-wal"))) return;
        Transaction reading(db, Transaction::Kind::Reading);
        const qint64 pages = pragmaValue(db, "page_count");
        const qint64 pageSize = pragmaValue(db, "page_size");
        const qint64 size = QFileInfo(file).size();
        reading.commit();
        if (size < pages * pageSize)
            throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 holds %2 bytes of %3 pages").arg(file).arg(size).arg(pages),
                          DbError::damagedMessage(file));
    }
    // A file that grew without statistics (an old one, or one filled by an
    // import) leaves the planner guessing; a sampled analysis takes
    // milliseconds even at millions of rows, so it does not hold up the login.
    // Only in a file of this program: another program's file is never written.
    static void keepStatistics(Database &db)
    {
        if (!db.dialect().tableExists(db, QStringLiteral("schema_version"))) return;
        Query(db, QStringLiteral("pragma analysis_limit = 1000")).exec();
        Query pages(db, QStringLiteral("pragma page_count"));
        pages.exec();
        if (scalarInt(pages) < kAnalyseFromPages) return;
        Query stats(db, QStringLiteral("select count(*) from sqlite_master where name = 'sqlite_stat1'"));
        stats.exec();
        if (scalarInt(stats) > 0) {
            Query rows(db, QStringLiteral("select count(*) from sqlite_stat1"));
            rows.exec();
            if (scalarInt(rows) > 0) return;
        }
        try {
            Query(db, QStringLiteral("analyze")).exec();
        } catch (const DbError &) {
            // Another program holds the file; the next start tries again.
        }
    }
    static constexpr qint64 kAnalyseFromPages = 2000;
    bool tableExists(Database &db, const QString &table) const override
    {
        Query q(db, QStringLiteral("select count(*) from sqlite_master where type='table' and lower(name)=lower(:n)"));
        q.bind(QStringLiteral("n"), table).exec();
        return scalarInt(q) > 0;
    }
    // The lock of a file beside the database's, which goes with the process
    // that holds it; the database file's own locks are SQLite's, and a
    // transaction held for the whole upgrade would keep out its backup. A
    // file reached through a link is the file it links to: one lock.
    static QString lockFileOf(const Database &db)
    {
        const QString real = QFileInfo(db.params().sqliteFile).canonicalFilePath();
        return (real.isEmpty() ? db.params().sqliteFile : real) + QStringLiteral("-lock");
    }
    static DbError lockFileRefused(const QString &name, int error)
    {
        QString why;
        switch (error) {
        case EACCES:
        case EPERM: why = QStringLiteral("没有读写它的权限"); break;
        case EROFS: why = QStringLiteral("它所在的磁盘或文件夹是只读的"); break;
        case ENOSPC:
        case EDQUOT: why = QStringLiteral("磁盘空间不足"); break;
        case ENOENT:
        case ENOTDIR: why = QStringLiteral("它所在的文件夹不存在"); break;
        default: why = QString::fromLocal8Bit(strerror(error)); break;
        }
        return DbError(DbError::Kind::Unusable,
                       QStringLiteral("cannot lock %1: %2").arg(name, QString::fromLocal8Bit(strerror(error))),
                       QStringLiteral("不能使用数据库的锁文件 %1：%2。数据库没有升级；请检查这个文件和它所在文件夹的权限后重试。")
                           .arg(QDir::toNativeSeparators(name), why));
    }
    bool tryLockUpgrade(Database &db, int waitMs) const override
    {
        if (db.upgradeLockFile >= 0) return true;
        const QString name = lockFileOf(db);
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) throw lockFileRefused(name, errno);
        const QDeadlineTimer deadline(waitMs);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR) {
                ::close(fd);
                throw lockFileRefused(name, error);
            }
            if (deadline.hasExpired()) {
                ::close(fd);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        db.upgradeLockFile = fd;
        // Who holds it, for those that wait; the lock holds without it.
        const QByteArray mark = UpgradeHolder::mark().toUtf8();
        if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, mark.constData(), size_t(mark.size()), 0) < 0) {
        }
        return true;
    }
    void unlockUpgrade(Database &db) const override
    {
        if (db.upgradeLockFile < 0) return;
        if (::ftruncate(db.upgradeLockFile, 0) != 0) {
        }
        ::close(db.upgradeLockFile);
        db.upgradeLockFile = -1;
    }
    bool holdsUpgradeLock(Database &db) const override { return db.upgradeLockFile >= 0; }
    // A holder killed leaves its mark behind: it names one only while the
    // lock is held, which a shared lock of the file, refused, tells.
    UpgradeHolder upgradeHolder(Database &db) const override
    {
        const int fd = ::open(QFile::encodeName(lockFileOf(db)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        UpgradeHolder holder;
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            ::flock(fd, LOCK_UN);
        } else {
            char mark[256];
            const ssize_t n = ::pread(fd, mark, sizeof mark, 0);
            if (n > 0) holder = UpgradeHolder::fromMark(QString::fromUtf8(mark, qsizetype(n)));
        }
        ::close(fd);
        return holder;
    }
    bool hasTables(Database &db) const override
    {
        Query q(db, QStringLiteral("select count(*) from sqlite_master where type in ('table', 'view') "
                                   "and name not like 'sqlite\\_%' escape '\\'"));
        q.exec();
        return scalarInt(q) > 0;
    }
};

} // namespace

const Dialect &sqliteDialect()
{
    static const SqliteDialect d;
    return d;
}

}
