#pragma once

#include <QString>
#include <functional>

namespace db {

class Database;
class Query;

// Many rows of one table written with few statements: a save waits on the
// server once for as many rows as a statement takes, not once a row.
// `head` is "insert into t(a, b, …)", `row` one row's value list with named
// parameters ("(:a, coalesce(:b, 0))"); `bind` binds the parameters of row
// `index` on `q`, each parameter named through `name`. Rows are written in
// their order. Inside a Pipeline they go in statements of 1, 2, 4, 8 … rows,
// the fewest that add up to them: sent ahead, a statement costs no wait of its
// own, and the few shapes stay prepared on the session whatever the count.
using RowName = std::function<QString(const char *parameter)>;
void insertRows(Database &db, const QString &head, const QString &row, int rows,
                const std::function<void(Query &q, int index, const RowName &name)> &bind);
// Prepares on the session the statements insertRows() sends inside a Pipeline
// for up to `rows` rows, so that a first save finds them ready.
void prepareInsertRows(Database &db, const QString &head, const QString &row, int rows);

}
