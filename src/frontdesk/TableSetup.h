#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Database; }

// A dining table or room as the setup grid edits it (the opening columns
// belong to the board and the cashier).
struct DiningTableRow {
    qint64 iid = 0; // 0: not stored yet
    qint64 xh = 0;
    QString fjh, fjmc, fjzt, ftlx;
    std::optional<int> edrs;
    bool sfjf = false;
    int xybxs = 30, dybxs = 60;
    Money bxfy;
};

namespace TableSetup {

// Text of a refusal; empty text means refused without a message.
using Refusal = std::optional<QString>;

QStringList tableTypes(db::Database &db);
QList<DiningTableRow> list(db::Database &db);
// A new grid row with the grid's defaults.
DiningTableRow newRow(const QString &type);
// Inserts a new row through the row rule. For a stored row, writes only the
// columns where `row` differs from `loaded` (never the status or the opening
// columns) and reads the row back into `row`.
Refusal save(db::Database &db, const DiningTableRow &loaded, DiningTableRow &row);
// The same, `loaded` being the row as stored now.
Refusal save(db::Database &db, DiningTableRow &row);
// The stored row; nothing when another workstation deleted it.
std::optional<DiningTableRow> find(db::Database &db, qint64 iid);
void setRoomFee(db::Database &db, qint64 iid, bool sfjf);
// Deletes one table and renumbers the display numbers in list order.
void remove(db::Database &db, qint64 iid);
void clear(db::Database &db);

// Generates the numbers `from`..`to` (as typed) with an optional letter in
// front; existing numbers are skipped. Returns a refusal message, or
// nothing when the run was stored.
Refusal generate(db::Database &db, const QString &from, const QString &to, const QString &type,
                 const QString &letter);

}
