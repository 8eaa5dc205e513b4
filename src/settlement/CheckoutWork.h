#pragma once

#include "core/Money.h"
#include "members/CardHistory.h"
#include "settlement/SettledBill.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Database;
}

// What the checkout of one workstation works on: its rows of `ftjzmxlsb` (the
// bill's lines) and of `zbjzfjb` (the bill's tables), and the discounts the
// checkout dialog writes into the lines while the operator is still choosing.
namespace CheckoutWork {

struct Table {
    QString fjh, fjmc;
};

struct Line {
    qint64 iid = 0;
    QString fjh, xmmc, xmmcbz, dl, zdlsh, reallsh, sgdh, bz;
    double sl = 0;
    double zkd = 10;
    Money yfhdj, xsje, zkhje, zkdj;
    QDateTime djsj;
};

// The flags of a charge item that the checkout obeys (`sfxmb`).
struct Item {
    bool discount = false;  // Sfcyyf
    bool points = false;    // sfcyjf
    bool stock = false;     // Sfcykc
    Money commission;       // Ygtc, per unit
};

// The bill's tables in the order they were chosen.
QList<Table> tables(db::Database &db, const QString &workstation);
// The bill's lines in `iid` order.
QList<Line> lines(db::Database &db, const QString &workstation);
// The rows of a work table (`ftjzmxlsb`, `ftqdbj`) of one workstation, or the
// lines of a settled bill, in `iid` order.
QList<Line> lines(db::Database &db, const BillWork &work);
QList<Line> settledLines(db::Database &db, const QString &reallsh);
// The items of the bill's lines by name (case-folded); the first row of a
// name counts, as every look-up by name does.
QHash<QString, Item> items(db::Database &db, const QString &workstation);
QHash<QString, Item> items(db::Database &db, const BillWork &work);
QHash<QString, Item> settledItems(db::Database &db, const QString &reallsh);
Item itemOf(const QHash<QString, Item> &items, const QString &xmmc);

// What a bill charges of an amount: to the fen, for every method.
Money due(const Money &amount);

Money grossTotal(db::Database &db, const QString &workstation);      // sum of xsje
Money discountedTotal(db::Database &db, const QString &workstation); // sum of zkhje

// How a bill's lines are priced: the rate its discountable lines of some
// quantity take (a line of quantity 0 keeps rate 10), and whether their unit
// price after discount takes it too. Every other line is charged its gross
// amount at rate 10.
struct RateRule {
    double rate = 10;
    bool unitPrice = false; // zkdj is discounted as well
};

// What a bill may be priced at besides its method: a manual rate ticked, the
// card looked up, the credit-account unit chosen.
struct Rates {
    std::optional<double> manual, card, unit;
};

// The one rule a bill's lines are priced by: the method it is settled with.
// The manual rate for the methods that take one, the card's rate for the
// card methods (and the second "." the card box looks a card up at), the
// unit's for a credit account; every other method charges the gross amounts.
// A rate the lines held before, under another method, counts for nothing.
RateRule ruleFor(int method, const Rates &rates);

// Prices the work rows of `work` by `rule` from their gross amounts, every
// line's zkhje to the fen (Money::partsToFen); returns the sum of zkhje
// before it went to the fen, whose due() is what the lines add up to. A
// rate outside 0..10 throws CheckoutRefused and writes nothing.
Money applyRate(db::Database &db, const BillWork &work, const RateRule &rule);
// The sum of zkhje the lines would have under `rule`, before the fen; writes nothing.
Money pricedTotal(const QList<Line> &lines, const QHash<QString, Item> &items, const RateRule &rule);

// The checkout dialog: this workstation's lines priced for `method` with
// the rates the dialog holds for it; the sum before the fen. The unit price
// after discount is left to the settlement, which discounts the price a line
// came with once.
Money price(db::Database &db, const QString &workstation, int method, const Rates &rates);

// A stored-value card pays the bill from its balance: the card flag says "是"
// and it is not a count card. Every other card is a non-stored-value card.
bool isStoredValue(const QString &kbz, const QString &sfcsk);

// The card look-up of the dialog's card box.
struct CardLookup {
    QString refusal;     // message when the look-up stops; empty otherwise
    bool clearCard = false;
    QString name;        // khmc
    Money balance;       // ye
    QString memberType;  // klx
    QString discount;    // the member type's rate as text
    bool needsPassword = false;
    bool discounted = false;  // the lines got the card's rate
    Money discountedTotal;
    std::optional<double> rate; // the rate the lines got, when they did
    CardHistory::Holder card;   // the card found, number and key
};
// For the card methods (and the second "."), the card's kind is checked and
// the lines priced at its rate; a card that cannot pay leaves them at the
// method's own price.
CardLookup lookUpCard(db::Database &db, const QString &workstation, const QString &card, int method);

// The credit-account units as the unit list shows them: code, blank, name.
QStringList creditUnitItems(db::Database &db);
// The unit code of a list item: the text before its first blank.
QString creditUnitCode(const QString &item);
// The unit's rate (`qddwb`.`zkd`); nullopt when there is no such unit.
// Throws CheckoutRefused for a stored rate outside 0..10.
std::optional<double> creditUnitRate(db::Database &db, const QString &code);
// Writes the unit's rate into the discountable lines; the sum after it.
Money chooseCreditUnit(db::Database &db, const QString &workstation, const QString &item);

// The manual discount, for the methods that take one: discountable lines take
// the rate, the others their gross amount; without a rate every line goes back
// to its gross amount. The sum after it.
Money applyManualRate(db::Database &db, const QString &workstation, int method, std::optional<double> rate);

// The amount-off box as the bill takes it, read from its text (empty is 0):
// money given at the till, so to the fen. Text that is no amount, a negative
// amount, or one past the fen ("0.005", "0.00005") is refused
// (CheckoutRefused) with a message naming the box; with cash and voucher the
// box holds the voucher part.
Money givenOff(int method, const QString &text);
// The invoice amount (发票金额) as a bill stores it: zero when no invoice is
// asked for; money to the fen, not below zero, else refused (CheckoutRefused)
// naming the box. Nothing for an empty box.
std::optional<Money> invoiceAmount(bool asked, const QString &text);

// What a bill takes once the amount given off is off it: the amount due (a
// total taken to the fen by due()) less the amount given off, itself to the
// fen (givenOff), so that the result is to the fen. The stored header,
// the prints and every change box go by it.
Money afterDiscount(const Money &amount, const Money &discount);
// The header's zkhje of a bill settled or repaid with `method`: what it
// takes after the amount given off; with cash and voucher the box holds the
// voucher part, which pays the bill rather than comes off it.
Money charged(int method, const Money &amount, const Money &discount);
// An amount given off beyond the amount due is refused (CheckoutRefused).
void checkDiscount(const Money &due, const Money &discount);

// The change to give, to the fen: received − afterDiscount(due, discount);
// nullopt when a box is not a number, or the amount off is one the bill
// refuses (past the fen).
std::optional<Money> change(const QString &received, const QString &due, const QString &discount);

// A stored rate outside 0..10 is refused, never applied: what the cashier is
// told, naming the member type or the credit unit that holds it.
QString memberRateRefusal(const QString &memberType, double rate);
QString unitRateRefusal(const QString &unitCode, double rate);

// A rate or quantity as plain text ("8.5", "10").
QString plainNumber(double v);

}
