#include "core/db/Rows.h"

#include "core/db/Query.h"

#include <QSqlRecord>

Rows fetchRows(db::Query &q)
{
    Rows rows;
    const QSqlRecord rec = q.raw().record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    while (q.next()) {
        Row r;
        for (const QString &n : names) r.insert(n.toLower(), q.text(n));
        rows << r;
    }
    return rows;
}
