#pragma once

#include <QList>
#include <QString>

// Sheet rows named in an import's closing note, counted from 1 as the
// spreadsheet program shows them.
namespace SheetRows {

// "第3、5行", the first ten of a long list followed by the count.
QString list(const QList<int> &rows);

}
