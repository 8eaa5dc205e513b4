/*
 * Prints each built-in report, bill and voucher layout with extreme field contents and checks that
 * the PDF stays readable. One table of named factories feeds both tests: a test supplies a
 * function from field kind and row to a string, the factory passes it to the labels and the row
 * source, and the finished layout is rendered. The first test puts one and the same string into
 * every field and measures only text size. The second gives each kind its own widest value and
 * also looks for split amounts and overlapping words.
 */
#include "clinic/TreatmentVoucherLayout.h"
#include "core/report/Format.h"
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

// What a field holds, so that each is filled with the widest value of its kind.
enum class FieldKind { Text, Amount, Quantity, Rate, Date, Id, One };
// The value of a field of `kind` in `row`.
using Fill = std::function<QString(FieldKind kind, int row)>;

// Three rows filled by the kinds of their fields; a field not named is text.
class FilledRows : public report::RowSource {
public:
    // The keys of the map must already be lower case, because value() lowers the name it is asked
    // for before looking it up; kinds() builds them that way.
    FilledRows(QHash<QString, FieldKind> kinds, Fill fill) : kinds_(std::move(kinds)), fill_(std::move(fill)) {}
    // An odd count matters to the amount test: with signs alternating from row to row, three equal
    // amounts add up to one of them, not to three.
    int rowCount() const override { return 3; }
    // Works out the cell on each call by looking up the kind of the field and handing it to the
    // fill with the row number. A numeric field missing from the map gets the long text instead of
    // an amount, so a new column has to be listed in the factory of its layout.
    QVariant value(int row, const QString &field) const override
    {
        return fill_(kinds_.value(field.toLower(), FieldKind::Text), row);
    }

private:
    QHash<QString, FieldKind> kinds_;
    // A copy of the test's function. Both tests capture locals by reference in it, so a row source
    // must not be used after the loop pass that made it.
    Fill fill_;
};

using Make = std::function<std::unique_ptr<report::PrintLayout>(const Fill &fill)>;

// Turns groups of names into one lookup from field to kind. A name listed twice keeps the kind of
// its last mention, since insert() replaces the earlier entry.
QHash<QString, FieldKind> kinds(std::initializer_list<std::pair<FieldKind, QStringList>> fields)
{
    QHash<QString, FieldKind> out;
    for (const auto &[kind, names] : fields)
        for (const QString &n : names) out.insert(n.toLower(), kind);
    return out;
}

