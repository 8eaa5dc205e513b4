#include "core/ProgramFolder.h"
#include "support/DbFixture.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <gtest/gtest.h>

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

}
