#include "clinic/TreatmentVoucherLayout.h"
#include "core/report/Renderer.h"
#include "frontdesk/PreCheckoutBillLayout.h"
#include "frontdesk/TableReservationReportLayout.h"
#include "inventory/StockLinesReportLayout.h"
#include "inventory/StockReportLayout.h"
#include "inventory/StockTakeReportLayout.h"
#include "members/BalanceQueryReportLayout.h"
#include "members/CardIssueVoucherLayout.h"
#include "members/IssuedCardsReportLayout.h"
#include "members/PointsRedemptionReportLayout.h"
#include "members/TopUpDailyReportLayout.h"
#include "members/TopUpQueryReportLayout.h"
#include "members/TopUpVoucherLayout.h"
#include "settlement/BillLayout.h"
#include "settlement/BusinessReportLayout.h"
#include "settlement/ConsumptionDetailReportLayout.h"
#include "settlement/ManagerReportLayouts.h"
#include "settlement/MemberBillLayout.h"
#include "support/PdfText.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Three rows whose every field holds the same value.
class EveryField : public report::RowSource {
public:
    explicit EveryField(QString value) : value_(std::move(value)) {}
    int rowCount() const override { return 3; }
    QVariant value(int, const QString &) const override { return value_; }

private:
    QString value_;
};

using Make = std::function<std::unique_ptr<report::PrintLayout>(const QString &value)>;

QList<QPair<const char *, Make>> everyBuiltInLayout()
{
    auto rows = [](const QString &v) { return std::make_shared<EveryField>(v); };
    QList<QPair<const char *, Make>> out{
        {"bill", [=](const QString &v) {
             BillLabels l;
             for (QString *s : {&l.companyName, &l.remark, &l.tableNumber, &l.billNumber, &l.waiter, &l.startTime,
                                &l.status, &l.covers, &l.cashier, &l.manualNumber, &l.totalAmount, &l.discountAmount,
                                &l.afterAmount})
                 *s = v;
             return std::make_unique<BillLayout>(l, rows(v));
         }},
        {"member bill", [=](const QString &v) {
             BillLabels l;
             for (QString *s : {&l.companyName, &l.billNumber, &l.cardLine, &l.oldBalance, &l.newBalance, &l.totalAmount})
                 *s = v;
             return std::make_unique<MemberBillLayout>(l, rows(v));
         }},
        {"business", [=](const QString &v) { return std::make_unique<BusinessReportLayout>(rows(v)); }},
        {"consumption", [=](const QString &v) { return std::make_unique<ConsumptionDetailReportLayout>(rows(v)); }},
        {"pre-checkout", [=](const QString &v) {
             return std::make_unique<PreCheckoutBillLayout>(
                 PreCheckoutBillLayout::Header{v, v, v, QDateTime(QDate(2026, 12, 31), QTime(23, 59)), v}, rows(v), 1);
         }},
        {"reservations", [=](const QString &v) { return std::make_unique<TableReservationReportLayout>(rows(v)); }},
        {"treatment voucher", [=](const QString &v) {
             TreatmentVoucherLayout::Values t;
             for (QString *s : {&t.companyName, &t.voucherNumber, &t.date, &t.cardNumber, &t.memberName, &t.amount,
                                &t.newBalance, &t.oldBalance, &t.discount, &t.payable, &t.discountTotal, &t.operatorName})
                 *s = v;
             TreatmentLine line;
             line.spbh = line.xmmc = line.xhgg = line.dw = v;
             line.dj = line.xhje = line.yhhje = Money::parse(QStringLiteral("-99999999.99")).value_or(Money());
             line.sl = -9999.999;
             return std::make_unique<TreatmentVoucherLayout>(t, QList<TreatmentLine>{line, line});
         }},
        {"stock in lines", [=](const QString &v) {
             return std::make_unique<StockLinesReportLayout>(StockLinesReportLayout::Direction::In, rows(v));
         }},
        {"stock", [=](const QString &v) { return std::make_unique<StockReportLayout>(rows(v)); }},
        {"stock take", [=](const QString &v) { return std::make_unique<StockTakeReportLayout>(rows(v)); }},
        {"balances", [=](const QString &v) { return std::make_unique<BalanceQueryReportLayout>(rows(v)); }},
        {"card issue voucher", [=](const QString &v) {
             CardIssueVoucherLayout::Values c;
             c.companyName = v;
             for (QString *s : {&c.cardNumber, &c.memberName, &c.date, &c.operatorName, &c.cashPaid, &c.amount}) *s = v;
             return std::make_unique<CardIssueVoucherLayout>(c);
         }},
        {"issued cards", [=](const QString &v) { return std::make_unique<IssuedCardsReportLayout>(rows(v)); }},
        {"redemptions", [=](const QString &v) { return std::make_unique<PointsRedemptionReportLayout>(rows(v)); }},
        {"top-up daily", [=](const QString &v) { return std::make_unique<TopUpDailyReportLayout>(rows(v), v, v); }},
        {"top-up query", [=](const QString &v) { return std::make_unique<TopUpQueryReportLayout>(rows(v)); }},
        {"top-up voucher", [=](const QString &v) {
             TopUpVoucherLayout::Values t;
             for (QString *s : {&t.companyName, &t.date, &t.voucherNumber, &t.memberName, &t.cardNumber, &t.amount,
                                &t.oldBalance, &t.newBalance, &t.operatorName})
                 *s = v;
             return std::make_unique<TopUpVoucherLayout>(t);
         }},
    };
    using K = ManagerReportLayout::Kind;
    for (const K k : {K::SettledBills, K::BusinessDays, K::CategoryIncome, K::SettlementMethods, K::Commissions,
                      K::ItemSales, K::Returns, K::Gifts})
        out.append({"manager list", [=](const QString &v) { return std::make_unique<ManagerReportLayout>(k, rows(v)); }});
    return out;
}

// Every built-in layout prints nothing under 6 pt, whatever its fields hold:
// 20-digit card numbers and goods codes, an e-invoice number, the largest
// negative quantity and price, a date with its time.
TEST(LegiblePrints, NoBuiltInLayoutPrintsUnderSixPoints)
{
    const QString values[] = {QStringLiteral("80012345678901234567"), QStringLiteral("发票24332000000123456789"),
                              QStringLiteral("-9999.999"), QStringLiteral("-99999999.99"),
                              QStringLiteral("-99,999,999.99"), QStringLiteral("2026-12-31 23:59:59")};
    QTemporaryDir dir;
    const QString family = report::Renderer::defaultFontFamily();
    for (const auto &[name, make] : everyBuiltInLayout())
        for (const QString &value : values) {
            SCOPED_TRACE(std::string(name) + " with " + value.toStdString());
            const QString file = dir.filePath(QStringLiteral("legible.pdf"));
            try {
                ASSERT_TRUE(make(value)->toPdf(file));
            } catch (const std::exception &e) {
                // A stock value of a quantity times a price beyond the largest amount is refused, not printed.
                if (QString::fromUtf8(e.what()) != QStringLiteral("金额超出允许范围")) ADD_FAILURE() << e.what();
                continue;
            }
            const QList<PdfText::Word> words = PdfText::words(file);
            ASSERT_FALSE(words.isEmpty());
            for (const PdfText::Word &w : words)
                EXPECT_GE(PdfText::points(w, family), 5.95) << w.text.toStdString() << " on page " << w.page;
        }
}

} // namespace
