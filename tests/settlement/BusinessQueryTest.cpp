/*
 * Checks the search over the xhpzhhz ledger at three levels: the query with its conditions and
 * totals, the printed list, and the screen that drives both. The fixture writes ledger rows
 * through add(), and most tests start from the five rows of addSample(), whose amounts were chosen
 * so that each condition leaves a different, checkable sum. The screen tests replace message
 * boxes, file choices, dialogs and the desktop with scripted ones. What the session says about the
 * operator's branch has to be set before a screen is constructed.
 */
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/spreadsheet/XlsReader.h"
#include "core/db/Schema.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenRegistry.h"
#include "settlement/BusinessQuery.h"
#include "settlement/BusinessReportLayout.h"
#include "settlement/ui/BusinessQueryScreen.h"
#include "settlement/ui/ConsumptionDetailDialog.h"
#include "settlement/ui/SettlementScreens.h"
#include "support/DbFixture.h"
#include "support/FakeDesktop.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <gtest/gtest.h>
#include "support/Literals.h"

using namespace db;

namespace {

// One ledger row in short form; add() supplies the columns that are the same for all rows.
struct Ledger {
    // countCard holds 是 or 否 and goes to sfcsk, which together with the card number 0000 tells the
    // kinds of card apart.
    const char *voucher, *card, *countCard, *technician, *branch;
    const char *gross, *discounted;
    // Counted back from the current date, so 0 is today and the rows never grow stale.
    int daysAgo = 0;
};

class BusinessQueryTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The ledger belongs to treatment charging; made here only where it is
        // not migrated yet.
        if (!server().dialect().tableExists(server(), QStringLiteral("xhpzhhz")))
            createTable(server(),
                        Table{QStringLiteral("xhpzhhz"),
                              {id("iid"), text("xhpzh"), text("khkh"), text("khmc"), money("xhje"), money("yhhje"),
                               money("yhje"), real("kzk"), real("yhl"), money("yye"), money("xye"), text("sfcsk"),
                               date("drq"), timestamp("rq"), text("jsr"), text("jsbh"), text("jsxm"), text("fd"),
                               text("fdmc"), text("xhzt"), text("klx"), text("kbz"), text("djh"), text("czy"),
                               integer("cs")}});
        // Rows name their branch by these texts, and the screen offers them for choice.
        Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values(:a)")).bind("a", u("东店")).exec();
        Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values(:a)")).bind("a", u("西店")).exec();
    }

    // Every row starts with yye 20; balanceAfter becomes xye, and nullopt stores a null there,
    // which differs from a balance of 0.
    void add(const Ledger &l, std::optional<int> balanceAfter = 10)
    {
        Query q(server(), QStringLiteral("insert into xhpzhhz(xhpzh, khkh, khmc, xhje, yhhje, kzk, yye, xye, sfcsk, "
                                         "drq, jsr, jsxm, fd, fdmc, cs) values(:v, :k, :m, :g, :d, 10, 20, :x, :c, "
                                         ":drq, :jsr, :t, :b, :b, 1)"));
        // The amounts are dereferenced unchecked, so they must be texts that Money::parse accepts.
        q.bind("v", l.voucher).bind("k", l.card).bind("m", u("王小明")).bind("g", *Money::parse(l.gross));
        q.bind("d", *Money::parse(l.discounted)).bind("c", u(l.countCard)).bind("t", u(l.technician));
        // The branch name is written to both fd and fdmc through the one placeholder :b.
        q.bind("b", u(l.branch)).bind("drq", QDate::currentDate().addDays(-l.daysAgo)).bind("jsr", u("李会计"));
        if (balanceAfter) q.bind("x", *balanceAfter);
        else q.bindNull("x");
        q.exec();
    }

    void addSample()
    {
        // Four rows are dated today and sum to 200.5 before and 188.45 after discount. Card 800001
        // has two of them, 0000 stands for a walk-in, and one technician's name holds a percent
        // sign for the wildcard case. Changing a row shifts the sums in several tests.
        add({"DZ0001", "800001", "否", "张技师", "东店", "100", "90"});
        add({"DZ0002", "800002", "是", "李技师", "西店", "50", "50"});
        add({"DZ0003", "0000", "否", "张%师", "东店", "30", "30"});
        add({"XH0004", "800001", "否", "张三", "西店", "20.5", "18.45"});
        add({"DZ0005", "800001", "否", "张技师", "东店", "70", "70", 3}); // before today
    }

    QStringList vouchers(const BusinessQuery::Result &r)
    {
        QStringList out;
        // A result without rows may have a null pointer, so that is checked on each turn before
        // the count is read.
        for (int i = 0; r.rows && i < r.rows->rowCount(); ++i) out << r.rows->value(i, "xhpzh").toString();
        return out;
    }

    // The span runs from today to today, both ends included, and 所有 stands for all branches. Each
    // case changes only what it tests.
    BusinessQuery::Filter today()
    {
        BusinessQuery::Filter f;
        f.from = f.to = QDate::currentDate().toString(Qt::ISODate);
        f.branch = u("所有");
        return f;
    }
};

