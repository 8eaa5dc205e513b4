#include "core/db/Rows.h"

#include "core/db/Query.h"


Rows fetchRows(db::Query &q)
{
    Rows rows;
    QStringList names = q.columnNames();
    for (QString &n : names) n = n.toLower();
    const int count = int(names.size());
    while (q.next()) {
        Row r;
        for (int i = 0; i < count; ++i) r.insert(names[i], q.text(i));
        rows << r;
    }
    return rows;
}
