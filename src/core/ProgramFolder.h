#pragma once

#include <QString>

// The folder of the executable: settings file, dat/, report/, pic/, tmp/,
// backup/, help/ live here. Tests point it at a temporary folder.
namespace ProgramFolder {
QString path();
// Full path of a file or folder below the program folder ("dat/pdxvo.db").
QString file(const QString &relative);
// Name of the program file, used for the settings file name.
QString programFileName();
void setPath(const QString &folder, const QString &programFileName = QStringLiteral("velmora"));
// Creates the working folders that may be missing: dat, pic, tmp, backup.
bool ensureWorkingFolders();
}
