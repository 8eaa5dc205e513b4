#pragma once

#include "core/db/Schema.h"

#include <QList>
#include <QString>
#include <utility>

namespace db {

class Database;

// SQLite's online backup: a database in use copied page by page, never as a
// file copy that could catch it half way through a write.
namespace OnlineBackup {

// Copies each open SQLite database into its file as of one moment: every
// source is held under a read transaction until all are copied, so no write
// falls between them. Each copy is written beside its file and renamed into
// place only when all are complete. Throws DbError.
void copyTogether(const QList<std::pair<Database *, QString>> &copies);

// A copy cut short (the program killed half way) left its part and its
// journal in `folder`, as large as the database: taken away at the next copy
// into the folder and at the next start. One another workstation is writing
// now is left alone.
void removeCutParts(const QString &folder);

// Replaces the content of the open database `target` with the database in
// `file`, in one write transaction of the target. Throws DbError.
void restoreInto(const QString &file, Database &target);

// Refuses (DbError naming the file) a file that is damaged or is not a
// database of this program's `side`, or one made by a newer program.
void checkFile(const QString &file, Side side);

}

}