// Returns factories, not layouts: nothing is built until a test calls one with its fill, so each
// value gets a fresh layout. The factories capture by value because the helpers they use are
// locals that are gone once the list is returned.
QList<QPair<const char *, Make>> everyBuiltInLayout()
{
    const auto rows = [](std::initializer_list<std::pair<FieldKind, QStringList>> fields) {
        // The map is built here and kept in the closure, because the array behind an
        // initializer_list does not live beyond the call. Each use of the closure then makes a new
        // row source from that map.
        return [k = kinds(fields)](const Fill &f) { return std::make_shared<FilledRows>(k, f); };
    };
    // Labels stand outside the rows and ask as row 0, so in the amount test they have the sign of
    // the pass: positive in the first, negative in the second.
    const auto amount = [](const Fill &f) { return f(FieldKind::Amount, 0); };
    const auto text = [](const Fill &f) { return f(FieldKind::Text, 0); };
    using K = FieldKind;
    const auto billRows = rows({{K::Amount, {"yfhdj", "zkhje"}}, {K::Rate, {"zkd"}}, {K::Quantity, {"sl"}}});
    const auto priceAndAmount = rows({{K::Amount, {"yfhdj", "zkhje"}}, {K::Rate, {"zkd"}}, {K::Quantity, {"sl"}},
                                      {K::Date, {"jzsj"}}});
    QList<QPair<const char *, Make>> out{
        {"bill", [=](const Fill &f) {
             BillLabels l;
             for (QString *s : {&l.companyName, &l.remark, &l.tableNumber, &l.billNumber, &l.waiter, &l.status,
                                &l.cashier, &l.manualNumber})
                 *s = text(f);
             for (QString *s : {&l.totalAmount, &l.discountAmount, &l.afterAmount}) *s = amount(f);
             l.startTime = f(K::Date, 0);
             l.covers = f(K::Quantity, 0);
             return std::make_unique<BillLayout>(l, billRows(f));
         }},
        {"member bill", [=](const Fill &f) {
             BillLabels l;
             for (QString *s : {&l.companyName, &l.billNumber, &l.cardLine}) *s = text(f);
             for (QString *s : {&l.oldBalance, &l.newBalance, &l.totalAmount}) *s = amount(f);
             return std::make_unique<MemberBillLayout>(l, billRows(f));
         }},
        {"business", [=](const Fill &f) {
             return std::make_unique<BusinessReportLayout>(
                 rows({{K::Amount, {"xhje", "yhhje", "xye", "yye"}}, {K::Rate, {"kzk"}}, {K::Date, {"drq"}}})(f));
         }},
        {"consumption", [=](const Fill &f) { return std::make_unique<ConsumptionDetailReportLayout>(priceAndAmount(f)); }},
        {"pre-checkout", [=](const Fill &f) {
             // The header takes a QDateTime rather than a string, so the fill cannot supply it and
             // a fixed late date and time stands in for all values.
             return std::make_unique<PreCheckoutBillLayout>(
                 PreCheckoutBillLayout::Header{text(f), text(f), text(f), QDateTime(QDate(2026, 12, 31), QTime(23, 59)),
                                               text(f)},
                 rows({{K::Amount, {"yfhdj", "zkhje", "xsje"}}, {K::Quantity, {"sl"}}, {K::Id, {"iid"}}})(f), 1);
         }},
        {"reservations", [=](const Fill &f) { return std::make_unique<TableReservationReportLayout>(priceAndAmount(f)); }},
        {"treatment voucher", [=](const Fill &f) {
             TreatmentVoucherLayout::Values t;
             for (QString *s : {&t.companyName, &t.voucherNumber, &t.cardNumber, &t.memberName, &t.operatorName,
                                &t.newBalanceInCapitals})
                 *s = text(f);
             for (QString *s : {&t.amount, &t.newBalance, &t.oldBalance, &t.payable, &t.discountTotal}) *s = amount(f);
             t.date = f(K::Date, 0);
             t.discount = f(K::Rate, 0);
             TreatmentLine line;
             line.spbh = line.xmmc = line.xhgg = line.dw = text(f);
             line.dj = line.xhje = line.yhhje = Money::parse(amount(f)).value_or(Money());
             line.sl = f(K::Quantity, 0).toDouble();
             return std::make_unique<TreatmentVoucherLayout>(t, QList<TreatmentLine>{line, line});
         }},
        {"stock in lines", [=](const Fill &f) {
             return std::make_unique<StockLinesReportLayout>(
                 StockLinesReportLayout::Direction::In,
                 rows({{K::Amount, {"dj", "je"}}, {K::Quantity, {"sl"}}, {K::Date, {"drq"}}})(f));
         }},
        // The stock value is the price times the quantity: one unit keeps it within the largest amount.
        {"stock", [=](const Fill &f) {
             return std::make_unique<StockReportLayout>(rows({{K::Amount, {"dj"}}, {K::One, {"kcsl"}}})(f));
         }},
        {"stock take", [=](const Fill &f) {
             return std::make_unique<StockTakeReportLayout>(
                 rows({{K::Amount, {"dj", "pdje"}}, {K::Quantity, {"kcsl", "pdsl"}}, {K::Date, {"pdrq"}}})(f));
         }},
        {"balances", [=](const Fill &f) {
             return std::make_unique<BalanceQueryReportLayout>(
                 rows({{K::Amount, {"cvalue", "ye"}}, {K::Date, {"bkrq"}}})(f));
         }},
        {"card issue voucher", [=](const Fill &f) {
             CardIssueVoucherLayout::Values c;
             for (QString *s : {&c.cardNumber, &c.memberName, &c.operatorName, &c.cashPaidInCapitals,
                                &c.amountInCapitals})
                 *s = text(f);
             c.companyName = text(f);
             c.date = f(K::Date, 0);
             c.cashPaid = c.amount = amount(f);
             return std::make_unique<CardIssueVoucherLayout>(c);
         }},
        {"issued cards", [=](const Fill &f) {
             return std::make_unique<IssuedCardsReportLayout>(
                 rows({{K::Amount, {"cvalue", "ye"}}, {K::Rate, {"kzk"}}, {K::Date, {"bkrq"}}})(f));
         }},
        {"redemptions", [=](const Fill &f) {
             return std::make_unique<PointsRedemptionReportLayout>(
                 rows({{K::Amount, {"bcdhjf", "yjf"}}, {K::Date, {"rq"}}})(f));
         }},
        {"top-up daily", [=](const Fill &f) {
             return std::make_unique<TopUpDailyReportLayout>(rows({{K::Amount, {"yye", "czje", "xsje", "xye"}}})(f),
                                                             f(K::Date, 0), text(f));
         }},
        {"top-up query", [=](const Fill &f) {
             return std::make_unique<TopUpQueryReportLayout>(
                 rows({{K::Amount, {"xsje", "czje", "yye", "xye"}}, {K::Date, {"czrq"}}})(f));
         }},
        {"top-up voucher", [=](const Fill &f) {
             TopUpVoucherLayout::Values t;
             for (QString *s : {&t.companyName, &t.voucherNumber, &t.memberName, &t.cardNumber, &t.operatorName,
                                &t.newBalanceInCapitals})
                 *s = text(f);
             t.date = f(K::Date, 0);
             for (QString *s : {&t.amount, &t.oldBalance, &t.newBalance}) *s = amount(f);
             return std::make_unique<TopUpVoucherLayout>(t);
         }},
    };
    using M = ManagerReportLayout::Kind;
    // One map serves all the manager lists. An entry for a field that a list never asks for has no
    // effect, so names from different lists can stand together as long as they agree on the kind.
    const auto managerRows = rows({{K::Amount, {"xsje", "zkhje", "btje", "cbje", "qtje", "fpje", "zjje", "sgsryhje",
                                                "expr1001", "expr1002", "xmdj", "dwtcje", "ztcje", "yfhdj", "je"}},
                                   {K::Quantity, {"rs", "sl"}},
                                   {K::Date, {"djsj", "djrq", "rq"}}});
    // Each kind becomes an entry of its own; k is captured by value because the loop variable is
    // gone when the factory runs.
    for (const M k : {M::SettledBills, M::BusinessDays, M::CategoryIncome, M::SettlementMethods, M::Commissions,
                      M::ItemSales, M::Returns, M::Gifts})
        out.append({"manager list", [=](const Fill &f) { return std::make_unique<ManagerReportLayout>(k, managerRows(f)); }});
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
                // The fill ignores the kind, so a date also lands in amount columns and a card
                // number in dates. Building the layout and printing it both happen inside the try,
                // so an exception from either is handled below.
                ASSERT_TRUE(make([&](FieldKind, int) { return value; })->toPdf(file));
            } catch (const std::exception &e) {
                // A stock value of a quantity times a price beyond the largest amount is refused, not printed.
                if (QString::fromUtf8(e.what()) != QStringLiteral("金额超出允许范围")) ADD_FAILURE() << e.what();
                // Skips reading the PDF: all passes share one file name, so the file there could
                // be the one printed for an earlier value.
                continue;
            }
            const QList<PdfText::Word> words = PdfText::words(file);
            // Without this, a PDF yielding no words would pass the size check below without a
            // single comparison.
            ASSERT_FALSE(words.isEmpty());
            // The bound lies 0.05 pt under six points to absorb rounding in the measured size:
            // 5.97 passes, 5.9 fails.
            for (const PdfText::Word &w : words)
                EXPECT_GE(PdfText::points(w, family), 5.95) << w.text.toStdString() << " on page " << w.page;
        }
}

