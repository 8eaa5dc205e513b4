#pragma once

#include "core/report/PrintLayout.h"

#include <optional>

// What a printed bill shows besides its lines. Captions left unset keep the
// layout's designed text.
struct BillLabels {
    QString companyName;  // qgsmc
    QString remark;       // qrbz, the company's remark line
    QString tableNumber;  // qrfjh
    QString billNumber;   // qzdlsh
    QString waiter;       // qfwy
    QString startTime;    // qrsj
    QString status;       // qrzt, the settlement method
    QString covers;       // qrs
    QString cashier;      // qjzr
    QString manualNumber; // qsgdh
    std::optional<QString> rateColumnCaption; // QRLabel5
    std::optional<QString> totalCaption;      // QRLabel23
    QString totalAmount;                      // qsdje
    std::optional<QString> discountCaption;   // QRLabel22
    QString discountAmount;                   // qyfje
    std::optional<QString> afterCaption;      // QRLabel24
    QString afterAmount;                      // qzl
    // Member-card bill only.
    QString cardLine;                         // qfykh
    std::optional<QString> oldBalanceCaption; // QRLabel25
    QString oldBalance;                       // qyye
    std::optional<QString> newBalanceCaption; // qyy
    QString newBalance;                       // qxye
    // Millimetres.
    int leftMargin = 1;
};

// TFormjzdy: the ordinary bill, a receipt about 60 mm wide along the left of
// an A4 page; one group of lines per big class `dl`, each with its subtotal.
// The rows carry the bill's lines: xmmcbz, yfhdj, zkd, sl, zkhje, dl.
class BillLayout : public report::PrintLayout {
public:
    BillLayout(const BillLabels &labels, std::shared_ptr<const report::RowSource> rows);

protected:
    enum class Kind { Ordinary, Member };
    BillLayout(Kind kind, const BillLabels &labels, std::shared_ptr<const report::RowSource> rows);
};
