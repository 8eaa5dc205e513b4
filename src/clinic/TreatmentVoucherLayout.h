#pragma once

#include "clinic/TreatmentWorkTable.h"
#include "core/report/PrintLayout.h"

#include <optional>

// Tscpzxhfm (member) and its short form TFormscpzxhw (walk-in): a treatment
// voucher printed again, every value written by the caller.
class TreatmentVoucherLayout : public report::PrintLayout {
public:
    struct Values {
        bool shortForm = false;    // the walk-in voucher
        QString companyName;       // qgsmc
        QString voucherNumber;     // czpzh
        QString date;              // czrq
        QString cardNumber;        // khkh
        QString memberName;        // khmc
        QString amount;            // bccz
        QString newBalanceCaption = QStringLiteral("现余额"); // QRLabel6
        QString newBalance;        // xye
        QString oldBalanceCaption = QStringLiteral("原余额"); // QRLabel7
        QString oldBalance;        // yye
        QString newBalanceInCapitals; // dx
        QString discount;          // qzk
        QString payable;           // qsum
        QString discountTotal;     // qyhje
        QString operatorName;      // jz
        std::optional<int> leftMargin; // screen pixels
    };
    TreatmentVoucherLayout(const Values &v, const QList<TreatmentLine> &lines);
};
