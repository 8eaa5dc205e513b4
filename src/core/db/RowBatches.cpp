#include "core/db/RowBatches.h"

#include "core/db/DbError.h"
#include "core/db/Transaction.h"

#include <algorithm>

namespace db {

void writeRows(Database &db, int count, const std::function<void(int)> &write,
               const std::function<void(int, const DbError &)> &refused, const std::function<void(int, int)> &progress)
{
    for (int i = 0; i < count;) {
        Transaction t(db);
        for (const int end = std::min(count, i + RowsATransaction); i < end; ++i) {
            Savepoint row(db);
            try {
                write(i);
                row.release();
            } catch (const DbError &e) {
                if (!row.rollback()) throw;
                refused(i, e);
            }
            if (progress) progress(i + 1, count);
        }
        t.commit();
    }
}

} // namespace db
