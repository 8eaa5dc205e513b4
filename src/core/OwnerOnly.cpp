/*
 * Creates folders and files with owner-only modes, counting one that already exists as success.
 */
#include "core/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool OwnerOnly::makeFolder(const QString &folder)
{
    const QFileInfo fi(folder);
    if (fi.isDir()) return true;
    const QString parent = fi.absolutePath();
    if (!QDir().mkpath(parent)) return false;
    return QDir(parent).mkdir(fi.fileName(), FolderMode) || QFileInfo(folder).isDir();
}

bool OwnerOnly::createFile(const QString &file)
{
    if (QFileInfo::exists(file)) return true;
    QFile f(file);
    // NewOnly makes the open fail, rather than truncate, when the file appeared after the check
    // above.
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly, FileMode) || QFileInfo::exists(file);
}
