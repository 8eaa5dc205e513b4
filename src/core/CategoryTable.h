#pragma once

#include <QList>
#include <QString>

namespace db {
class Database;
}

// A self-referencing table of category nodes (id, parent id, caption) as the
// category tree keeps it. The root has id 0 and no row. Table and column names
// come from code, captions are always bound.
struct CategoryTableDef {
    QString table;
    QString idColumn;
    QString parentColumn;
    QString captionColumn;

    // The goods categories.
    static CategoryTableDef goods();
};

struct CategoryRow {
    int id = 0;
    int parent = 0;
    QString caption;
};

namespace CategoryTable {

// Every row, by id.
QList<CategoryRow> load(db::Database &db, const CategoryTableDef &def);
// The largest id stored; 0 for an empty table.
int maxId(db::Database &db, const CategoryTableDef &def);
// A new row; kmh gets the id as text and kmm the caption given at creation.
void insert(db::Database &db, const CategoryTableDef &def, int id, int parent, const QString &caption);
// Changes the caption column only.
void rename(db::Database &db, const CategoryTableDef &def, int id, const QString &caption);
// Deletes the node's row and every row below it, deepest rows first, all or nothing.
void deleteSubtree(db::Database &db, const CategoryTableDef &def, int id);
// The node's ancestors walking up from its parent: `count` ids, 0 once the
// walk passes the root or reaches an id without a row.
QList<int> ancestors(db::Database &db, const CategoryTableDef &def, int id, int count);

}
