#pragma once

#include <QString>

// Backup and restore of the workstation's local database file. The file is
// copied only while its connection is closed, through a temporary file that
// replaces the target only when complete and checked.
namespace LocalBackup {

QString liveFile();      // dat/pdxvo.db of the program folder
QString defaultFolder(); // backup/ of the program folder
QString backupFileIn(const QString &folder);

struct Result {
    bool ok = false;
    QString message; // what the screen shows
};

Result backup(const QString &folder);
Result restore(const QString &sourceFile);

// Copies `source` over `target`: written to a temporary file beside the
// target, compared with the source, then renamed into place. The old target
// stays untouched on any failure. `error` receives the reason.
bool copyReplacing(const QString &source, const QString &target, QString *error = nullptr);

}