TEST_F(BusinessQueryTest, ConditionsSelectRowsAndTotalsAlike)
{
    addSample();
    struct Case {
        const char *name;
        std::function<void(BusinessQuery::Filter &)> set;
        QStringList expected;
        const char *gross, *discounted;
    };
    // The span of days adds the 70 from three days ago: 200.5 + 70 = 270.5. DZ0005 was inserted
    // last but is expected before XH0004, so the order is by voucher number. Stored value has to
    // leave out DZ0003, though that row is marked 否 as well. The prefix 张 finds three technicians,
    // while 张% finds only the one whose name really has the percent sign; taken as a wildcard it
    // would find all three.
    const QList<Case> cases = {
        {"today, everything", [](auto &) {}, {"DZ0001", "DZ0002", "DZ0003", "XH0004"}, "200.5", "188.45"},
        {"span of days", [](auto &f) { f.from = QDate::currentDate().addDays(-5).toString(Qt::ISODate); },
         {"DZ0001", "DZ0002", "DZ0003", "DZ0005", "XH0004"}, "270.5", "258.45"},
        {"exact card", [](auto &f) { f.card = QStringLiteral("800001"); }, {"DZ0001", "XH0004"}, "120.5", "108.45"},
        {"stored value leaves out walk-ins", [](auto &f) { f.kind = BusinessQuery::CardKind::StoredValue; }, {"DZ0001", "XH0004"},
         "120.5", "108.45"},
        {"count cards", [](auto &f) { f.kind = BusinessQuery::CardKind::CountCard; }, {"DZ0002"}, "50", "50"},
        {"walk-ins", [](auto &f) { f.kind = BusinessQuery::CardKind::WalkIn; }, {"DZ0003"}, "30", "30"},
        {"technician prefix", [](auto &f) { f.technician = u("张"); }, {"DZ0001", "DZ0003", "XH0004"}, "150.5",
         "138.45"},
        {"wildcard typed is literal", [](auto &f) { f.technician = u("张%"); }, {"DZ0003"}, "30", "30"},
        {"branch", [](auto &f) { f.branch = u("西店"); }, {"DZ0002", "XH0004"}, "70.5", "68.45"},
    };
    for (const Case &c : cases) {
        BusinessQuery::Filter f = today();
        c.set(f);
        const auto r = BusinessQuery::query(server(), f);
        // Rows and totals are compared for the same filter, so a condition applied to only one of
        // them shows up here.
        EXPECT_EQ(vouchers(r), c.expected) << c.name;
        EXPECT_EQ(r.gross.toPlainString(), QString::fromLatin1(c.gross)) << c.name;
        EXPECT_EQ(r.discounted.toPlainString(), QString::fromLatin1(c.discounted)) << c.name;
    }
}

TEST_F(BusinessQueryTest, DatesAreCheckedBeforeAnyQuery)
{
    struct Case {
        const char *from, *to, *message;
    };
    // A blank counts as empty, and a date that doesn't exist is quoted back in the message as it
    // was typed.
    for (const Case &c : {Case{"", "2024-01-01", "日期不能为空！"}, Case{"2024-01-01", " ", "日期不能为空！"},
                          Case{"2024-13-40", "2024-01-01", "'2024-13-40' 不是有效的日期"}}) {
        BusinessQuery::Filter f = today();
        f.from = u(c.from);
        f.to = u(c.to);
        try {
            BusinessQuery::query(server(), f);
            // Reached only when the query accepts the date. Any exception other than Refused isn't
            // caught here and fails the test by itself.
            ADD_FAILURE() << c.from;
        } catch (const BusinessQuery::Refused &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), u(c.message));
        }
    }
}

