#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>
#include <stdexcept>

// Every number a user types, in a box or in a grid cell, is read here and only
// here: a finite plain decimal (optional sign, ASCII digits, at most one point,
// blanks around ignored). "nan", "inf", "1e5", "1,000", "1o" and "5元" are not
// numbers, so a typing slip is refused instead of stored as 0, NULL or NaN.
namespace TypedNumber {

bool isPlain(const QString &text);
// Nothing for empty text as for anything that is not a plain decimal.
std::optional<double> read(const QString &text);
// An amount: a plain decimal within Money's range; nothing otherwise.
std::optional<Money> readMoney(const QString &text);

// An amount taken at the till (an amount off, cash received, a card's issue
// or top-up, an invoice) is money to the fen: no figure past it is stored.
bool isToTheFen(const Money &amount);
// Whether typed text stays within the fen: false only for a plain decimal
// with a digit other than zero past it ("10.500" is to the fen); text that is
// no number is left to the read that refuses it.
bool isToTheFen(const QString &text);
// The same for `places` decimals.
bool hasAtMostDecimals(const QString &text, int places);

// What a box of each kind takes. A key filter only hints at it: paste, drag
// and drop and input methods pass a filter, so a save reads the box's text
// by its kind and refuses, naming the box, what a key could not have typed.
enum class Kind {
    Amount,    // money to the fen, not negative: charged, paid, given off, issued
    UnitPrice, // money to the ten-thousandth, not negative; may keep its decimals
    Quantity,  // a decimal, not negative
    Rate,      // in tenths, 0 to 10
    Points,    // to two decimals, not negative
};
// The refusal of `text` in a box of `kind` titled `what`; empty when it reads.
// Empty text is refused too: callers that allow an empty box test for it first.
QString refusal(Kind kind, const QString &text, const QString &what);

// A rate in tenths ("打几折"): 10 is the full price, 0 free.
constexpr double MinRate = 0, MaxRate = 10;
constexpr bool isRate(double rate) { return rate >= MinRate && rate <= MaxRate; }

}

// A typed value refused; what() names the box or column, for the user.
class TypedNumberError : public std::runtime_error {
public:
    explicit TypedNumberError(const QString &message);
    QString message() const { return QString::fromStdString(what()); }
};

// The reads that refuse with a message naming `what` (the box or column
// title; may be empty). Empty text is refused as well: callers that allow
// an empty box test for it first.
double ReadTypedNumber(const QString &text, const QString &what);
Money ReadTypedMoney(const QString &text, const QString &what);
// The reads of each kind (TypedNumber::Kind), refused with a message naming `what`.
Money ReadTypedAmount(const QString &text, const QString &what);
Money ReadTypedUnitPrice(const QString &text, const QString &what);
double ReadTypedQuantity(const QString &text, const QString &what);
double ReadTypedPoints(const QString &text, const QString &what);
// "优惠金额最多两位小数！": the refusal of an amount typed past the fen.
QString PastTheFenMessage(const QString &what);
// A whole number that fits an int.
int ReadTypedInteger(const QString &text, const QString &what);
// A rate from 0 to 10 (Kind::Rate).
double ReadTypedRate(const QString &text, const QString &what);
// The message for a rate outside 0..10.
QString RateRangeMessage(const QString &what);
