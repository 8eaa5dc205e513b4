#include "clinic/RecordRows.h"

#include "core/db/Query.h"

#include <QSqlRecord>

QList<QVariantMap> readRecordRows(db::Query &q)
{
    QList<QVariantMap> rows;
    const QSqlRecord rec = q.raw().record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    while (q.next()) {
        QVariantMap r;
        for (const QString &n : names) r.insert(n.toLower(), q.text(n));
        rows << r;
    }
    return rows;
}
