/*
 * Drives the manager query screens as a user would: set a range, click the find button, then read
 * the grid, the totals, the printed PDF and the exported sheet. Dialogs, messages and file choices
 * are answered by a scripted prompt and a dialog runner, which have to be prepared before the
 * click that needs them. Besides menus, empty results and mode switches, the tests pin down how
 * money is rounded: amounts show to the fen, halves to even, and the same figure has to appear
 * wherever a screen gives it. Those tests insert their own odd amounts, while others use the day
 * that addDay() stores.
 */
#include "core/spreadsheet/XlsReader.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenRegistry.h"
#include "settlement/ManagerTestData.h"
#include "settlement/ui/ConsumptionDetailDialog.h"
#include "settlement/ui/ManagerQueryScreens.h"
#include "settlement/ui/RepaymentDialog.h"
#include "settlement/ui/RepaymentScreens.h"
#include "settlement/ui/SalesChartScreen.h"
#include "settlement/ui/SettlementScreens.h"
#include "support/FakeDesktop.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include "support/Literals.h"
#include "support/ShownFigure.h"

namespace {

class ManagerQueryScreensTest : public ManagerTestData {
protected:
    // Runners set by the tests capture local variables by reference. Those are gone once the test
    // body ends, so the runner is dropped here before anything else could open a dialog through
    // it.
    void TearDown() override
    {
        setDialogRunner(nullptr);
        ManagerTestData::TearDown();
    }
    // Only fills in the dates; the grid keeps its old rows until findButton is clicked.
    static void setRange(ManagerQueryScreen &s, const QDate &from, const QDate &to)
    {
        s.from->setDate(from);
        s.to->setDate(to);
    }
    // GoogleTest builds a new fixture for each test, so queued answers and recorded messages don't
    // carry over from one test to the next.
    PromptScope prompt;
};

TEST_F(ManagerQueryScreensTest, MenuItemsOpenTheirScreens)
{
    registerSettlementScreens();
    struct Case {
        const char *item, *caption;
        int daysBack;
    };
    // `daysBack` is how far before today the range starts when the screen opens: 0 starts today,
    // 30 starts thirty days earlier.
    const Case cases[] = {{"s_mbjzmxcx", "每笔结帐明细查询", 30}, {"s_ryycx", "日营业查询", 0},
                          {"s_flsrcx", "分类收入查询", 30},       {"s_jzfstj", "结算方式统计", 30},
                          {"s_ygtc", "服务员提成查询", 0},        {"s_sfxmfs", "收费项目销售分析", 30},
                          {"s_sptdcx", "商品退单赠单查询", 0},    {"s_gdcx", "签单挂帐查询", 30}};
    for (const Case &c : cases) {
        const auto factory = ScreenRegistry::find(QString::fromLatin1(c.item));
        ASSERT_TRUE(factory) << c.item;
        // The factory hands over a bare pointer, which the unique_ptr owns; `s` below is just a
        // typed view of the same object.
        std::unique_ptr<WorkScreen> w(factory());
        auto *s = dynamic_cast<ManagerQueryScreen *>(w.get());
        ASSERT_TRUE(s) << c.item;
        EXPECT_EQ(s->windowTitle(), u(c.caption));
        EXPECT_EQ(s->from->date(), QDate::currentDate().addDays(-c.daysBack)) << c.item;
        EXPECT_TRUE(s->opensMaximized());
    }
    // The sales chart is checked for its type alone, apart from the table of query screens.
    std::unique_ptr<WorkScreen> chart(ScreenRegistry::find("s_xsfs")());
    EXPECT_TRUE(dynamic_cast<SalesChartScreen *>(chart.get()));
}

TEST_F(ManagerQueryScreensTest, EmptyRangeSaysSoAndSetsTheTotals)
{
    addDay();
    const QDate never(2001, 1, 1);
    struct Case {
        std::function<ManagerQueryScreen *()> make;
        const char *message, *totalCaption, *totalAfter;
    };
    // `totalAfter` is what the total reads after the empty query, and the screens differ: category
    // income goes to 0, several go blank, and item sales keeps the 350 of the query before.
    // CreditAccountsScreen has no total to check, hence the nullptr.
    const QList<Case> cases = {
        {[] { return new SettledBillsScreen; }, "没有您需要查询的数据！", "消费金额合计", ""},
        {[] { return new BusinessDaysScreen; }, "没有您需要查询的数据！", "人数合计", ""},
        {[] { return new CategoryIncomeScreen; }, "没有找到您需要的数据！", "销售金额合计", "0"},
        {[] { return new CommissionsScreen; }, "没有查询到您需要的数据！", "总提成金额合计", ""},
        {[] { return new ItemSalesScreen; }, "没有查询到您需要的数据！", "销售金额合计", "350"},
        {[] { return new ReturnsAndGiftsScreen; }, "没有您需要查询的数据！", "金额合计", ""},
        {[] { return new CreditAccountsScreen; }, "没有查询到您需要的数据！", nullptr, nullptr},
    };
    // Each screen is queried twice. The first query must fill the grid, so that the zero rows
    // after the second show that old rows were cleared and not that there never were any.
    for (const Case &c : cases) {
        std::unique_ptr<ManagerQueryScreen> s(c.make());
        // Limits item sales to 服务, which leaves out the 5 of 茶水 and gives the 350 expected
        // afterwards.
        if (auto *items = dynamic_cast<ItemSalesScreen *>(s.get())) items->category->setEditText(u("服务"));
        setRange(*s, today().addDays(-30), today());
        s->findButton->click();
        EXPECT_GT(s->grid->rowCount(), 0) << s->windowTitle().toStdString();
        setRange(*s, never, never);
        s->findButton->click();
        EXPECT_EQ(prompt->lastMessage(), u(c.message)) << s->windowTitle().toStdString();
        EXPECT_EQ(s->grid->rowCount(), 0);
        if (c.totalCaption) {
            EXPECT_EQ(s->totalText(u(c.totalCaption)), shownFigure(c.totalAfter)) << c.totalCaption;
        }
        // Counted after the "no data" message, so that only a message raised by preview or export
        // would change the number. Either button can be null on a screen that lacks it.
        const qsizetype shown = prompt->shown.size();
        if (s->previewButton) s->previewButton->click();
        if (s->exportButton) s->exportButton->click();
        EXPECT_EQ(prompt->shown.size(), shown); // nothing to print or export
    }

    // Settlement methods stands outside the table because its two credit rows appear even for an
    // empty range, so its grid never gets down to 0 rows.
    SettlementMethodsScreen methods;
    setRange(methods, never, never);
    methods.findButton->click();
    EXPECT_EQ(methods.grid->rowCount(), 2);
    EXPECT_EQ(methods.totalText(u("销售金额合计")), "0.00");
    EXPECT_EQ(methods.totalText(u("签单还应收款：")), "0.00");

    CreditAccountsScreen credit;
    // An emptied date box is refused with a message of its own, different from the one for a range
    // without data.
    credit.from->setText(QString());
    credit.findButton->click();
    EXPECT_EQ(prompt->lastMessage(), u("请输入日期！"));
}

TEST_F(ManagerQueryScreensTest, PrintsCarryTitlesRowsAndSums)
{
    addDay();
    QTemporaryDir dir;
    struct Case {
        std::function<ManagerQueryScreen *()> make;
        QStringList expected;
    };
    // Expected strings are looked for anywhere in the PDF's text, so they show that a title, row
    // or sum is printed but not where. The screens keep their opening date ranges, which include
    // today's bills.
    const QList<Case> cases = {
        {[] { return new SettledBillsScreen; }, {u("结帐汇总表"), u("合计栏："), "B4", "380", "350", "12.5", u("当前页数：1")}},
        {[] { return new SettlementMethodsScreen; }, {u("结算方式统计报表"), u("其中签单回款"), "380", "350"}},
        {[] { return new CommissionsScreen; }, {u("员工提成报表"), u("员工姓名"), u("赵技师"), u("小计栏："), u("总计栏："), "18"}},
        {[] {
             // The screen opens on returns; gifts must be chosen before the query to get the gift
             // report.
             auto *s = new ReturnsAndGiftsScreen;
             s->gifts->setChecked(true);
             return s;
         },
         {u("赠单查询报表"), u("赠单数量"), u("茶水(赠送)"), "15"}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<ManagerQueryScreen> s(c.make());
        s->findButton->click();
        // The preview writes its PDF to this path, so it is set before the click. The window title
        // in the name keeps the cases' files apart.
        prompt->previewPdf = dir.filePath(s->windowTitle() + ".pdf");
        s->previewButton->click();
        const QString text = PdfText::text(prompt->previewPdf);
        for (const QString &e : c.expected) EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
    }
}

// Gross figures keep what quantity × price gives; screens and prints show
// them to the fen, quantities as they stand.
TEST_F(ManagerQueryScreensTest, AmountsShowToTheFen)
{
    const auto money = [](const char *t) { return *Money::parse(QString::fromLatin1(t)); };
    // Half of 33.33 is 16.665, exactly between two fen: the case where the rounding rule decides
    // the figure.
    db::Query(server(), "insert into tdlsbr(fjh, xmmc, yfhdj, sl, je, sgdh, reallsh, bz, djsj) "
                        "values('A09', :x, :p, 0.5, :je, '', 'B9', :bz, :d)")
        .bind("x", u("推拿")).bind("p", money("33.33")).bind("je", money("16.665")).bind("bz", u("点错"))
        .bind("d", today())
        .exec();
    // A gross of 1060.325 beside a charged 1060.33, so the two columns must differ by a fen and
    // can't be mistaken for each other.
    db::Query(server(), "insert into ftxhhzb(reallsh, fjh, jzfs, jzr, xsje, zkhje, btje, cbje, qtje, rs, djrq, djsj, nyf) "
                        "values('B9', 'A09', :j, :r, :x, :z, 0, 0, :x, 2, :d, :t, '200001')")
        .bind("j", u("现金结帐")).bind("r", u("张三")).bind("x", money("1060.325")).bind("z", money("1060.33"))
        .bind("d", today()).bind("t", QDateTime(today(), QTime(12, 0)))
        .exec();

    ReturnsAndGiftsScreen handouts;
    handouts.table->setText("A09");
    handouts.findButton->click();
    ASSERT_EQ(handouts.grid->rowCount(), 1);
    // Columns 2, 3 and 4 are unit price, quantity and amount. 16.665 goes to the even fen, 16.66,
    // while the quantity stays 0.5 and is not padded to 0.50.
    EXPECT_EQ(handouts.grid->item(0, 2)->text(), "33.33");
    EXPECT_EQ(handouts.grid->item(0, 3)->text(), "0.5");
    EXPECT_EQ(handouts.grid->item(0, 4)->text(), "16.66");
    EXPECT_EQ(handouts.totalText(u("金额合计")), "16.66");
    EXPECT_EQ(handouts.totalText(u("数量合计")), "0.5");
    QTemporaryDir dir;
    prompt->previewPdf = dir.filePath("returns.pdf");
    handouts.previewButton->click();
    const QString printed = PdfText::text(prompt->previewPdf);
    EXPECT_TRUE(printed.contains("16.66")) << printed.toStdString();
    // Needed beside the check above, since a printed 16.665 also contains "16.66".
    EXPECT_FALSE(printed.contains("16.665")) << printed.toStdString();

    BusinessDaysScreen days;
    days.findButton->click();
    // The bill inserted above is the only one, so total and row agree: 1060.325 goes down to
    // 1060.32 because 2 is even.
    EXPECT_EQ(days.totalText(u("销售合计")), "1060.32");
    EXPECT_EQ(days.grid->item(0, 1)->text(), "1060.32");
    EXPECT_EQ(days.grid->item(0, 2)->text(), "1060.33");
}

// A unit price shows and prints with the decimals it keeps, as every screen
// and print has it.
TEST_F(ManagerQueryScreensTest, AUnitPriceShowsAndPrintsItsDecimals)
{
    // Price and amount are both 12.345 here, so one row shows the two rules side by side.
    db::Query(server(), "insert into tdlsbr(fjh, xmmc, yfhdj, sl, je, sgdh, reallsh, bz, djsj) "
                        "values('A09', :x, 12.345, 1, 12.345, '', 'B9', :bz, :d)")
        .bind("x", u("推拿")).bind("bz", u("点错")).bind("d", today())
        .exec();
    ReturnsAndGiftsScreen handouts;
    handouts.table->setText("A09");
    handouts.findButton->click();
    ASSERT_EQ(handouts.grid->rowCount(), 1);
    // The price keeps its third decimal; the amount, the same number, is cut to the fen as 12.34.
    EXPECT_EQ(handouts.grid->item(0, 2)->text(), "12.345");
    EXPECT_EQ(handouts.grid->item(0, 4)->text(), "12.34");
    QTemporaryDir dir;
    prompt->previewPdf = dir.filePath("returns.pdf");
    handouts.previewButton->click();
    const QString printed = PdfText::text(prompt->previewPdf);
    EXPECT_TRUE(printed.contains("12.345")) << printed.toStdString();
    // A printed 12.34 can't be told from the start of 12.345, so the print is checked for the
    // figure that rounding up would give.
    EXPECT_FALSE(printed.contains("12.35")) << printed.toStdString();
}

// One amount is one figure on every road: the grid, the total beside it, the
// print and the exported sheet show it to the fen by one rule, halves to
// even (16.665 and 12.345 and 1.665 = 5 × 0.333 go down, never up).
TEST_F(ManagerQueryScreensTest, AnAmountIsOneFigureOnScreenTotalPrintAndSheet)
{
    const struct {
        const char *exact, *shown, *other; // `other`: the figure the other rounding gives
        const char *quantity, *unit;       // a commission of `quantity` × `unit`
    } amounts[] = {{"16.665", "16.66", "16.67", "1", "16.665"},
                   {"12.345", "12.34", "12.35", "1", "12.345"},
                   {"1.665", "1.66", "1.67", "5", "0.333"}};
    // `column` counts from 0 and serves for both the grid and the exported sheet; `total` is the
    // caption of the total that must show the same figure.
    struct Screen {
        std::function<ManagerQueryScreen *()> make;
        int column;
        const char *total;
    };
    const QList<Screen> screens = {
        {[] { return new SettledBillsScreen; }, 2, "消费金额合计"},
        {[] { return new BusinessDaysScreen; }, 1, "销售合计"},
        {[] { return new ItemSalesScreen; }, 2, "销售金额合计"},
        {[] { return new CommissionsScreen; }, 4, "总提成金额合计"},
        {[] { return new ReturnsAndGiftsScreen; }, 4, "金额合计"},
    };
    const auto m = [](const char *t) { return *Money::parse(QString::fromLatin1(t)); };
    QTemporaryDir dir;
    DesktopScope desktop;
    for (const auto &a : amounts) {
        // Empties the tables the five screens read, so each amount is the only row and the total
        // must equal the one cell.
        for (const char *t : {"ftxhhzb", "ftxhmxb", "ygtcb", "tdlsbr"}) db::Query(server(), QStringLiteral("delete from ") + t).exec();
        // The gross keeps its third decimal, and the charged figure is stored rounded to the fen.
        const Money exact = m(a.exact), charged = RoundToDecimals(exact, 2);
        db::Query(server(), "insert into ftxhhzb(reallsh, fjh, fjmc, jzfs, jzr, xsje, zkhje, btje, cbje, qtje, rs, djrq, "
                            "djsj, jzsj, nyf) values('B9', 'A09', 'A09', :j, :r, :x, :z, 0, 0, :x, 1, :d, :t, :t, :n)")
            .bind("j", u("现金结帐")).bind("r", u("张三")).bind("x", exact).bind("z", charged).bind("d", today())
            .bind("t", QDateTime(today(), QTime(12, 0))).bind("n", today().toString("yyyyMM"))
            .exec();
        db::Query(server(), "insert into ftxhmxb(iid, reallsh, fjh, fjmc, xmmc, xmmcbz, dl, xl, sl, yfhdj, xsje, zkhje, "
                            "djrq, djsj, jzsj, jzr, dw, zkd) values(1, 'B9', 'A09', 'A09', :x, :x, :dl, '1足浴', 1, :p, "
                            ":p, :z, :d, :t, :t, :r, :dw, 10)")
            .bind("x", u("刮痧")).bind("dl", u("服务")).bind("p", exact).bind("z", charged).bind("d", today())
            .bind("t", QDateTime(today(), QTime(12, 0))).bind("r", u("张三")).bind("dw", u("次"))
            .exec();
        // The commission is computed as quantity times unit, so 5 × 0.333 reaches 1.665 by
        // multiplication and not as a typed-in amount.
        db::Query(server(), "insert into ygtcb(ygxm, xmmc, sl, dwtcje, ztcje, rq, xmdj) values(:y, :x, :sl, :u, :z, :d, 50)")
            .bind("y", u("王技师")).bind("x", u("刮痧")).bind("sl", QString::fromLatin1(a.quantity).toDouble())
            .bind("u", m(a.unit)).bind("z", m(a.unit).times(QString::fromLatin1(a.quantity).toDouble()))
            .bind("d", today())
            .exec();
        db::Query(server(), "insert into tdlsbr(fjh, xmmc, yfhdj, sl, je, sgdh, reallsh, bz, djsj) "
                            "values('A09', :x, :p, 1, :p, '', 'B9', :bz, :d)")
            .bind("x", u("刮痧")).bind("p", exact).bind("bz", u("点错")).bind("d", today())
            .exec();

        const QString shown = QString::fromLatin1(a.shown);
        for (const Screen &sc : screens) {
            std::unique_ptr<ManagerQueryScreen> s(sc.make());
            const std::string where = s->windowTitle().toStdString() + " " + a.exact;
            s->findButton->click();
            // Stops the test if there isn't exactly one row, since the lines below read row 0.
            ASSERT_EQ(s->grid->rowCount(), 1) << where;
            EXPECT_EQ(s->grid->item(0, sc.column)->text(), shown) << where;
            EXPECT_EQ(s->totalText(u(sc.total)), shown) << where;

            prompt->previewPdf = dir.filePath(s->windowTitle() + a.exact + ".pdf");
            s->previewButton->click();
            const QString printed = PdfText::text(prompt->previewPdf);
            EXPECT_TRUE(printed.contains(shown)) << where << "\n" << printed.toStdString();
            // Looks for the neighbouring fen: for 16.665 the print must hold 16.66 and no 16.67.
            EXPECT_FALSE(printed.contains(QString::fromLatin1(a.other))) << where << "\n" << printed.toStdString();

            // Screens without an export button are done after the print.
            if (!s->exportButton) continue;
            const QString sheet = dir.filePath(s->windowTitle() + a.exact + ".xls");
            // Queued for the file choice that the export makes; it has to be there before the
            // click.
            prompt->files.push_back(sheet);
            s->exportButton->click();
            XlsReader xls;
            xls.open(sheet);
            // cell() takes the column first. Row 0 holds the headings, so the one record is in row
            // 1.
            EXPECT_EQ(xls.cell(sc.column, 1), shown) << where;
        }
    }
}

// One day's odd bills as the checkout stores them (a gross past the fen on a
// bill and its line, the charged figure at the fen): every manager screen's
// totals, its print and its sheet give the day as the bills took it, each
// bill at the figure it charged. Three bills of 0.5 x 33.33 (16.665, charged
// 16.66) once came to 50.00 where they took 49.98.
TEST_F(ManagerQueryScreensTest, OneDayIsOneFigureOnEveryScreenPrintAndSheet)
{
    // One bill with its one line. `charged` is what the bill took and `lineCharged` what its line
    // was due; they differ only in D1, by the 0.15 in `off`.
    struct Bill {
        const char *lsh, *jzfs, *khkh, *xmmc, *xl, *sl, *gross, *charged, *lineCharged, *off;
    };
    const Bill bills[] = {
        {"C1", "现金结帐", "", "推拿", "2按摩", "0.5", "16.665", "16.66", "16.66", "0"},
        {"C2", "现金结帐", "", "推拿", "2按摩", "0.5", "16.665", "16.66", "16.66", "0"},
        {"C3", "现金结帐", "", "推拿", "2按摩", "0.5", "16.665", "16.66", "16.66", "0"},
        {"C4", "现金结帐", "", "足疗", "1足浴", "1", "29.15", "29.15", "29.15", "0"},
        {"C5", "现金结帐", "", "足疗", "1足浴", "1", "29.15", "29.15", "29.15", "0"},
        {"C6", "现金结帐", "", "足疗", "1足浴", "1", "29.15", "29.15", "29.15", "0"},
        // at a card's 9: 49.995 x 0.9 = 44.9955, charged 45.00
        {"K1", "储值卡结帐", "800001", "足疗", "1足浴", "1.5", "49.995", "45.00", "45.00", "0"},
        // 0.15 given off the bill; its line keeps what it was due
        {"D1", "现金结帐", "", "足疗", "1足浴", "1", "29.15", "29.00", "29.15", "0.15"},
        // one of 推拿 ordered, half of it returned
        {"R1", "现金结帐", "", "推拿", "2按摩", "0.5", "16.665", "16.66", "16.66", "0"},
        {"Q1", "签单", "D01", "推拿", "2按摩", "0.5", "16.665", "16.66", "16.66", "0"},
    };
    const auto m = [](const char *t) { return *Money::parse(QString::fromLatin1(t)); };
    const QDateTime noon(today(), QTime(12, 0));
    int iid = 0;
    // The expected figures, added up while the bills are stored: gross, charged and line sums over
    // all ten bills, and the cash pair over those settled as 现金结帐.
    Money gross, charged, cash, cashGross, lines;
    for (const Bill &b : bills) {
        // The gross goes in unrounded, as 16.665 or 49.995, so the screens have to bring each bill
        // to the fen themselves.
        db::Query(server(), "insert into ftxhhzb(reallsh, fjh, fjmc, jzfs, jzr, khkh, xsje, zkhje, btje, cbje, qtje, "
                            "sgsryhje, rs, djrq, djsj, jzsj, nyf) values(:l, 'A01', 'A01', :j, :r, :k, :x, :z, 0, 0, "
                            ":q, :yh, 1, :d, :t, :t, :n)")
            .bind("l", QString::fromLatin1(b.lsh)).bind("j", u(b.jzfs)).bind("r", u("张三"))
            .bind("k", QString::fromLatin1(b.khkh)).bind("x", m(b.gross)).bind("z", m(b.charged))
            .bind("q", m(b.lineCharged)).bind("yh", m(b.off)).bind("d", today()).bind("t", noon)
            .bind("n", today().toString("yyyyMM"))
            .exec();
        db::Query(server(), "insert into ftxhmxb(iid, reallsh, fjh, fjmc, xmmc, xmmcbz, dl, xl, sl, yfhdj, xsje, zkhje, "
                            "djrq, djsj, jzsj, jzr, dw, zkd) values(:i, :l, 'A01', 'A01', :x, :x, :dl, :xl, :sl, :p, :s, "
                            ":z, :d, :t, :t, :r, :dw, 10)")
            .bind("i", ++iid).bind("l", QString::fromLatin1(b.lsh)).bind("x", u(b.xmmc)).bind("dl", u("服务"))
            .bind("xl", u(b.xl)).bind("sl", QString::fromLatin1(b.sl).toDouble()).bind("p", m(b.gross))
            .bind("s", m(b.gross)).bind("z", m(b.lineCharged)).bind("d", today()).bind("t", noon)
            .bind("r", u("张三")).bind("dw", u("次"))
            .exec();
        // Rounded bill by bill before adding: five times 16.66, four times 29.15 and one 50.00
        // make 249.90. The exact amounts would add up to 249.92.
        gross += RoundToDecimals(m(b.gross), 2);
        charged += m(b.charged);
        lines += m(b.lineCharged);
        // K1 (card) and Q1 (签单) stay out of the till; the other eight bills count.
        if (u(b.jzfs) == u("现金结帐")) {
            cash += m(b.charged);
            cashGross += RoundToDecimals(m(b.gross), 2);
        }
    }
    // a gift on the last cash bill, stored at 0; the half returned, logged
    db::Query(server(), "insert into ftxhmxb(iid, reallsh, fjh, fjmc, xmmc, xmmcbz, dl, xl, sl, yfhdj, xsje, zkhje, djrq, "
                        "djsj, jzsj, jzr, dw, zkd, bz) values(:i, 'R1', 'A01', 'A01', :x, :xb, :dl, '3饮料', 1, 5, 0, 0, "
                        ":d, :t, :t, :r, :dw, 10, :bz)")
        .bind("i", ++iid).bind("x", u("茶水")).bind("xb", u("茶水(赠送)")).bind("dl", u("商品")).bind("d", today())
        .bind("t", noon).bind("r", u("张三")).bind("dw", u("杯")).bind("bz", u("赠送"))
        .exec();
    // The returned half is only logged here. R1 was already stored with the 0.5 that was kept, so
    // no sum below may change because of this row.
    db::Query(server(), "insert into tdlsbr(fjh, xmmc, yfhdj, sl, je, sgdh, reallsh, bz, djsj) "
                        "values('A01', :x, 33.33, 0.5, 16.665, '', 'R1', :bz, :d)")
        .bind("x", u("推拿")).bind("bz", u("点错")).bind("d", today())
        .exec();
    // Hand-worked figures, so that the sums above aren't checked only against themselves. Cash: 4
    // × 16.66 + 3 × 29.15 + 29.00 = 183.09.
    ASSERT_EQ(cash.shown(), "183.09"); // the till
    ASSERT_EQ(gross.shown(), "249.90");

    struct Shown {
        std::function<ManagerQueryScreen *()> make;
        const char *total;
        Money figure;
        // A value of -1 skips the check of the sheet.
        int column; // of the figure in the exported sheet
        bool printsTotal = true;
    };
    // Two discounted sums are expected. Screens that read bills show `charged`, 244.75; those that
    // read lines, category income and item sales, show `lines`, 244.90, because D1's 0.15 came off
    // the bill and not off its line.
    const QList<Shown> shown = {
        {[] { return new SettledBillsScreen; }, "消费金额合计", gross, 2},
        {[] { return new SettledBillsScreen; }, "打折后合计", charged, 3},
        {[] { return new BusinessDaysScreen; }, "销售合计", gross, 1},
        {[] { return new CategoryIncomeScreen; }, "销售金额合计", lines, 1},
        {[] { return new SettlementMethodsScreen; }, "销售金额合计", gross, -1},
        {[] { return new SettlementMethodsScreen; }, "打折后金额合计", charged, -1},
        {[] { return new ItemSalesScreen; }, "销售金额合计", gross, -1, false},
        {[] { return new ItemSalesScreen; }, "打折后金额合计", lines, -1, false},
    };
    QTemporaryDir dir;
    DesktopScope desktop;
    int n = 0;
    for (const Shown &sc : shown) {
        std::unique_ptr<ManagerQueryScreen> s(sc.make());
        const std::string where = s->windowTitle().toStdString() + " " + sc.total;
        // The screens open with different ranges, so all are set to the one day.
        setRange(*s, today(), today());
        s->findButton->click();
        EXPECT_EQ(s->totalText(u(sc.total)), sc.figure.shown()) << where;

        // A running number names the files, as the same screen comes up more than once and its
        // title would repeat.
        prompt->previewPdf = dir.filePath(QString::number(++n) + ".pdf");
        s->previewButton->click();
        const QString printed = PdfText::text(prompt->previewPdf);
        if (sc.printsTotal) EXPECT_TRUE(printed.contains(sc.figure.shown())) << where << "\n" << printed.toStdString();

        if (sc.column < 0 || !s->exportButton) continue;
        const QString sheet = dir.filePath(QString::number(n) + ".xls");
        prompt->files.push_back(sheet);
        s->exportButton->click();
        XlsReader xls;
        xls.open(sheet);
        Money sum;
        // Adds the cells as exported, from row 1 below the headings. Had the sheet kept 16.665,
        // the sum would miss the total by the fractions of a fen.
        for (int row = 1; row <= s->grid->rowCount(); ++row) sum += *Money::parse(xls.cell(sc.column, row));
        EXPECT_EQ(sum, sc.figure) << where;
    }

    // The cash row is the till, and the bills' gross as each charged it.
    SettlementMethodsScreen methods;
    setRange(methods, today(), today());
    methods.findButton->click();
    bool found = false;
    for (int row = 0; row < methods.grid->rowCount(); ++row) {
        // Finds the row by its name, so the test doesn't depend on the order in which methods are
        // listed.
        if (methods.grid->item(row, 0)->text() != u("现金结帐")) continue;
        found = true;
        EXPECT_EQ(methods.grid->item(row, 1)->text(), cashGross.shown());
        EXPECT_EQ(methods.grid->item(row, 2)->text(), cash.shown());
    }
    // Without this, a missing cash row would pass, since the loop would then check nothing.
    EXPECT_TRUE(found);
}

// The repayment dialog shows the bill's total as every screen does.
TEST_F(ManagerQueryScreensTest, TheCreditRepaymentShowsTheBillToTheFen)
{
    addDay();
    // A whole amount, so that a total shown without decimals would read 521 and be told from
    // 521.00.
    db::Query(server(), "update ftxhhzb set zkhje = 521 where reallsh = 'B3'").exec();
    CreditRepaymentScreen s;
    s.unitBox()->setCurrentIndex(0);
    // Setting the index in code doesn't make Qt emit activated(), which stands for a choice by the
    // user, so the test emits it itself.
    emit s.unitBox()->activated(0);
    ASSERT_EQ(s.grid()->rowCount(), 1);
    prompt->answers.push_back(true);
    QStringList shown;
    // Takes the place of showing the dialog: collects the text of its read-only fields and returns
    // Rejected, as if the user had cancelled.
    setDialogRunner([&](QDialog &d) {
        for (const QLineEdit *e : d.findChildren<QLineEdit *>())
            if (e->isReadOnly() && !e->text().isEmpty()) shown << e->text();
        return int(QDialog::Rejected);
    });
    // The button is found by its caption. If none matched, `shown` would stay empty and the check
    // for 521.00 would fail.
    for (QPushButton *b : s.findChildren<QPushButton *>())
        if (b->text() == u("补款")) b->click();
    EXPECT_TRUE(shown.contains("521.00")) << shown.join(' ').toStdString();
    // contains() on a string list compares whole entries, so "521.00" does not count as "521".
    EXPECT_FALSE(shown.contains("521")) << shown.join(' ').toStdString();
}

TEST_F(ManagerQueryScreensTest, BillsByCashierExportAndShowTheirLines)
{
    addDay();
    SettledBillsScreen s;
    EXPECT_EQ(s.cashier->itemText(0), u("所有员工"));
    EXPECT_EQ(s.cashier->itemText(1), u("张三"));
    // 张三 has B1 and B3, 100 + 50 = 150 before and 90 + 50 = 140 after discount.
    s.cashier->setCurrentIndex(1);
    s.findButton->click();
    ASSERT_EQ(s.grid->rowCount(), 2);
    EXPECT_EQ(s.totalText(u("消费金额合计")), "150.00");
    EXPECT_EQ(s.totalText(u("打折后合计")), "140.00");

    QTemporaryDir dir;
    DesktopScope desktop;
    prompt->files.push_back(dir.filePath("bills.xls"));
    s.exportButton->click();
    // Checked with ASSERT because opened[0] is read next.
    ASSERT_EQ(desktop.opened.size(), 1);
    XlsReader xls;
    xls.open(desktop.opened[0]);
    EXPECT_EQ(xls.cell(0, 0), u("餐台号"));
    // Column 8, second row under the headings: B3.
    EXPECT_EQ(xls.cell(8, 2), "B3");
    EXPECT_EQ(xls.cell(15, 0), QString()); // the hidden column is not exported

    QString seen;
    setDialogRunner([&](QDialog &d) {
        // The cast to a reference throws if some other dialog opens, so the runner also checks the
        // dialog's type.
        auto &v = dynamic_cast<ConsumptionDetailDialog &>(d);
        seen = QString::number(v.grid->rowCount());
        return int(QDialog::Rejected);
    });
    // Grid rows count from 0 without headings, so B3 is row 1 here but row 2 in the sheet. The
    // signal is emitted by hand and doesn't move the current cell, so that is set first.
    s.grid->setCurrentCell(1, 0);
    emit s.grid->cellDoubleClicked(1, 0); // B3: one line
    EXPECT_EQ(seen, "1");
    // With B3's only line gone, the details button, still on the same row, must give a message in
    // place of an empty dialog.
    db::Query(server(), QStringLiteral("delete from ftxhmxb where reallsh = 'B3'")).exec();
    s.detailsButton->click();
    EXPECT_EQ(prompt->lastMessage(), u("没有找到您需要的数据！"));
}

TEST_F(ManagerQueryScreensTest, SortCategoriesModesAndTypesTakeEffectAtTheNextQuery)
{
    addDay();
    ItemSalesScreen items;
    EXPECT_TRUE(items.category->currentText().isEmpty());
    items.category->setEditText(u("服务"));
    items.findButton->click();
    // 足疗 leads by quantity, 3 against 1; by amount 推拿 leads with 200 against 150.
    EXPECT_EQ(items.grid->item(0, 0)->text(), u("足疗"));
    items.byAmount->setChecked(true);
    // Choosing the other order leaves the rows alone until the next click on findButton.
    EXPECT_EQ(items.grid->item(0, 0)->text(), u("足疗"));
    items.findButton->click();
    EXPECT_EQ(items.grid->item(0, 0)->text(), u("推拿"));

    CreditAccountsScreen credit;
    EXPECT_EQ(credit.unit->itemText(2), u("D02 二号单位"));
    credit.unit->setCurrentIndex(2);
    credit.received->setChecked(true);
    // isHidden() and not isVisible(): the screen itself is never shown, so isVisible() would be
    // false for both grids.
    EXPECT_TRUE(credit.grid->isHidden());
    EXPECT_FALSE(credit.receivedGrid->isHidden());
    credit.findButton->click();
    // Both repayments are listed although D02 is chosen, as the unit does not narrow this mode.
    EXPECT_EQ(credit.receivedGrid->rowCount(), 2);

    ReturnsAndGiftsScreen handouts;
    handouts.table->setText("A02");
    handouts.findButton->click();
    EXPECT_EQ(handouts.grid->rowCount(), 1);
    EXPECT_EQ(handouts.totalText(u("金额合计")), "20.00");
    handouts.gifts->setChecked(true);
    // The heading changes as soon as gifts is chosen, before any query; the totals follow with the
    // click below.
    EXPECT_EQ(handouts.grid->horizontalHeaderItem(3)->text(), u("赠单数量"));
    handouts.findButton->click();
    EXPECT_EQ(handouts.totalText(u("金额合计")), "15.00");
    // The quantity shows as a plain 3, while the amount beside it carries two decimals.
    EXPECT_EQ(handouts.totalText(u("数量合计")), "3");
}

}
