#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

bool ProgramFolder::ensureWorkingFolders()
{
    QDir dir(path());
    bool ok = true;
    for (const char *sub : {"dat", "pic", "tmp", "backup"})
        ok = dir.mkpath(QString::fromLatin1(sub)) && ok;
    return ok;
}
