#include "admin/LocalBackup.h"
#include "core/Workstation.h"
#include "core/db/DbError.h"
#include "core/db/OnlineBackup.h"
#include "core/db/Query.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using db::Query;

namespace {

class LocalBackupTest : public DbTest {
protected:
    void mark(const QString &text)
    {
        Query(local(), QStringLiteral("delete from tb_khb")).exec();
        Query(local(), QStringLiteral("insert into tb_khb(ddbh) values(:t)")).bind(QStringLiteral("t"), text).exec();
    }
    QString marked()
    {
        Query q(local(), QStringLiteral("select ddbh from tb_khb"));
        q.exec();
        return q.next() ? q.text(QStringLiteral("ddbh")) : QString();
    }
    // A mark in the member data: the operator log's row count.
    void markServer(const QString &text)
    {
        Query(server(), QStringLiteral("delete from yhczrz")).exec();
        Query(server(), QStringLiteral("insert into yhczrz(yhmc, sbsj, xbsj) values(:t, '', '')")).bind(QStringLiteral("t"), text).exec();
    }
    QString serverMarked()
    {
        Query q(server(), QStringLiteral("select yhmc from yhczrz"));
        q.exec();
        return q.next() ? q.text(QStringLiteral("yhmc")) : QString();
    }
    QStringList backupFiles() const
    {
        return QDir(LocalBackup::defaultFolder()).entryList(QDir::Files, QDir::Name);
    }
    QStringList expectedFiles() const
    {
        return TestEngine::postgres() ? QStringList{QStringLiteral("pdxvo.db")}
                                      : QStringList{QStringLiteral("hqlndb.db"), QStringLiteral("pdxvo.db")};
    }
    // Writes into a database file that is not open here (a backup copy).
    static void change(const QString &file, const std::function<void(db::Database &)> &what)
    {
        db::Database other(QStringLiteral("backup copy"));
        db::ConnectParams p;
        p.sqliteFile = file;
        other.open(p);
        what(other);
        other.close();
    }
    static QByteArray bytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LocalBackupTest, BackupAndRestoreRoundTripWithTheConnectionReopened)
{
    mark(QStringLiteral("first"));
    const auto b = LocalBackup::backup(LocalBackup::defaultFolder());
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.message, QStringLiteral("数据备份完毕"));
    EXPECT_TRUE(local().isOpen());

    mark(QStringLiteral("second"));
    // A second backup replaces the first.
    ASSERT_TRUE(LocalBackup::backup(LocalBackup::defaultFolder()).ok);
    mark(QStringLiteral("third"));

    const auto r = LocalBackup::restore(LocalBackup::backupFileIn(LocalBackup::defaultFolder()));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("数据已经恢复!"));
    ASSERT_TRUE(local().isOpen());
    EXPECT_EQ(marked(), QStringLiteral("second"));
    // No temporary file is left behind.
    EXPECT_EQ(backupFiles(), expectedFiles());
}

