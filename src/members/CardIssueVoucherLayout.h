#pragma once

#include "core/report/PrintLayout.h"

#include <optional>

// Tcxbbfm: the voucher of a card issue, every value written by the caller.
class CardIssueVoucherLayout : public report::PrintLayout {
public:
    struct Values {
        // qgsmc; unset keeps the layout's own caption "办卡凭证表", an empty
        // company name prints an empty line.
        std::optional<QString> companyName;
        QString cardNumber;       // kh
        QString memberName;       // ckr
        QString date;             // bkrq
        QString operatorName;     // jbr
        QString cashPaid;         // cxx, "0.00"
        QString cashPaidInCapitals; // cxd
        QString amount;           // gzxx: balance, or visits of a count card
        QString amountInCapitals; // gzdx; empty for a count card
        // A count card prints "余次数" for the balance and no "(大写)" beside it.
        bool countCard = false;
        // Screen pixels, normally Settings::printLeftMarginForPrint();
        // unset keeps the designed margin.
        std::optional<int> leftMargin;
    };
    explicit CardIssueVoucherLayout(const Values &v);
};
