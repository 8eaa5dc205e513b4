#pragma once

#include <QList>
#include <QString>
#include <utility>

// Sheet rows named in an import's closing note, counted from 1 as the
// spreadsheet program shows them.
namespace SheetRows {

// A row whose write the database refused, and its reason.
struct Refused {
    int row;
    QString why;
};

// The rows left out and why, "跳过3行：第2行没有编号，第4、5行没有名称。", from
// each list of rows with the words after it, and the rows the database
// refused with the first one's reason; empty when no row was left out.
QString skipped(const QList<std::pair<QList<int>, QString>> &reasons, const QList<Refused> &refused = {});

}
