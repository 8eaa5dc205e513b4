#pragma once

#include "clinic/TreatmentWorkTable.h"
#include "members/CardHistory.h"

#include <QDate>
#include <optional>

namespace db {
class Database;
}

// The last treatment voucher of a card or medical record on one day, for the
// voucher printed again.
namespace TreatmentReprint {

struct Voucher {
    QString number;
    Money balanceBefore; // yye of its ledger row
    QList<TreatmentLine> lines;
    TreatmentTotals totals;
};

// nullopt when the card has no charged line that day. The card's own
// vouchers, under whatever number it had: a number issued again is another
// card (CardHistory).
std::optional<Voucher> find(db::Database &server, const CardHistory::Holder &card, const QDate &day);

// The company name of the print header (dycsb).
QString companyName(db::Database &server);

}