// On the SQLite default the member data is a file of this workstation: it is
// backed up and restored with the local file, as one moment of both. On
// PostgreSQL it is the server's, and the screen says so.
TEST_F(LocalBackupTest, TheMemberDataFileIsBackedUpAndRestoredWithTheLocalFile)
{
    mark(QStringLiteral("local then"));
    markServer(QStringLiteral("server then"));
    ASSERT_TRUE(LocalBackup::backup(LocalBackup::defaultFolder()).ok);
    EXPECT_EQ(backupFiles(), expectedFiles());
    mark(QStringLiteral("local now"));
    markServer(QStringLiteral("server now"));

    const auto r = LocalBackup::restore(LocalBackup::backupFileIn(LocalBackup::defaultFolder()));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(marked(), QStringLiteral("local then"));
    if (TestEngine::postgres()) {
        EXPECT_EQ(serverMarked(), QStringLiteral("server now"));
        EXPECT_FALSE(LocalBackup::includesServer());
        EXPECT_TRUE(LocalBackup::sharedDatabaseNote().contains(QStringLiteral("pg_dump")));
    } else {
        EXPECT_EQ(serverMarked(), QStringLiteral("server then"));
        EXPECT_TRUE(LocalBackup::sharedDatabaseNote().isEmpty());
        // Both or neither: a folder without the member data is refused.
        QFile::remove(LocalBackup::serverBackupFileIn(LocalBackup::defaultFolder()));
        mark(QStringLiteral("kept"));
        const auto missing = LocalBackup::restore(LocalBackup::backupFileIn(LocalBackup::defaultFolder()));
        EXPECT_FALSE(missing.ok);
        EXPECT_TRUE(missing.message.contains(QStringLiteral("hqlndb.db"))) << missing.message.toStdString();
        EXPECT_EQ(marked(), QStringLiteral("kept"));
    }
    EXPECT_TRUE(QDir(folder->file(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());
}

// A backup made at another workstation (or at this one before its id was made
// anew) restores the data, and this workstation keeps its own id: two
// workstations with one id would share their checkout work.
TEST_F(LocalBackupTest, RestoreKeepsThisWorkstationsOwnId)
{
    const QString own = Workstation::ensureId(local());
    mark(QStringLiteral("theirs"));
    ASSERT_TRUE(LocalBackup::backup(LocalBackup::defaultFolder()).ok);
    const QString copy = LocalBackup::backupFileIn(LocalBackup::defaultFolder());
    change(copy, [](db::Database &other) { Workstation::storeId(other, QStringLiteral("other-workstation")); });
    mark(QStringLiteral("ours"));

    const auto r = LocalBackup::restore(copy);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(marked(), QStringLiteral("theirs"));
    Query q(local(), QStringLiteral("select id from workstation"));
    q.exec();
    QStringList ids;
    while (q.next()) ids << q.text(QStringLiteral("id"));
    EXPECT_EQ(ids, QStringList{own});
    EXPECT_EQ(Workstation::id(), own);
}

// A restore another program's write lock makes fail keeps the live data, and
// the copies it made of it in tmp/ go with it: they are member data.
TEST_F(LocalBackupTest, AFailedRestoreLeavesNoCopyOfTheDataBehind)
{
    mark(QStringLiteral("then"));
    markServer(QStringLiteral("then"));
    ASSERT_TRUE(LocalBackup::backup(LocalBackup::defaultFolder()).ok);
    mark(QStringLiteral("now"));
    markServer(QStringLiteral("now"));
    // Waits for the lock briefly, so that the test does not take a minute.
    db::ConnectParams quick = local().params();
    quick.busyTimeoutMs = 200;
    local().close();
    local().open(quick);
    db::Database other(QStringLiteral("other program"));
    other.open(quick);
    Query(other, QStringLiteral("begin immediate")).exec();

    const auto r = LocalBackup::restore(LocalBackup::backupFileIn(LocalBackup::defaultFolder()));
    Query(other, QStringLiteral("rollback")).exec();
    other.close();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(marked(), QStringLiteral("now"));
    EXPECT_EQ(serverMarked(), QStringLiteral("now"));
    const QStringList left = QDir(folder->file(QStringLiteral("tmp"))).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

// A copy given up half way (here: the file size limit stops the log its
// write-ahead header opens) leaves no file of it, the log and its index too.
TEST_F(LocalBackupTest, AGivenUpCopyLeavesNoFileBehind)
{
    QDir(folder->path()).mkpath(QStringLiteral("small"));
    const QString small = folder->file(QStringLiteral("small/one.db"));
    db::Database tiny(QStringLiteral("tiny"));
    db::ConnectParams p;
    p.sqliteFile = small;
    tiny.open(p);
    Query(tiny, QStringLiteral("pragma journal_mode = wal")).exec();
    Query(tiny, QStringLiteral("create table t(x text)")).exec();
    const QString copy = folder->file(QStringLiteral("tmp/one.db"));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 16384; // the copy fits; the log's index (32 KB) does not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool thrown = false;
    try {
        db::OnlineBackup::copyTogether({{&tiny, copy}});
    } catch (const db::DbError &) {
        thrown = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    tiny.close();
    EXPECT_TRUE(thrown);
    const QStringList left = QDir(folder->file(QStringLiteral("tmp"))).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

// A copy cut by a kill left its part and journal, as large as the database:
// the next copy into the folder takes them away, but not one another process
// is writing now.
TEST_F(LocalBackupTest, TheNextCopyTakesAwayWhatACopyCutByAKillLeft)
{
    const QString dir = folder->file(QStringLiteral("cut"));
    QDir().mkpath(dir);
    const auto put = [&dir](const QString &name) {
        QFile f(QDir(dir).filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("half a copy") > 0;
    };
    for (const char *name : {"hqlndb-20261201-101500.db.part", "hqlndb-20261201-101500.db.part-journal", "pdxvo.db.part",
                             "writing.db.part", "notes.txt"})
        ASSERT_TRUE(put(QString::fromLatin1(name)));
    // Another process writing its copy holds a lock of it, as SQLite does.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const QByteArray writing = QFile::encodeName(QDir(dir).filePath(QStringLiteral("writing.db.part")));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(writing.constData(), O_RDWR);
        struct flock l = {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        char c = fd >= 0 && ::fcntl(fd, F_SETLK, &l) == 0 ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) _exit(1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    db::OnlineBackup::copyTogether({{&local(), QDir(dir).filePath(QStringLiteral("pdxvo.db"))}});
    c = 'x';
    EXPECT_EQ(::write(done[1], &c, 1), 1);
    waitpid(child, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("notes.txt"), QStringLiteral("pdxvo.db"), QStringLiteral("writing.db.part")}));
}

// A member-data file from the other side, or a damaged one, never replaces
// a live file; the message names the file.
TEST_F(LocalBackupTest, RestoreChecksEachFileBeforeItReplacesAnything)
{
    if (TestEngine::postgres()) GTEST_SKIP() << "the member data file applies to SQLite";
    mark(QStringLiteral("live"));
    markServer(QStringLiteral("live"));
    ASSERT_TRUE(LocalBackup::backup(LocalBackup::defaultFolder()).ok);
    const QString localCopy = LocalBackup::backupFileIn(LocalBackup::defaultFolder());
    const QString serverCopy = LocalBackup::serverBackupFileIn(LocalBackup::defaultFolder());
    mark(QStringLiteral("now"));
    markServer(QStringLiteral("now"));
    struct Case {
        const char *name;
        std::function<void()> spoil;
        QString names;
    };
    const QList<Case> cases = {
        {"sides swapped", [&] { QFile::remove(localCopy); QFile::copy(serverCopy, localCopy); }, localCopy},
        {"member data cut short", [&] {
             QFile f(serverCopy);
             f.resize(f.size() / 2);
         }, serverCopy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LocalBackup::backup(LocalBackup::defaultFolder()).ok);
        c.spoil();
        const auto r = LocalBackup::restore(localCopy);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(c.names))) << r.message.toStdString();
        EXPECT_EQ(marked(), QStringLiteral("now"));
        EXPECT_EQ(serverMarked(), QStringLiteral("now"));
    }
}

TEST_F(LocalBackupTest, RefusalsLeaveEverythingAsItWas)
{
    const QString live = LocalBackup::liveFile();
    const QString notDb = folder->file(QStringLiteral("note.db"));
    QFile f(notDb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text, not a database");
    f.close();
    const QByteArray before = bytes(live);

    struct Case {
        bool restore;
        QString path;
        const char *message;
    } cases[] = {
        {false, folder->file(QStringLiteral("missing")), "路径不存在，不能备份！"},
        {false, folder->file(QStringLiteral("dat")), "备份路径不对，不能备份！"},
        {false, folder->file(QStringLiteral("dat/")), "备份路径不对，不能备份！"},
        {true, folder->file(QStringLiteral("backup/none.db")), "以前备份的路径或文件找不到,不能恢复！"},
        {true, live, "以前备份的路径或文件不对，不能备份！"},
        {true, folder->file(QStringLiteral("dat/../dat/pdxvo.db")), "以前备份的路径或文件不对，不能备份！"},
    };
    for (const Case &c : cases) {
        const auto r = c.restore ? LocalBackup::restore(c.path) : LocalBackup::backup(c.path);
        EXPECT_FALSE(r.ok) << c.path.toStdString();
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.path.toStdString();
    }
    // A file that is no database is named as damaged.
    EXPECT_EQ(LocalBackup::restore(notDb).message, db::DbError::damagedMessage(QDir::toNativeSeparators(notDb)));
    EXPECT_FALSE(QFileInfo::exists(folder->file(QStringLiteral("missing"))));
    EXPECT_EQ(bytes(live), before);
    EXPECT_TRUE(local().isOpen());
}

TEST_F(LocalBackupTest, RestoreOfAFileThisProgramCannotOpenKeepsTheLiveFile)
{
    mark(QStringLiteral("live"));
    ASSERT_TRUE(LocalBackup::backup(LocalBackup::defaultFolder()).ok);
    const QString newer = LocalBackup::backupFileIn(LocalBackup::defaultFolder());
    change(newer, [](db::Database &other) {
        Query(other, QStringLiteral("insert into schema_version(id, description, applied_at) values('zz-999', 'x', 'x')"))
            .exec();
    });
    const auto r = LocalBackup::restore(newer);
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(local().isOpen());
    EXPECT_EQ(marked(), QStringLiteral("live"));
    EXPECT_FALSE(QFileInfo::exists(LocalBackup::liveFile() + QStringLiteral(".old")));
}

// A target that refuses the write (here: a file size limit, which holds even
// for a privileged user) is reported as a failure; the earlier copy stays.
TEST_F(LocalBackupTest, FailedCopyKeepsTheOldBackup)
{
    mark(QStringLiteral("old"));
    ASSERT_TRUE(LocalBackup::backup(LocalBackup::defaultFolder()).ok);
    const QString target = LocalBackup::backupFileIn(LocalBackup::defaultFolder());
    const QByteArray old = bytes(target);
    ASSERT_GT(old.size(), 8192);
    mark(QStringLiteral("new"));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto r = LocalBackup::backup(LocalBackup::defaultFolder());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("数据备份出错，请确定退出了所有应用程序！"));
    EXPECT_EQ(bytes(target), old);
    EXPECT_EQ(backupFiles(), expectedFiles());
    ASSERT_TRUE(local().isOpen());
    EXPECT_EQ(marked(), QStringLiteral("new"));
}

} // namespace