TEST_F(BusinessQueryTest, WalkInCorrectionZeroesBalancesOnlyOfWalkInsAndOnce)
{
    // The three rows are a walk-in with a balance, a walk-in whose xye is null, and an ordinary
    // card with the same balance as the first.
    add({"DZ0001", "0000", "否", "", "东店", "10", "10"}, 7);
    add({"DZ0002", "0000", "否", "", "东店", "10", "10"}, std::nullopt);
    add({"DZ0003", "800001", "否", "", "东店", "10", "10"}, 7);
    BusinessQuery::correctWalkInRows(server());
    // The second run must change nothing, since the correction is repeated whenever a screen
    // opens.
    BusinessQuery::correctWalkInRows(server());
    Query q(server(), QStringLiteral("select xhpzh, yye, xye from xhpzhhz order by xhpzh"));
    q.exec();
    QStringList seen;
    while (q.next())
        seen << q.text("xhpzh") + ":" + q.money("yye").toPlainString() + ":" +
                    (q.isNull("xye") ? QStringLiteral("null") : q.money("xye").toPlainString());
    // Only the first row is zeroed. The null row keeps its yye of 20 and its null, and card 800001
    // keeps 20 and 7.
    EXPECT_EQ(seen, (QStringList{"DZ0001:0:0", "DZ0002:20:null", "DZ0003:20:7"}));
}

TEST_F(BusinessQueryTest, PrintedListCarriesTotalsOnceOnTheLastPage)
{
    // Numbers are padded to four digits, DZ0001 to DZ0060, so that text order is number order. The
    // buffer behind qPrintable lasts until the call to add() ends, which is long enough because
    // the row is written inside it.
    for (int i = 1; i <= 60; ++i)
        add({qPrintable(QStringLiteral("DZ%1").arg(i, 4, 10, QLatin1Char('0'))), "800001", "否", "", "东店", "10.25", "9"});
    const auto r = BusinessQuery::query(server(), today());
    ASSERT_EQ(r.rows->rowCount(), 60);
    QTemporaryDir dir;
    const QString file = dir.filePath("list.pdf");
    BusinessReportLayout layout(r.rows);
    ASSERT_TRUE(layout.toPdf(file));
    const QStringList pages = PdfText::pages(file);
    // With a single page the checks below couldn't tell a total on the last page from one on every
    // page.
    ASSERT_GE(pages.size(), 2);
    for (const QString &p : pages) EXPECT_TRUE(p.contains(u("会员消息汇总表")));
    EXPECT_EQ(pages.join("").count(u("合计栏：")), 1);
    EXPECT_TRUE(pages.last().contains(u("合计栏：")));
    // 60 rows of 10.25 make 615, and 60 of 9 make 540.
    EXPECT_TRUE(pages.last().contains("615")) << pages.last().toStdString();
    EXPECT_TRUE(pages.last().contains("540"));
    EXPECT_TRUE(pages.last().contains(u("当前页数：%1").arg(pages.size())));
    EXPECT_TRUE(pages.first().contains(u("李会计"))); // the operator column
}

class BusinessQueryScreenTest : public BusinessQueryTest {
protected:
    void TearDown() override
    {
        // A runner set by a test captures that test's locals by reference, so it must not outlive
        // the test.
        setDialogRunner(nullptr);
        BusinessQueryTest::TearDown();
    }
    PromptScope prompt;
};

