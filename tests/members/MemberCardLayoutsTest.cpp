/*
 * Prints the top-up and card-issue vouchers and the member-card lists to PDF with sample data,
 * reads the words back, and checks captions, formatted amounts, page counts and positions. topUp()
 * and topUpRow() supply the samples, and tests change single fields to bring out one variant. The
 * list tests are driven by ListCase tables: each entry's make function builds its layout from
 * shared rows, so one loop serves several reports. The last two tests go through ReportOutput, for
 * preview and for printers, instead of writing the PDF directly.
 */
#include "core/report/ui/ReportOutput.h"
#include "members/BalanceQueryReportLayout.h"
#include "members/CardIssueVoucherLayout.h"
#include "members/IssuedCardsReportLayout.h"
#include "members/PointsRedemptionReportLayout.h"
#include "members/TopUpDailyReportLayout.h"
#include "members/TopUpQueryReportLayout.h"
#include "members/TopUpVoucherLayout.h"
#include "support/LayoutTesting.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"
#include "core/report/Format.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using report::RecordRows;

namespace {

using namespace LayoutTesting;

using MemberCardLayouts = LayoutTest;

// The amounts agree with one another: 20.00 plus 500.00 gives 520.00, which the capitals spell
// out. The amount caption and left margin stay unset, since some tests check what the layout does
// without them.
TopUpVoucherLayout::Values topUp()
{
    TopUpVoucherLayout::Values v;
    v.companyName = u("杏林推拿诊所");
    v.date = QStringLiteral("2024-05-06");
    v.voucherNumber = QStringLiteral("CZ240506001");
    v.memberName = u("王小明");
    v.cardNumber = QStringLiteral("800123");
    v.amount = QStringLiteral("500.00");
    v.oldBalance = QStringLiteral("20.00");
    v.newBalance = QStringLiteral("520.00");
    v.newBalanceInCapitals = u("伍佰贰拾元整");
    v.operatorName = u("李会计");
    return v;
}

// No amount caption is set here, so 本次充值 is the layout's own default; the count-card test checks
// that a set caption replaces it.
TEST_F(MemberCardLayouts, TopUpVoucherPrintsEveryLabelAndCaption)
{
    const QString text = render(TopUpVoucherLayout(topUp()));
    expectAll(text, {"杏林推拿诊所", "充值凭证表", "NO.", "CZ240506001", "卡号", "800123", "日期", "2024-05-06", "持卡人",
                     "王小明", "本次充值", "500.00", "余额(次)", "520.00", "原余额(次)", "20.00", "(大写)",
                     "伍佰贰拾元整", "持卡人签名:", "记帐:", "李会计", "(次)"});
}

// The absence check at the end shows that the caption was replaced: 充值 is also part of the title
// 充值凭证表, while 本次充值 is the default caption alone.
TEST_F(MemberCardLayouts, CountCardTopUpUsesTheSameLabelsForVisits)
{
    TopUpVoucherLayout::Values v = topUp();
    v.amountCaption = u("充值");
    v.amount = QStringLiteral("10");
    v.oldBalance = QStringLiteral("2");
    v.newBalance = QStringLiteral("12");
    const QString text = render(TopUpVoucherLayout(v));
    expectAll(text, {"充值", "余额(次)", "原余额(次)"});
    EXPECT_FALSE(text.contains(u("本次充值")));
}

TEST_F(MemberCardLayouts, VoucherLeftMarginIsInScreenPixels)
{
    // Prints the voucher with the given margin and returns where the signature caption starts, in
    // points. Callers compare two results, so the caption's own place on the form cancels out and
    // only the shift remains. Each call reads its words before the next one reuses the file name.
    auto xOf = [&](std::optional<int> margin) {
        TopUpVoucherLayout::Values v = topUp();
        v.leftMargin = margin;
        const QString file = pdf("margin.pdf");
        EXPECT_TRUE(TopUpVoucherLayout(v).toPdf(file));
        const PdfText::Word w = PdfText::find(PdfText::words(file), u("持卡人签名:"));
        EXPECT_EQ(w.page, 1);
        return w.x;
    };
    // 20 px move the form by 15 pt (20 mm would be 56.7 pt); unset keeps 0.
    EXPECT_NEAR(xOf(20) - xOf(std::nullopt), 15.0, 0.5);
    // A margin of zero and an unset one must print alike.
    EXPECT_NEAR(xOf(0), xOf(std::nullopt), 0.1);
}

TEST_F(MemberCardLayouts, CardIssueVoucherStoredValueAndCountCard)
{
    CardIssueVoucherLayout::Values v;
    v.cardNumber = QStringLiteral("800123");
    v.memberName = u("王小明");
    v.date = QStringLiteral("2024-05-06 09:30:00");
    v.operatorName = u("李会计");
    v.cashPaid = QStringLiteral("300.00");
    v.cashPaidInCapitals = u("叁佰元整");
    v.amount = QStringLiteral("350.00");
    v.amountInCapitals = u("叁佰伍拾元整");
    QString text = render(CardIssueVoucherLayout(v));
    expectAll(text, {"办卡凭证表", "卡号", "800123", "日期:", "2024-05-06 09:30:00", "姓名", "王小明", "经办人:", "李会计",
                     "充值金额:", "300.00", "余额:", "350.00", "叁佰元整", "叁佰伍拾元整", "签名"});
    // One (大写) stands beside each amount written in capitals, the cash paid and the balance.
    EXPECT_EQ(text.count(u("(大写)")), 2);
    // A print that sets no company line (the card edit) keeps the label's own caption.
    EXPECT_EQ(text.count(u("办卡凭证表")), 2);
    // An empty company name differs from one never set: it replaces the label's caption with
    // nothing, so the form's name remains just once, as the title.
    v.companyName = QString();
    EXPECT_EQ(render(CardIssueVoucherLayout(v)).count(u("办卡凭证表")), 1);

    // A count card's balance is a number of visits: its label changes to 余次数, and with the balance
    // capitals cleared only the cash paid keeps its (大写).
    v.companyName = u("杏林推拿诊所");
    v.countCard = true;
    v.amount = QStringLiteral("10");
    v.amountInCapitals.clear();
    text = render(CardIssueVoucherLayout(v));
    expectAll(text, {"杏林推拿诊所", "余次数"});
    EXPECT_FALSE(text.contains(u("余额:")));
    EXPECT_EQ(text.count(u("(大写)")), 1);
}

// Amounts are given unformatted so that a test can see the layout's mask at work; the xye of
// 100.5, for example, has to print as 100.50.
QVariantMap topUpRow(const char *no, const char *xsje, const char *jsr = "李会计")
{
    return {{QStringLiteral("czpzh"), QString::fromUtf8(no)}, {QStringLiteral("khkh"), QStringLiteral("800123")},
            {QStringLiteral("khmc"), QString::fromUtf8("王小明")},  {QStringLiteral("jsr"), QString::fromUtf8(jsr)},
            {QStringLiteral("yye"), QStringLiteral("0")},         {QStringLiteral("czje"), QStringLiteral("100")},
            {QStringLiteral("xsje"), QString::fromUtf8(xsje)},    {QStringLiteral("xye"), QStringLiteral("100.5")},
            {QStringLiteral("fd"), QStringLiteral("01")}};
}

// The first row's xsje is zero and the other 59 hold 10.5, which covers the zero format and the
// sum together. The spaces around 0.00 in the check keep it from matching the tail of an amount
// such as 100.00.
TEST_F(MemberCardLayouts, TopUpDailyReportMasksAmountsSumsAndNumbersPages)
{
    auto rows = std::make_shared<RecordRows>();
    for (int i = 0; i < 60; ++i) rows->append(topUpRow("CZ0001", i == 0 ? "0" : "10.5"));
    const TopUpDailyReportLayout l(rows, QStringLiteral("2024-05-06 18:00:00"), u("李会计"));
    // Sixty rows must overflow one page, otherwise the loop below would not show that headings
    // repeat and page numbers advance.
    ASSERT_GE(l.pageCount(), 2);
    const QString file = pdf("daily.pdf");
    ASSERT_TRUE(l.toPdf(file));
    const QStringList pages = PdfText::pages(file);
    ASSERT_EQ(pages.size(), l.pageCount());
    for (int i = 0; i < pages.size(); ++i) {
        expectAll(pages[i], {"充值日报表", "制表日期:", "2024-05-06 18:00:00", "凭证号", "可消费金额", "分店号",
                             "经手人:", "李会计"});
        EXPECT_TRUE(pages[i].contains(u("第%1页").arg(i + 1)));
    }
    // Zero prints as 0.00; 59 × 10.50 = 619.50.
    EXPECT_TRUE(pages[0].contains(QStringLiteral(" 0.00 ")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("100.50")));
    // The total is looked for on the last page, because it covers the rows of the whole report and
    // not of one page.
    expectAll(pages.last(), {"合计:", "619.50"});

    // No rows means no pages at all, not one page of bare headings.
    EXPECT_EQ(TopUpDailyReportLayout(std::make_shared<RecordRows>(), QString(), QString()).pageCount(), 0);
}

TEST_F(MemberCardLayouts, EachListPrintsItsRowAndTheSummaryOfOneRow)
{
    // In each row 300.5 is the value of one summed column and occurs in no other field, so the
    // loop can count it. The count also matches 300.50, whichever way the column's mask writes it.
    const ListCase cases[] = {
        {"issued cards", [](auto r) { return std::make_unique<IssuedCardsReportLayout>(r); },
         {{"khkh", "800123"}, {"khmc", u("王小明")}, {"jsr", u("李会计")}, {"cvalue", "300.5"}, {"ye", "350"},
          {"bkrq", "2024-05-06 09:30:00"}, {"kzk", "9"}, {"sfcsk", u("否")}},
         {"发卡报表", "卡号", "可消费金额/次数", "办卡日期", "卡折扣", "是否次数卡", "800123", "王小明", "2024-05-06 09:30:00",
          "合计:", "---1---"}},
        {"top-up query", [](auto r) { return std::make_unique<TopUpQueryReportLayout>(r); },
         {{"czpzh", "CZ240506001"}, {"khkh", "800123"}, {"khmc", u("王小明")}, {"xsje", "300.5"}, {"czje", "350"},
          {"yye", "0"}, {"xye", "350"}, {"czrq", "2024-05-06"}, {"sfcsk", u("否")}},
         {"充值查询报表", "凭证号", "客户名称", "现收", "充值金额", "原余额/次数", "现余额/次数", "充值日期", "CZ240506001",
          "充值合计:", "打印日期"}},
        {"balances", [](auto r) { return std::make_unique<BalanceQueryReportLayout>(r); },
         {{"khkh", "800123"}, {"khmc", u("王小明")}, {"tell", "13800000000"}, {"cvalue", "300.5"}, {"ye", "120"},
          {"bkrq", "2024-05-06"}},
         {"余额查询报表", "联系电话", "总充值金额", "13800000000", "充值合计:", "打印日期"}},
        {"redemptions", [](auto r) { return std::make_unique<PointsRedemptionReportLayout>(r); },
         {{"khkh", "800123"}, {"khmc", u("王小明")}, {"bcdhjf", "300.5"}, {"YJF", "20"}, {"rq", "2024-05-06"},
          {"czy", u("李会计")}, {"bz", u("兑换")}},
         {"积分兑换明细表", "会员卡号", "会员名称", "本次兑换积分", "余积分", "状态", "兑换", "合计栏：", "当前页数：1"}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = c.make(rowsOf({c.row}));
        const QString text = render(*layout);
        expectAll(text, c.expected);
        // One row: the line and the sum show the same amount.
        EXPECT_EQ(text.count(QStringLiteral("300.5")), 2) << text.toStdString();
        // The same make function is given an empty list, so each report is also held to printing
        // no pages without rows.
        EXPECT_EQ(c.make(std::make_shared<RecordRows>())->pageCount(), 0);
    }
}

// The widest values the lists really hold (15-character voucher numbers, card
// numbers of ten digits, dates with their time) stay inside their columns.
TEST_F(MemberCardLayouts, WidestValuesStayInsideTheirColumns)
{
    // Adds the shared card number and name to a report's own fields. The map is taken by value, so
    // the caller's stays unchanged; on a duplicate key the shared value wins.
    const QVariantMap card{{"khkh", "8000012345"}, {"khmc", u("欧阳小明")}};
    auto with = [&](QVariantMap m) {
        for (auto it = card.begin(); it != card.end(); ++it) m.insert(it.key(), it.value());
        return m;
    };
    // The expected texts are empty because this test measures positions only. Keys must match the
    // detail elements' names exactly, letter case included, since the loop below looks values up
    // in this map.
    const ListCase cases[] = {
        {"daily", [](auto r) { return std::make_unique<TopUpDailyReportLayout>(r, QString(), QString()); },
         with({{"czpzh", "CZ2405060019999"}, {"jsr", u("李会计")}, {"yye", "12345.5"}, {"czje", "2000"},
               {"xsje", "1800.5"}, {"xye", "14345.5"}, {"fd", "01"}}),
         {}},
        {"issued cards", [](auto r) { return std::make_unique<IssuedCardsReportLayout>(r); },
         with({{"jsr", u("李会计")}, {"cvalue", "12300.5"}, {"ye", "12350"}, {"bkrq", "2024-05-06 09:30:00"},
               {"kzk", "9.5"}, {"sfcsk", u("否")}}),
         {}},
        {"top-up query", [](auto r) { return std::make_unique<TopUpQueryReportLayout>(r); },
         with({{"czpzh", "CZ2405060019999"}, {"xsje", "12300.5"}, {"czje", "12350"}, {"yye", "1000"},
               {"xye", "13350"}, {"czrq", "2024-05-06 09:30:00"}, {"sfcsk", u("否")}}),
         {}},
        {"balances", [](auto r) { return std::make_unique<BalanceQueryReportLayout>(r); },
         with({{"tell", "13800000000"}, {"cvalue", "12300.5"}, {"ye", "120"}, {"bkrq", "2024-05-06 09:30:00"}}),
         {}},
        {"redemptions", [](auto r) { return std::make_unique<PointsRedemptionReportLayout>(r); },
         with({{"bcdhjf", "300"}, {"Yjf", "2000"}, {"rq", "2024-05-06"}, {"czy", u("李会计")}, {"bz", u("冲正")}}),
         {}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = c.make(rowsOf({c.row}));
        const QString file = pdf("fit.pdf");
        ASSERT_TRUE(layout->toPdf(file));
        const auto words = PdfText::words(file);
        const report::Layout &l = layout->layout();
        // Converts layout units to PDF points, 72 to the inch: at 254 units per inch, 100 units
        // would be about 28.3 pt.
        const double pt = 72.0 / l.page.unitsPerInch();
        // Each detail column's value is formatted with the column's own mask and split at spaces,
        // because the PDF is searched word by word. For 2024-05-06 09:30:00 the date must not
        // start left of the column and the time must not end right of it, with half a point of
        // tolerance.
        for (const report::Element &e : l.band(report::BandKind::Detail)->elements) {
            const QStringList parts =
                report::formatValue(c.row.value(e.text), e.mask).split(u' ', Qt::SkipEmptyParts);
            // Stops before first() and last() are called on an empty list, as a column without a
            // value in the row would cause.
            ASSERT_FALSE(parts.isEmpty()) << e.text.toStdString();
            // The detail line comes before the summary in the page's text.
            const PdfText::Word first = PdfText::find(words, parts.first());
            const PdfText::Word last = PdfText::find(words, parts.last());
            // Checked before the positions, so that coordinates are not compared for a word that
            // is not on the first page.
            ASSERT_EQ(last.page, 1) << e.text.toStdString();
            EXPECT_GE(first.x, (l.page.left + e.rect.left()) * pt - 0.5) << e.text.toStdString();
            EXPECT_LE(last.right, (l.page.left + e.rect.right()) * pt + 0.5) << e.text.toStdString();
        }
    }
}

TEST_F(MemberCardLayouts, PreviewAndPrinterGetTheSamePages)
{
    // The scripted prompt stands in for the preview window: it records what was shown and leaves
    // the pages in the file named here, which must be set before preview runs.
    PromptScope prompt;
    prompt->previewPdf = pdf("preview.pdf");
    const TopUpVoucherLayout voucher(topUp());
    ASSERT_TRUE(report::ReportOutput::preview(nullptr, voucher));
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(prompt->shown[0].title, u("充值凭证表"));
    expectAll(PdfText::text(prompt->previewPdf), {"CZ240506001", "伍佰贰拾元整"});

    // PDF output lets the printer path run without a device. Comparing the place of NO. in both
    // files shows that the printer's resolution does not move the form.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf("printed.pdf"));
    ASSERT_TRUE(report::ReportOutput::print(printer, voucher));
    const auto printed = PdfText::words(pdf("printed.pdf"));
    const auto previewed = PdfText::words(prompt->previewPdf);
    EXPECT_NEAR(PdfText::find(printed, u("NO.")).x, PdfText::find(previewed, u("NO.")).x, 0.5);

    // An empty list shows no preview at all.
    EXPECT_FALSE(report::ReportOutput::preview(nullptr, IssuedCardsReportLayout(std::make_shared<RecordRows>())));
    // Still the one entry from the voucher, so the empty list opened nothing.
    EXPECT_EQ(prompt->shown.size(), 1);
}

TEST_F(MemberCardLayouts, APrinterThatIsNotThereFailsWithoutPainting)
{
    // With a real printer installed, printDirect could succeed and put out paper, so the test runs
    // only where there is none.
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    // Static because the message handler is a plain function pointer, so its lambda cannot
    // capture. It is cleared since a static keeps its contents when the test is repeated in one
    // process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        warnings << m;
    });
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QStringLiteral("收银台打印机"));
    const bool named = report::ReportOutput::print(printer, TopUpVoucherLayout(topUp()));
    const bool direct = report::ReportOutput::printDirect(TopUpVoucherLayout(topUp()));
    // Restored before the expectations, so that a failing one cannot leave the collecting handler
    // installed for later tests.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(named);
    EXPECT_FALSE(direct);
    // Qt warns under the QPainter name when painting starts on a device that cannot be opened; no
    // such warning means the failure was noticed before any painting.
    EXPECT_TRUE(warnings.filter(QStringLiteral("QPainter")).isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
