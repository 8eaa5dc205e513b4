#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace db { class Query; }

// A row read for a grid or a pick list: every column as the text the screens
// show, keyed by the lower-case column name.
using Row = QMap<QString, QString>;
using Rows = QList<Row>;

// Reads all remaining rows of an executed query.
Rows fetchRows(db::Query &q);
