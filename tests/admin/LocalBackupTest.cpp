#include "admin/LocalBackup.h"
#include "core/db/Query.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>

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
    EXPECT_EQ(QDir(LocalBackup::defaultFolder()).entryList(QDir::Files), QStringList{QStringLiteral("pdxvo.db")});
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
        {true, notDb, "出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!"},
    };
    for (const Case &c : cases) {
        const auto r = c.restore ? LocalBackup::restore(c.path) : LocalBackup::backup(c.path);
        EXPECT_FALSE(r.ok) << c.path.toStdString();
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder->file(QStringLiteral("missing"))));
    EXPECT_EQ(bytes(live), before);
    EXPECT_TRUE(local().isOpen());
}

TEST_F(LocalBackupTest, RestoreOfAFileThisProgramCannotOpenKeepsTheLiveFile)
{
    mark(QStringLiteral("live"));
    ASSERT_TRUE(LocalBackup::backup(LocalBackup::defaultFolder()).ok);
    const QString newer = LocalBackup::backupFileIn(LocalBackup::defaultFolder());
    {
        db::Database other(QStringLiteral("newer"));
        db::ConnectParams p;
        p.sqliteFile = newer;
        other.open(p);
        Query(other, QStringLiteral("insert into schema_version(id, description, applied_at) values('zz-999', 'x', 'x')"))
            .exec();
        other.close();
    }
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
    EXPECT_EQ(QDir(LocalBackup::defaultFolder()).entryList(QDir::Files), QStringList{QStringLiteral("pdxvo.db")});
    ASSERT_TRUE(local().isOpen());
    EXPECT_EQ(marked(), QStringLiteral("new"));
}

} // namespace
