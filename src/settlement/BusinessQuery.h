#pragma once

#include "core/Money.h"
#include "core/report/RowSource.h"

#include <QString>
#include <memory>
#include <stdexcept>

namespace db { class Database; }

// The card-consumption ledger (xhpzhhz) listed by date, card, card kind,
// technician and branch, with the totals of gross and discounted amounts.
namespace BusinessQuery {

enum class CardKind { All, StoredValue, CountCard, WalkIn };

// The walk-in card number.
QString walkInCard();

struct Filter {
    QString from, to;  // date box texts
    QString card;      // exact card or record number; empty: any
    CardKind kind = CardKind::All;
    QString technician; // start of the technician's name; empty: any
    QString branch;     // "所有": any
};

// A refusal with the text to show.
struct Refused : std::runtime_error {
    explicit Refused(const QString &text) : std::runtime_error(text.toStdString()) {}
};

struct Result {
    std::shared_ptr<report::RecordRows> rows; // in voucher-number order
    Money gross, discounted;
    bool isEmpty() const { return !rows || rows->rowCount() == 0; }
};

// Walk-in rows carry no balance: zeroes a balance left on them. Running it
// again changes nothing.
void correctWalkInRows(db::Database &server);

// Throws Refused for an empty or unreadable date, db::DbError from the engine.
// The totals are only meaningful when rows were found.
Result query(db::Database &server, Filter filter);

// The settled-bill lines (ftxhmxb) whose bill number is `voucher`, in iid order.
std::shared_ptr<report::RecordRows> details(db::Database &server, const QString &voucher);

}
