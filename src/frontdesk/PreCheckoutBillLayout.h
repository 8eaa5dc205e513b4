#pragma once

#include "core/report/PrintLayout.h"

#include <QDateTime>
#include <memory>

namespace db { class Database; }

// TFormgzsckbbtong2 "预打印结算单": a table's open lines by sales category,
// a subtotal per category and the total, printed before checkout.
class PreCheckoutBillLayout : public report::PrintLayout {
public:
    struct Header {
        QString company;  // qgsmc: dycsb.gsmc
        QString remark;   // qrbz: dycsb.dz
        QString table;    // qrfjh: the first line's label
        QDateTime start;  // qrsj: the first line's entry time
        QString status = QStringLiteral("结帐前预打印"); // qrzt
    };
    PreCheckoutBillLayout(const Header &header, std::shared_ptr<const report::RowSource> lines, int leftMarginMm);

    // The table's lines by category with the header taken from them and from
    // dycsb; nullptr when the table has no lines.
    static std::unique_ptr<PreCheckoutBillLayout> forTable(db::Database &db, const QString &fjh, int leftMarginMm);
};