TEST_F(BusinessQueryScreenTest, OpeningCorrectsWalkInsAndListsNothingUntilAsked)
{
    addSample();
    // Gives the walk-in row a balance that isn't zero, so the zeros read from the grid further
    // down prove that opening the screen corrected it.
    Query(server(), QStringLiteral("update xhpzhhz set xye = 5 where khkh = '0000'")).exec();
    // An operator of 所有 may choose among the branches; one tied to a branch can't, as a later test
    // shows.
    Session::current().OperatorBranch = u("所有");
    BusinessQueryScreen s;
    EXPECT_EQ(s.grid->rowCount(), 0);
    EXPECT_EQ(s.from->text(), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(s.branch->itemText(0), u("所有"));
    EXPECT_TRUE(s.branch->isEnabled());
    EXPECT_TRUE(s.detailsButton->isHidden());

    // Choosing walk-ins also puts 0000 in the card box, and the search then finds the one walk-in
    // row.
    s.walkIn->setChecked(true);
    s.findButton->click();
    EXPECT_EQ(s.card->text(), QStringLiteral("0000"));
    ASSERT_EQ(s.grid->rowCount(), 1);
    EXPECT_EQ(s.grid->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(s.grid->item(0, 1)->text(), QStringLiteral("DZ0003"));
    EXPECT_EQ(s.grid->item(0, 7)->text(), QStringLiteral("0")); // yye
    EXPECT_EQ(s.grid->item(0, 8)->text(), QStringLiteral("0")); // xye
    EXPECT_EQ(s.grossTotal->text(), QStringLiteral("30.00"));

    // If 0000 stayed in the box, the search for stored-value cards would find nothing, as that
    // kind leaves walk-ins out.
    s.storedValue->setChecked(true); // empties the card box
    EXPECT_TRUE(s.card->text().isEmpty());
    s.findButton->click();
    EXPECT_EQ(s.grid->rowCount(), 2);
    EXPECT_EQ(s.grossTotal->text(), QStringLiteral("120.50"));
    EXPECT_EQ(s.discountedTotal->text(), QStringLiteral("108.45"));
}

TEST_F(BusinessQueryScreenTest, EmptyResultKeepsTotalsAndDisablesPrintAndExport)
{
    addSample();
    BusinessQueryScreen s;
    s.findButton->click();
    ASSERT_EQ(s.grid->rowCount(), 4);
    // The first search has filled the totals with 200.50, and this one finds nothing: the grid
    // empties but the old totals stay.
    s.card->setText(QStringLiteral("nobody"));
    s.findButton->click();
    EXPECT_EQ(prompt->lastMessage(), u("没有查询到您需要的数据！"));
    EXPECT_EQ(s.grid->rowCount(), 0);
    EXPECT_EQ(s.grossTotal->text(), QStringLiteral("200.50"));
    // Neither the two buttons nor a direct call for details may bring up a message while the grid
    // is empty, so the count has to stay the same.
    const int shown = int(prompt->shown.size());
    s.previewButton->click();
    s.exportButton->click();
    s.showDetails();
    EXPECT_EQ(prompt->shown.size(), shown);

    s.from->setText(QString());
    s.findButton->click();
    EXPECT_EQ(prompt->lastMessage(), u("日期不能为空！"));
}

TEST_F(BusinessQueryScreenTest, PreviewAndExportUseTheResult)
{
    addSample();
    BusinessQueryScreen s;
    s.findButton->click();
    QTemporaryDir dir;
    // The preview is written to this path instead of being shown, so its text can be read back.
    prompt->previewPdf = dir.filePath("preview.pdf");
    s.previewButton->click();
    const QString text = PdfText::text(prompt->previewPdf);
    EXPECT_TRUE(text.contains(u("会员消息汇总表")));
    EXPECT_TRUE(text.contains(QStringLiteral("XH0004")));

    DesktopScope desktop;
    // Queued answer to the question for a file name; it has to be there before the button is
    // clicked.
    prompt->files.push_back(dir.filePath("out.xls"));
    s.exportButton->click();
    EXPECT_TRUE(QFile::exists(dir.filePath("out.xls")));
    EXPECT_EQ(prompt->lastMessage(), u("数据导出完毕！"));
    EXPECT_EQ(desktop.opened.size(), 1);
    XlsReader xls; // the row-number column is left out (its sheet column stays empty)
    xls.open(dir.filePath("out.xls"));
    // One heading row and four vouchers. cell() takes the column first, so cell(1, 4) is the
    // voucher number in the last row.
    EXPECT_EQ(xls.rowCount(), 5);
    EXPECT_EQ(xls.cell(0, 0), QString());
    EXPECT_EQ(xls.cell(1, 0), u("自动流水号"));
    EXPECT_EQ(xls.cell(1, 4), QStringLiteral("XH0004"));
}

TEST_F(BusinessQueryScreenTest, DetailsOfACardPaidBillOpenTheViewer)
{
    addSample();
    Query(server(), QStringLiteral("insert into ftxhmxb(iid, reallsh, xmmcbz, dw, zkd, sl, yfhdj, zkhje, khkh, jzr) "
                                   "values(1, 'XH0004', :m, :d, 9, 1, 20.5, 18.45, '800001', :r)"))
        .bind("m", u("足疗"))
        .bind("d", u("次"))
        .bind("r", u("李会计"))
        .exec();
    BusinessQueryScreen s;
    s.findButton->click();
    // The only detail row written above belongs to XH0004, so this voucher leads to a message and
    // not to the viewer.
    s.grid->setCurrentCell(0, 1); // DZ0001, a treatment voucher
    s.showDetails();
    EXPECT_EQ(prompt->lastMessage(), u("没有找到您需要的数据！"));

    QString seen;
    // The runner gets the dialog in place of the user, reads its first row and closes it. The cast
    // to a reference throws if any other dialog comes up.
    setDialogRunner([&](QDialog &d) {
        auto &v = dynamic_cast<ConsumptionDetailDialog &>(d);
        seen = v.grid->item(0, 1)->text() + "/" + v.grid->item(0, 6)->text();
        return int(QDialog::Rejected);
    });
    // Row 3 is XH0004, the last of the four in voucher order.
    s.grid->setCurrentCell(3, 1);
    s.showDetails();
    EXPECT_EQ(seen, u("足疗/18.45"));
}

TEST_F(BusinessQueryScreenTest, BranchOperatorIsHeldToTheBranchAndPickedDatesMoveOn)
{
    addSample();
    // Two of today's rows, DZ0002 and XH0004, belong to this branch.
    Session::current().OperatorBranch = u("西店");
    BusinessQueryScreen s;
    EXPECT_EQ(s.branch->currentText(), u("西店"));
    EXPECT_FALSE(s.branch->isEnabled());
    s.findButton->click();
    EXPECT_EQ(s.grid->rowCount(), 2);

    const QDate day(2024, 3, 5);
    // The picker answers with a fixed day. Each pick moves the focus on, from the first date to
    // the second and then to the card box.
    DateBox::setPicker([&](QWidget *, const QDate &) { return day; });
    s.from->edit()->setFocus();
    s.from->pick();
    EXPECT_EQ(s.from->text(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(s.focusWidget(), s.to->edit());
    s.to->pick();
    EXPECT_EQ(s.focusWidget(), s.card);
    // The picker is shared by all date boxes and refers to the local day, so it's reset before
    // that goes out of scope.
    DateBox::setPicker(nullptr);
}

TEST_F(BusinessQueryScreenTest, MenuItemOpensTheScreen)
{
    registerSettlementScreens();
    const auto factory = ScreenRegistry::find(QStringLiteral("s_fyxhcx"));
    ASSERT_TRUE(factory);
    // The factory hands over a new screen, and the pointer takes ownership of it.
    std::unique_ptr<WorkScreen> w(factory());
    EXPECT_TRUE(dynamic_cast<BusinessQueryScreen *>(w.get()));
    EXPECT_TRUE(w->opensMaximized());
}

TEST_F(BusinessQueryScreenTest, MissingLedgerShowsTheDatabaseError)
{
    // With the ledger gone, opening the screen fails at the database. The screen still has to be
    // constructed and report the error instead of letting it escape.
    Query(server(), QStringLiteral("drop table xhpzhhz")).exec();
    BusinessQueryScreen s;
    ASSERT_FALSE(prompt->messages().isEmpty());
    // Said in Chinese; the engine's English and the SQL go to the log only.
    EXPECT_FALSE(prompt->messages().last().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << prompt->messages().last().toStdString();
    // The branch names are still in their own table, yet the list stays empty after the failure.
    EXPECT_EQ(s.branch->count(), 0);
}

}
