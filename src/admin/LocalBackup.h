#pragma once

#include <QString>

// Backup and restore of this workstation's databases: the local file
// dat/pdxvo.db and, on the SQLite default, the member data dat/hqlndb.db with
// it, as one moment of both (SQLite's online backup, while they stay open).
// The shared PostgreSQL database is the server's to back up (pg_dump).
namespace LocalBackup {

QString liveFile();      // dat/pdxvo.db of the program folder
QString defaultFolder(); // backup/ of the program folder
QString backupFileIn(const QString &folder);       // <folder>/pdxvo.db
QString serverBackupFileIn(const QString &folder); // <folder>/hqlndb.db

// The member data lives in a file of this workstation and is backed up too.
bool includesServer();
// What the screen says about the shared database when it is not included.
QString sharedDatabaseNote();
// The title of the restore's file chooser: which file to pick, and that the
// member data beside it comes back with it.
QString restoreCaption();

struct Result {
    bool ok = false;
    QString message; // what the screen shows
};

Result backup(const QString &folder);
// Restores the chosen local file and, with the member data, the hqlndb.db
// beside it; both or neither.
Result restore(const QString &sourceFile);

}
