#pragma once

#include <QString>

namespace db {

class Database;

// Tells Query's observer of a statement run without a Query (a transaction's
// begin, commit, rollback and savepoints), so that what the program sends is
// seen whole.
void observeStatement(Database &db, const QString &sql);

}
