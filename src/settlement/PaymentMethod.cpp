/*
 * Maps a position in the checkout's method list to its stored text, its handling and two yes-or-no
 * properties; what the functions share is the numbering of the Index enum.
 */
#include "settlement/PaymentMethod.h"

namespace PaymentMethod {

const QStringList &texts()
{
    // Entry n must stay the text of Index value n; the two dots hold positions 1 and 8 so that
    // later ones do not shift.
    static const QStringList list{QStringLiteral("现金结帐"), QStringLiteral("."),         QStringLiteral("银联卡结帐"),
                                  QStringLiteral("转入客房帐单"), QStringLiteral("招待"),   QStringLiteral("信用卡"),
                                  QStringLiteral("支票"),     QStringLiteral("储值卡结帐"), QStringLiteral("."),
                                  QStringLiteral("赠卷"),     QStringLiteral("现金+赠卷"),  QStringLiteral("签单"),
                                  QStringLiteral("非储值卡结帐")};
    return list;
}

QString text(int index)
{
    return index >= 0 && index < texts().size() ? texts().at(index) : QString();
}

Handling handling(int index)
{
    switch (index) {
    case Cash:
    case UnionPayCard:
    case ToGuestRoom:
    case Hospitality:
    case CreditCard:
    case Cheque:
    case Voucher: return Handling::CashLike;
    case StoredValueCard: return Handling::StoredValueCard;
    case OtherCard: return Handling::OtherCard;
    case CashAndVoucher: return Handling::CashAndVoucher;
    case CreditAccount: return Handling::CreditAccount;
    default: return Handling::Refused;
    }
}

bool isCard(int index)
{
    return index == StoredValueCard || index == OtherCard;
}

bool takesManualDiscount(int index)
{
    // Position 1 is left out as a gap; the range relies on 2 to 6 being consecutive.
    return index == Cash || (index >= UnionPayCard && index <= Cheque);
}

}
