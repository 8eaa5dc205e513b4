#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Database;
class Transaction;
}

// Saves that commit on the server database and then write this workstation's
// local one. The pending lines carry a key that the stored document records
// under a unique key, so a save repeated after a failed local step finds its
// document instead of storing it twice; and the local step, which cannot undo
// the committed save, reports "saved, but …" instead of failing.
namespace TwoDatabaseSave {

// The column of the key, in the local work table and the server's document.
inline const QString KeyColumn = QStringLiteral("savekey");

// The key of the pending lines of a local work table. Lines without one (added
// after the others, or by an older program) take the others' key; a table
// without any key gets a new one.
QString pendingKey(db::Database &local, const QString &table);
// The same, given the key of every pending line as just read: lines that all
// carry one key need nothing read or written again.
QString pendingKey(db::Database &local, const QString &table, const QStringList &keysRead);

// The key a line added to a local work table takes, as an SQL expression of
// `parameter` (bound to newKey()): the pending lines' key, or a new one. A save
// of lines keyed as they were added writes nothing local before its server
// transaction: pendingKey() finds the key in place.
QString keyOfAddedLine(const QString &table, const QString &parameter);
QString newKey();

// Runs the local step that follows a committed save. Empty when it ran;
// otherwise `saved` followed by "，但" and what failed.
QString afterCommit(const QString &saved, const std::function<void()> &step);
// Commits `server`, then runs the step as afterCommit() does, in one
// transaction of the local database `local`: a step that fails leaves it as it
// was. The step is written while the server makes the commit durable and kept
// once the commit holds: a commit that fails is thrown and leaves the
// workstation as it was. Only for a step whose loss a power cut may bring back
// (the key finds the booking): written ahead, it does not wait for the disk.
QString commitThen(db::Transaction &server, db::Database &local, const QString &saved, const std::function<void()> &step);

}