// Every built-in layout prints every amount up to the largest kept whole on
// one line in its box, at 6 pt or more, beside long names, codes, the
// largest quantities and a date with its time, and prints no text over
// another: an amount split over lines reads as its first line.
TEST(LegiblePrints, EveryAmountPrintsWholeOnOneLineAndNoTextOverAnother)
{
    // Taken from the Money limit itself, so the test follows if that limit changes.
    const QString largest = Money::fromUnits(Money::MaxUnits).toPlainString();
    const QString texts[] = {QStringLiteral("经络疏通推拿加艾灸理疗套餐含足浴及中药熏蒸特惠组合"),
                             QStringLiteral("80012345678901234567")};
    QTemporaryDir dir;
    const QString family = report::Renderer::defaultFontFamily();
    for (const auto &[name, make] : everyBuiltInLayout())
        for (const int sign : {1, -1}) {
            // The sign of the pass also picks the text: the long Chinese name goes with positive
            // amounts, the 20-digit code with negative ones.
            const QString text = texts[sign > 0 ? 0 : 1];
            // Rows alternate in sign, so that every sum stays within the largest amount too.
            const Fill fill = [&](FieldKind kind, int row) {
                // With sign 1, rows 0, 1 and 2 come out plus, minus, plus; with sign -1, minus,
                // plus, minus. A column total is therefore the largest amount with the sign of the
                // pass.
                const QString minus = sign * (row % 2 ? -1 : 1) < 0 ? QStringLiteral("-") : QString();
                switch (kind) {
                case FieldKind::Amount: return minus + largest;
                case FieldKind::Quantity: return minus + QStringLiteral("9999.999");
                case FieldKind::Rate: return QStringLiteral("9.99");
                case FieldKind::Date: return QStringLiteral("2026-12-31 23:59:59");
                case FieldKind::Id: return QString::number(row + 1);
                case FieldKind::One: return QStringLiteral("1");
                // Leaves the switch for the return below it, which gives the text of this pass.
                case FieldKind::Text: break;
                }
                return text;
            };
            SCOPED_TRACE(std::string(name) + (sign > 0 ? " with positive amounts" : " with negative amounts"));
            // Held in a variable declared before the renderer, so the layout outlives the renderer
            // made from its document.
            const std::unique_ptr<report::PrintLayout> layout = make(fill);
            // The same renderer serves the placement check and the PDF, so both judge one and the
            // same page division.
            const report::Renderer renderer(layout->document());
            for (const report::Renderer::Page &page : renderer.pages())
                for (const report::Renderer::Placed &p : page.bands)
                    for (int i = 0; i < p.texts.size(); ++i) {
                        const QString shown = p.texts.at(i);
                        // Only figures are checked here; names may wrap. The line breaks are taken
                        // out of a copy first, since an amount split as "-99999" and "999.99"
                        // would otherwise not be recognised as a number and would slip past the
                        // check.
                        if (!p.figures.at(i) || !report::isNumberText(QString(shown).remove(u'\n'))) continue;
                        const report::Element &e = p.band->elements.at(i);
                        // The lists of a placed band run parallel to its elements, so one index
                        // gives the text, its flags and its box. Both values must be zero for the
                        // amount to count as printed whole at its normal size; the message shows a
                        // split with " / " and the width needed.
                        EXPECT_TRUE(p.lineHeights.at(i) == 0 && p.narrow.at(i) == 0)
                            << report::bandKindName(p.band->kind).toStdString() << " " << e.text.toStdString()
                            << " prints " << QString(shown).replace(u'\n', QStringLiteral(" / ")).toStdString()
                            << " in " << e.rect.width() << " (needs " << p.narrow.at(i) << " mm)";
                    }
            const QString file = dir.filePath(QStringLiteral("amounts.pdf"));
            ASSERT_TRUE(renderer.toPdf(file));
            const QList<PdfText::Word> words = PdfText::words(file);
            for (const PdfText::Word &w : words)
                EXPECT_GE(PdfText::points(w, family), 5.95) << w.text.toStdString() << " on page " << w.page;
            // Looks at all words of the PDF, not just amounts. Each overlapping pair is reported
            // without stopping the test, so one run lists them all.
            for (const auto &[a, b] : PdfText::overlapping(words))
                ADD_FAILURE() << a.text.toStdString() << " over " << b.text.toStdString() << " on page " << a.page;
        }
}

} // namespace
