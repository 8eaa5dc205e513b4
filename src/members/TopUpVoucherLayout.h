#pragma once

#include "core/report/PrintLayout.h"

#include <optional>

// Tscpzfm: the voucher of one top-up, every value written by the caller.
class TopUpVoucherLayout : public report::PrintLayout {
public:
    struct Values {
        QString companyName;                        // qgsmc
        QString title = QStringLiteral("充值凭证表"); // QRLabel1
        QString date;                               // czrq
        QString voucherNumber;                      // czpzh
        QString amountCaption = QStringLiteral("本次充值"); // bcczje
        QString memberName;                         // khmc
        QString cardNumber;                         // khkh
        QString amount;                             // bccz
        QString oldBalance;                         // yye
        QString newBalance;                         // xye
        QString newBalanceInCapitals;               // dx
        QString operatorName;                       // jz
        // Screen pixels, normally Settings::printLeftMarginForPrint();
        // unset keeps the designed margin of 0.
        std::optional<int> leftMargin;
    };
    explicit TopUpVoucherLayout(const Values &v);
};
