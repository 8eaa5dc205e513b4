#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/db/Database.h"
#include "core/db/OnlineBackup.h"
#include "core/db/Query.h"
#include "support/DbFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(ProgramFolder, OneProgramFolderRunsOneProgramAtATime)
{
    TempProgramFolder folder;
    std::unique_ptr<QLockFile> first = ProgramFolder::lockRun();
    ASSERT_TRUE(first);
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("velmora.lock"))));
    EXPECT_FALSE(ProgramFolder::lockRun());
    EXPECT_TRUE(ProgramFolder::alreadyRunningMessage().contains(QStringLiteral("已经在运行")));

    first.reset();
    std::unique_ptr<QLockFile> again = ProgramFolder::lockRun();
    EXPECT_TRUE(again);
    again.reset();

    // A program that ended without freeing the lock does not hold it.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QFile stale(folder.file(QStringLiteral("velmora.lock")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(pid) + "\nvelmora\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    stale.close();
    EXPECT_TRUE(ProgramFolder::lockRun());
}

// The settings with the database password, the databases of members and
// records with their journals, and their backups: no other user of the
// machine reads them, whatever the usual file mode is.
TEST(ProgramFolder, DataBackupsAndSettingsAreTheOwnersAlone)
{
    const mode_t usual = umask(022);
    TempProgramFolder folder;
    const auto mode = [&](const char *relative) {
        struct stat st {};
        if (stat(QFile::encodeName(folder.file(QString::fromUtf8(relative))).constData(), &st) != 0) return std::string("none");
        return QString::number(st.st_mode & 0777, 8).toStdString();
    };
    const std::string owner = "600", ownerFolder = "700";

    for (const char *sub : {"dat", "tmp", "backup"}) EXPECT_EQ(mode(sub), ownerFolder) << sub;

    { Settings s; } // a new settings file, saved when the settings go
    EXPECT_EQ(mode("velmora.ini"), owner);
    ASSERT_TRUE(QFile::setPermissions(folder.file(QStringLiteral("velmora.ini")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    { Settings s; }
    EXPECT_EQ(mode("velmora.ini"), owner); // an existing one is rewritten for its owner alone

    {
        db::ConnectParams p;
        p.engine = db::Engine::SQLite;
        p.sqliteFile = folder.file(QStringLiteral("dat/hqlndb.db"));
        db::Database db(QStringLiteral("owner-only"));
        db.open(p);
        db::Query(db, QStringLiteral("create table t (a integer)")).exec();
        db::Query(db, QStringLiteral("pragma journal_mode = wal")).exec();
        db::Query(db, QStringLiteral("insert into t values (1)")).exec();
        EXPECT_EQ(mode("dat/hqlndb.db"), owner);
        EXPECT_EQ(mode("dat/hqlndb.db-wal"), owner);
        db::OnlineBackup::copyTogether({{&db, folder.file(QStringLiteral("backup/hqlndb.db"))}});
        EXPECT_EQ(mode("backup/hqlndb.db"), owner);
    }
    umask(usual);
}
}

