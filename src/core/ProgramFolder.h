#pragma once

#include <QString>
#include <memory>

class QLockFile;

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

// One program per program folder: two would share its local database, and
// with it the workstation id that keeps their bills apart. The lock file is
// held while the returned object lives; nullptr when another running program
// holds it (one that ended without freeing it does not count).
std::unique_ptr<QLockFile> lockRun();
// What the second program tells before it ends.
QString alreadyRunningMessage();
}
