#include "core/db/RowBatches.h"

#include "core/db/DbError.h"
#include "core/db/Transaction.h"

#include <algorithm>

namespace db {

int writeRows(Database &db, int count, const std::function<bool(int)> &write,
              const std::function<void(int, const DbError &)> &refused, const std::function<void(int, int)> &progress)
{
    int stored = 0;
    for (int i = 0; i < count;) {
        const int storedBefore = stored, passedBefore = i;
        try {
            // On PostgreSQL a row's writes and its savepoint's go out together:
            // it waits for the server at its look-ups and at its release only.
            Pipeline ahead(db);
            Transaction t(db);
            for (const int end = std::min(count, i + RowsATransaction); i < end; ++i) {
                Savepoint row(db);
                try {
                    const bool wrote = write(i);
                    // A write sent ahead is refused at the release at the latest.
                    row.release();
                    stored += wrote;
                } catch (const DbError &e) {
                    if (!row.rollback()) throw;
                    refused(i, e);
                }
            }
            t.commit();
        } catch (const RowsCutShort &) {
            throw;
        } catch (const DbError &e) {
            throw RowsCutShort(e, storedBefore, passedBefore);
        }
        // Heard with no transaction open: a screen that lets its timers run
        // meanwhile (a board's refresh) must not run them inside this one.
        if (progress) progress(i, count);
    }
    return stored;
}

} // namespace db
