#pragma once

#include "core/Money.h"
#include "core/db/Rows.h"

#include <QString>
#include <memory>

namespace db {
class Database;
class KeyedList;
}
struct ChargeContext;

// The charged treatment lines (xhpzh) by day, card, kind, technician, branch
// and state, and the receipt of one voucher printed again.
namespace ChargeDetailQuery {

enum class CardKind { All, StoredValue, CountCard, WalkIn };

struct Filter {
    QString from, to; // date texts as typed
    QString card;     // exact card or record number; "0000" for walk-ins
    CardKind kind = CardKind::All;
    QString technician; // start of the name
    QString branch;     // "所有": any
    QString state;      // "所有", "正常消费", "冲正消费"
};

struct Totals {
    Money gross;     // xhje
    Money net;       // yhhje
    double quantity = 0;
};

struct Result {
    Rows rows;
    Totals totals;
};

// Throws ChargeRefused("日期不能为空！") for an empty date box and
// std::runtime_error for one that is not a date.
Result run(db::Database &server, const Filter &f);

// The same for a grid that reads as it shows: the list, read a page at a
// time, and the totals from the database.
struct Open {
    std::shared_ptr<const db::KeyedList> rows;
    Totals totals;
};
Open open(db::Database &server, const Filter &f);

// Fills the print tables with the voucher `number`; the balance captions follow
// the count-card flag of the line it was chosen from.
void fillReceipt(db::Database &server, db::Database &local, const QString &number, const QString &lineCardFlag,
                 const ChargeContext &ctx);

}
