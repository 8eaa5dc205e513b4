/*
 * Resolves paths below one base folder, creates the working folders and guards the base folder
 * with a lock file. Folder and program name come from two file-level strings set by setPath; while
 * one is empty, the running executable supplies it. The other functions reach the folder through
 * path(), so setPath has to run before them to redirect them.
 */
#include "core/ProgramFolder.h"

#include "core/OwnerOnly.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {
QString g_path;
QString g_program;
}

QString ProgramFolder::path()
{
    if (g_path.isEmpty()) return QCoreApplication::applicationDirPath();
    return g_path;
}

QString ProgramFolder::file(const QString &relative)
{
    return QDir(path()).filePath(relative);
}

QString ProgramFolder::programFileName()
{
    if (g_program.isEmpty()) return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return g_program;
}

void ProgramFolder::setPath(const QString &folder, const QString &programFileName)
{
    g_path = folder;
    g_program = programFileName;
}

// A folder that fails does not stop the others from being tried; the result is true only if all
// succeeded.
bool ProgramFolder::ensureWorkingFolders()
{
    QDir dir(path());
    bool ok = dir.mkpath(QStringLiteral("pic"));
    // The databases, their backups and the copies a restore sets aside.
    for (const char *sub : {"dat", "tmp", "backup"})
        ok = OwnerOnly::makeFolder(dir.filePath(QString::fromLatin1(sub))) && ok;
    return ok;
}

std::unique_ptr<QLockFile> ProgramFolder::lockRun()
{
    auto lock = std::make_unique<QLockFile>(file(QStringLiteral("velmora.lock")));
    // Held for the whole run, however long: only a holder that is gone frees it.
    lock->setStaleLockTime(0);
    // A timeout of 0 gives up at once instead of waiting for the other program.
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

QString ProgramFolder::alreadyRunningMessage()
{
    return QStringLiteral("本程序已经在运行！同一个程序文件夹一次只能运行一个程序，请切换到已经打开的窗口。");
}
