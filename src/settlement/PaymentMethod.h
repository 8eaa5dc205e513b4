#pragma once

#include <QString>
#include <QStringList>

// The checkout's list of settlement methods, in its fixed order: the position
// chosen selects the handling, the text is what a settled bill stores.
namespace PaymentMethod {

enum Index {
    Cash = 0,             // "现金结帐"
    FirstGap = 1,         // "."
    UnionPayCard = 2,     // "银联卡结帐"
    ToGuestRoom = 3,      // "转入客房帐单"
    Hospitality = 4,      // "招待"
    CreditCard = 5,       // "信用卡"
    Cheque = 6,           // "支票"
    StoredValueCard = 7,  // "储值卡结帐"
    SecondGap = 8,        // "."
    Voucher = 9,          // "赠卷"
    CashAndVoucher = 10,  // "现金+赠卷"
    CreditAccount = 11,   // "签单"
    OtherCard = 12,       // "非储值卡结帐"
};

enum class Handling { Refused, CashLike, StoredValueCard, OtherCard, CashAndVoucher, CreditAccount };

const QStringList &texts();
// The text of an index; empty outside the list.
QString text(int index);
// Handling of an index; Refused for the two "." entries and outside the list.
Handling handling(int index);
bool isCard(int index);
// The methods that take a manual discount: 0 and 2 to 6.
bool takesManualDiscount(int index);

// Texts that readers of settled bills know besides the list.
inline QString owed() { return QStringLiteral("欠款结帐"); }
inline QString storedValueAndCash() { return QStringLiteral("储值卡+现金"); }

}
