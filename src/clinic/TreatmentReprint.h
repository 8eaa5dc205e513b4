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

// What the voucher prints of its money: each line's amount to the fen, the
// amount charged their sum, the balances (or visits) as the card holds them
// to the fen, and the balance after in capitals.
struct Printed {
    QList<TreatmentLine> lines;
    Money payable, discount, before, after;
    QString afterInCapitals;
};
Printed printed(const Voucher &v, bool countCard);

// nullopt when the card has no charged line that day. The card's own
// vouchers, under whatever number it had: a number issued again is another
// card (CardHistory).
std::optional<Voucher> find(db::Database &server, const CardHistory::Holder &card, const QDate &day);

// The company name of the print header (dycsb).
QString companyName(db::Database &server);

}
