/*
 * Turns a query's remaining rows into maps, lower-casing the column names once so keys don't
 * depend on their reported case.
 */
#include "clinic/RecordRows.h"

#include "core/db/Query.h"


QList<QVariantMap> readRecordRows(db::Query &q)
{
    QList<QVariantMap> rows;
    QStringList names = q.columnNames();
    for (QString &n : names) n = n.toLower();
    const int count = int(names.size());
    while (q.next()) {
        QVariantMap r;
        for (int i = 0; i < count; ++i) r.insert(names[i], q.text(i));
        rows << r;
    }
    return rows;
}
