#pragma once

#include "core/db/DbError.h"

#include <functional>

namespace db {

class Database;

// What writeRows throws for a failure that takes its transaction along: the
// failure itself (its kind and message), and what the transactions before it
// stored, so an import can say how far it came.
class RowsCutShort : public DbError {
public:
    RowsCutShort(const DbError &cause, int stored, int passed)
        : DbError(cause.kind(), QString(), cause.message()), stored_(stored), passed_(passed)
    {
    }
    // Rows stored, and rows gone through (stored or left out) before the cut.
    int stored() const { return stored_; }
    int passed() const { return passed_; }

private:
    int stored_, passed_;
};

// An import's rows written many to a transaction, each behind a savepoint: a
// commit a row makes thousands of rows take minutes. `write(i)` writes row i
// and returns true, or writes nothing and returns false; the rows stored are
// counted and their count returned. A row whose write is refused is undone and told to
// `refused(i, error)`, which may rethrow it, and the others are stored. A
// failure that takes the transaction along (a lost connection, a full disk)
// is thrown as RowsCutShort: the transactions before it stay. `progress(done, count)` is
// heard after each transaction's commit. The rows are written inside a
// Pipeline: `write` uses the connection through Query and Transaction only.
int writeRows(Database &db, int count, const std::function<bool(int)> &write,
               const std::function<void(int, const DbError &)> &refused,
               const std::function<void(int, int)> &progress = {});

// Rows a transaction: under the 64 subtransactions a PostgreSQL session
// keeps in shared memory (past them every other session's snapshot reads
// pg_subtrans while the import is open), and a fraction of a second's worth,
// so that one holds the write lock no longer than a save does.
constexpr int RowsATransaction = 60;

} // namespace db
