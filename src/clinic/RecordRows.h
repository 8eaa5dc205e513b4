#pragma once

#include <QList>
#include <QVariantMap>

namespace db { class Query; }

// Every remaining row of an executed query, each column as the text the
// screens show, keyed by the lower-case column name.
QList<QVariantMap> readRecordRows(db::Query &q);
