/*
 * Makes bills that are still owed, either as a debt or on a unit's credit account, repays them
 * under various methods and checks the rows and prints that result. A test takes a bill from
 * owed(), or settles one in cash and rewrites its header, then fills a RepaymentForm and passes it
 * to the repayment. On success the header in ftxhhzb and the lines in ftxhmxb are updated under
 * the same number; on refusal they must stay as they were. The rows staged in ftqdbj belong to a
 * workstation and have to be gone afterwards. The bill most tests use is one 鱼 at 50 and three 啤酒
 * at 10, 80 together.
 */
#include "SettledBillFixture.h"

#include "core/db/Query.h"
#include "core/report/RowSource.h"
#include "settlement/BillPrint.h"
#include "settlement/ManagerQueries.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Reopening.h"
#include "support/Literals.h"
#include "support/ShownFigure.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

using Repayment_ = SettledBillTest;

TEST_F(Repayment_, ADebtIsSettledAgainUnderTheMethodChosen)
{
    // The defaults describe a plain repayment of a bill of today with nothing given off, so a case
    // names only what differs. An empty refusal means that the repayment must succeed.
    struct Case {
        int method;
        const char *discount = "0";
        bool yesterday = false;
        const char *refusal = "";
        const char *trail = "";
        const char *sgsryhje = "0";
        const char *zjje = "0";
    };
    // The trail written to the lines has S for a bill of today and F for one of an earlier day. An
    // amount in the discount box lowers what is taken and goes to sgsryhje, but with cash and
    // voucher it is the voucher's part: it goes to zjje and the header stays at 80. An amount of
    // 81 is refused because it exceeds the 80 owed.
    const Case cases[] = {
        {.method = PM::Cash, .trail = "欠款结帐转S--> 现金结帐"},
        {.method = PM::Cash, .yesterday = true, .trail = "欠款结帐转F--> 现金结帐"},
        {.method = PM::Cheque, .discount = "5", .trail = "欠款结帐转S--> 支票", .sgsryhje = "5"},
        {.method = PM::CashAndVoucher, .trail = "欠款结帐转S--> 现金+赠卷"},
        {.method = PM::CashAndVoucher, .discount = "30", .trail = "欠款结帐转S--> 现金+赠卷", .zjje = "30"},
        {.method = PM::Voucher, .trail = "欠款结帐转S--> 赠卷"},
        {.method = PM::FirstGap, .refusal = "不能选择这种结帐方式"},
        {.method = PM::CreditAccount, .refusal = "不能选择这种结帐方式"},
        {.method = PM::SecondGap, .refusal = "请您先选择结帐方式"},
        {.method = -1, .refusal = "请先选择结帐方式！"},
        {.method = PM::Cash, .discount = "-1", .refusal = "优惠金额不能小于0！"},
        {.method = PM::Cash, .discount = "81", .refusal = "优惠金额不能大于应收金额！"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("T%1").arg(n++);
        const QString bill = owed(RepaymentKind::Debt, fjh, c.yesterday ? today.addDays(-1) : today);
        const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
        // A null and an empty QString compare equal, so the empty refusal of a successful case
        // matches whichever of the two comes back.
        EXPECT_EQ(repay(repayment(RepaymentKind::Debt, bill, c.method, c.discount)), u(c.refusal)) << fjh.toStdString();
        if (*c.refusal) {
            // A refused repayment leaves the bill owing under its old method, with no trail on its
            // lines.
            EXPECT_EQ(text("select sfybz from ftxhhzb where " + where), u("否"));
            EXPECT_EQ(text("select jzfs from ftxhhzb where " + where), u("欠款结帐"));
            EXPECT_EQ(count("ftxhmxb", where + " and bz like '%转%'"), 0);
            continue;
        }
        EXPECT_EQ(text("select sfybz from ftxhhzb where " + where), u("是")) << fjh.toStdString();
        EXPECT_EQ(text("select jzfs from ftxhhzb where " + where), PM::text(c.method));
        EXPECT_EQ(count("ftxhmxb", where + " and bz = '" + u(c.trail) + "'"), 2) << fjh.toStdString();
        EXPECT_EQ(count("ftxhmxb", where + " and zkd = 10"), 2);
        // The lines keep their amounts; the header takes what was taken.
        EXPECT_EQ(money("select sum(zkhje) from ftxhmxb where " + where), m("80"));
        // With 5 given off the header stores 75, while xsje keeps the full 80 and the difference
        // stands in sgsryhje.
        EXPECT_EQ(money("select zkhje from ftxhhzb where " + where), m("80") - m(c.sgsryhje));
        EXPECT_EQ(money("select xsje from ftxhhzb where " + where), m("80"));
        EXPECT_EQ(money("select sgsryhje from ftxhhzb where " + where), m(c.sgsryhje));
        EXPECT_EQ(money("select zjje from ftxhhzb where " + where), m(c.zjje));
        // The two parts add up to the 80 before the reduction; an amount given off is not spread
        // over them.
        EXPECT_EQ(money("select cbje from ftxhhzb where " + where), m("50"));
        EXPECT_EQ(money("select btje from ftxhhzb where " + where), m("30"));
        EXPECT_EQ(text("select jzr from ftxhhzb where " + where), u("收银甲"));
        // Also for the bill of yesterday: a repayment moves the bill's date to the day the money
        // is taken.
        EXPECT_EQ(text("select djrq from ftxhhzb where " + where).left(10), today.toString(Qt::ISODate));
        EXPECT_FALSE(Repayment::openDebtBills(server()).contains(bill));
    }
    // Checked after the refused cases as well as the successful ones: neither kind leaves staged
    // rows behind.
    EXPECT_EQ(count("ftqdbj"), 0);
}

// A repayment with an amount given off is one figure everywhere: the header
// stores what the print says was taken, the reopening shows it as received,
// the manager queries count it, and a reprint reads as the print did.
TEST_F(Repayment_, WhatARepaymentTookIsStoredPrintedReopenedAndCounted)
{
    card(QStringLiteral("K1"), u("金卡"), "100");
    card(QStringLiteral("C1"), u("金卡"), "0", true);
    // The bill is 80; the cards' rate 8 makes it 70. One method a bill, so
    // that each method's row of the statistics is one bill.
    const struct {
        // taken is what the header must hold. For the methods without a card printedTotal is the
        // 80 before the reduction; for the two card cases it is already the reduced figure, as 70
        // - 10 = 60 for K1. With cash and voucher the 30 is printed as a discount, yet the full 80
        // counts as taken.
        RepaymentKind kind;
        int method;
        const char *discount, *taken, *printedTotal, *printedAfter;
        const char *card = "";
    } cases[] = {
        {RepaymentKind::Debt, PM::Cash, "5", "75", "80", "75"},
        {RepaymentKind::Debt, PM::Cheque, "80", "0", "80", "0"},
        {RepaymentKind::Debt, PM::CashAndVoucher, "30", "80", "80", "80"},
        {RepaymentKind::CreditAccount, PM::UnionPayCard, "20", "60", "80", "60"},
        {RepaymentKind::Debt, PM::StoredValueCard, "10", "60", "60", "60", "K1"},
        {RepaymentKind::Debt, PM::OtherCard, "5", "65", "65", "65", "C1"},
    };
    const BillPrint::Company company = BillPrint::company(server());
    int n = 0;
    for (const auto &c : cases) {
        const QString fjh = QStringLiteral("T%1").arg(n++);
        const QString bill = owed(c.kind, fjh, today);
        const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
        RepaymentForm f = repayment(c.kind, bill, c.method, c.discount);
        f.card = QString::fromLatin1(c.card);
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        // Called directly, because the print needs the SettledCheckout and the fixture's repay()
        // hands back only the text of a refusal.
        const SettledCheckout r = Repayment::repay(server(), f, CheckoutContext::current());
        const Money taken = m(c.taken);
        EXPECT_EQ(money("select zkhje from ftxhhzb where " + where), taken) << fjh.toStdString();
        EXPECT_EQ(r.charged, taken) << fjh.toStdString();

        const BillLabels printed = BillPrint::repaymentLabels(c.kind, r, company, 0);
        EXPECT_EQ(printed.totalAmount, shownFigure(c.printedTotal)) << fjh.toStdString();
        EXPECT_EQ(printed.discountAmount, shownFigure(c.discount)) << fjh.toStdString();
        EXPECT_EQ(printed.afterAmount, shownFigure(c.printedAfter)) << fjh.toStdString();
        // The reprint gets only the bill number and reads the rest from the database, so equal
        // labels show that the stored rows hold all that the first print used.
        const BillLabels again = BillPrint::reprint(server(), bill, company, 0).labels;
        EXPECT_EQ(again.totalAmount, printed.totalAmount) << fjh.toStdString();
        EXPECT_EQ(again.discountAmount, printed.discountAmount) << fjh.toStdString();
        EXPECT_EQ(again.afterAmount, printed.afterAmount) << fjh.toStdString();

        EXPECT_EQ(Reopening::show(server(), bill)->received, taken) << fjh.toStdString();
        const auto bills = ManagerQueries::settledBills(server(), today, today, ManagerQueries::allStaff());
        for (int i = 0; i < bills.rows->rowCount(); ++i)
            if (bills.rows->value(i, QStringLiteral("reallsh")).toString() == bill)
                EXPECT_EQ(Money::fromDbText(bills.rows->value(i, QStringLiteral("zkhje")).toString()), taken)
                    << fjh.toStdString();
        const auto methods = ManagerQueries::settlementMethods(server(), today, today);
        // Without this flag a method missing from the statistics would pass, since the loop would
        // compare nothing.
        bool counted = false;
        for (int i = 0; i < methods.rows->rowCount(); ++i)
            if (methods.rows->value(i, QStringLiteral("jsfs")).toString() == PM::text(c.method)) {
                counted = true;
                EXPECT_EQ(Money::fromDbText(methods.rows->value(i, QStringLiteral("expr1002")).toString()), taken)
                    << fjh.toStdString();
            }
        EXPECT_TRUE(counted) << fjh.toStdString();
    }
}

// An invoice is asked for but its amount is not filled in. The wording of the refusal depends on
// the method, so the same form is tried with two, and the bill stays on the list of debts after
// both. Once 80 is entered the repayment goes through and fpje stores it.
TEST_F(Repayment_, AnInvoiceBoxThatIsNoAmountLeavesTheBillOwing)
{
    const QString bill = owed(RepaymentKind::Debt, QStringLiteral("T1"), today);
    RepaymentForm f = repayment(RepaymentKind::Debt, bill, PM::Cash);
    f.invoice = true;
    EXPECT_EQ(repay(f), u("消费失败，请核对一下数据后，再重新消费"));
    f.method = PM::CashAndVoucher;
    EXPECT_EQ(repay(f), u("数据操作失败，请核对一下数据，再进行操作！"));
    EXPECT_TRUE(Repayment::openDebtBills(server()).contains(bill));
    f.invoiceAmount = QStringLiteral("80");
    EXPECT_EQ(repay(f), QString());
    EXPECT_EQ(money("select fpje from ftxhhzb where reallsh = '" + bill + "'"), m("80"));
}

TEST_F(Repayment_, ABillIsRepaidOnceAndLeftoverStagingIsNotCounted)
{
    const QString bill = owed(RepaymentKind::Debt, QStringLiteral("T1"), today);
    // Rows another workstation staged, and a leftover of this one.
    for (const QString &station : {QStringLiteral("elsewhere"), ws})
        Query(server(), QStringLiteral("insert into ftqdbj(iid, reallsh, dl, xsje, zkhje, workstation) "
                                       "values(1, 'X', '厨部', 500, 500, :ws)"))
            .bind(QStringLiteral("ws"), station)
            .exec();
    EXPECT_EQ(repay(repayment(RepaymentKind::Debt, bill, PM::Cash)), QString());
    EXPECT_EQ(money("select cbje from ftxhhzb where reallsh = '" + bill + "'"), m("50"));
    EXPECT_EQ(count("ftqdbj", "workstation = 'elsewhere'"), 1);
    EXPECT_EQ(count("ftqdbj", "workstation = '" + ws + "'"), 0);

    // The second attempt uses another method, so the header still showing 现金结帐 proves that the
    // refusal changed nothing.
    EXPECT_EQ(repay(repayment(RepaymentKind::Debt, bill, PM::Cheque)), u("此单据已经补交过了，不能重复补交！"));
    EXPECT_EQ(count("ftxhhzb", "reallsh = '" + bill + "'"), 1);
    EXPECT_EQ(text("select jzfs from ftxhhzb where reallsh = '" + bill + "'"), u("现金结帐"));
}

// A bill on a unit's account follows the same rules for the amount given off, 80 - 10 = 70 by
// cheque and 80 with a voucher of 30, but it cannot be repaid by stored-value card or put on
// credit again.
TEST_F(Repayment_, ACreditBillIsRepaidToItsUnit)
{
    struct Case {
        int method;
        const char *discount = "0";
        const char *refusal = "";
        const char *zkhje = "80";
        const char *trail = "";
    };
    const Case cases[] = {
        {.method = PM::Cheque, .discount = "10", .zkhje = "70", .trail = "签单转S--> 支票"},
        {.method = PM::CashAndVoucher, .discount = "30", .zkhje = "80", .trail = "签单转S--> 现金+赠卷"},
        {.method = PM::FirstGap, .refusal = "请先选择一种结帐方式"},
        {.method = PM::StoredValueCard, .refusal = "单位挂帐补帐不能选择这种结帐方式"},
        {.method = PM::SecondGap, .refusal = "单位挂帐补帐不能选择这种结帐方式"},
        {.method = PM::CreditAccount, .refusal = "单位挂帐补帐不能选择这种结帐方式"},
    };
    EXPECT_EQ(Repayment::methods(RepaymentKind::CreditAccount).size(), 12);
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("T%1").arg(n++);
        const QString bill = owed(RepaymentKind::CreditAccount, fjh, today);
        const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
        // Exactly one bill is owed by D01 at this point in each round, which holds only because
        // the rounds before have cleared theirs.
        EXPECT_EQ(Repayment::creditBills(server(), QStringLiteral("D01")).rowCount(), 1);
        EXPECT_EQ(repay(repayment(RepaymentKind::CreditAccount, bill, c.method, c.discount)), u(c.refusal));
        if (*c.refusal) {
            EXPECT_EQ(text("select jzfs from ftxhhzb where " + where), u("签单"));
            // A refused bill would stay on the account and make the next round count two, so it is
            // taken off by hand by giving it another method.
            Query(server(), QStringLiteral("update ftxhhzb set jzfs = '现金结帐' where ") + where).exec();
            continue;
        }
        EXPECT_EQ(count("ftxhmxb", where + " and bz = '" + u(c.trail) + "'"), 2);
        // The unit's number stays in khkh after the repayment, so the bill can still be traced to
        // the unit that owed it.
        EXPECT_EQ(text("select khkh from ftxhhzb where " + where), QStringLiteral("D01"));
        EXPECT_EQ(money("select zkhje from ftxhhzb where " + where), m(c.zkhje));
        EXPECT_EQ(money("select xsje from ftxhhzb where " + where), m("80"));
        EXPECT_EQ(text("select sfybz from ftxhhzb where " + where), u("是"));
        EXPECT_EQ(Repayment::creditBills(server(), QStringLiteral("D01")).rowCount(), 0);
    }
}

TEST_F(Repayment_, ACardRepaysADebtAtTheMembersRate)
{
    // At rate 8 the bill is 40 + 30 = 70; the beers earn 3 points.
    struct Case {
        int method;
        const char *balance;
        const char *discount;
        const char *refusal = "";
        const char *after = "";
        bool storedValue = true;
        bool lost = false;
    };
    // The balance has to cover what is left after the amount given off: 60 is enough for 70 - 10
    // but not for 70 - 5. The other card is not debited, so a balance of 5 will do and is still 5
    // afterwards. Each method also refuses the other kind of card, and a lost card is refused
    // whatever its balance.
    const Case cases[] = {
        {PM::StoredValueCard, "70", "0", "", "0"},
        {PM::StoredValueCard, "60", "10", "", "0"},
        {PM::StoredValueCard, "60", "5", "会员余额不足,请先充值！"},
        {PM::StoredValueCard, "100", "0", "此卡不是储值卡！", "", false},
        {PM::StoredValueCard, "100", "0", "此卡已挂失，不能消费！", "", true, true},
        {PM::OtherCard, "5", "0", "", "5", false},
        {PM::OtherCard, "100", "0", "此卡不是非储值卡！"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("T%1").arg(n);
        const QString cardNo = QStringLiteral("K%1").arg(n++);
        card(cardNo, u("金卡"), c.balance, !c.storedValue);
        // A card counts as lost through a row in gsb with the flag Y; its own row in fkb is left
        // alone.
        if (c.lost)
            Query(server(), QStringLiteral("insert into gsb(khkh, gsflag) values(:k, 'Y')")).bind(QStringLiteral("k"), cardNo).exec();
        const QString bill = owed(RepaymentKind::Debt, fjh, today);
        const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
        RepaymentForm f = repayment(RepaymentKind::Debt, bill, c.method, c.discount);
        f.card = cardNo;
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        EXPECT_EQ(repay(f), u(c.refusal)) << fjh.toStdString();
        const QString cardWhere = QStringLiteral("khkh = '") + cardNo + u'\'';
        if (*c.refusal) {
            // The member's rate must not stay on the lines after a refusal, so besides the balance
            // and the points the sum of the lines is checked to be 80 still.
            EXPECT_EQ(money("select ye from fkb where " + cardWhere), m(c.balance));
            EXPECT_EQ(count("xfjfhzb", where), 0);
            EXPECT_EQ(text("select sfybz from ftxhhzb where " + where), u("否"));
            EXPECT_EQ(money("select sum(zkhje) from ftxhmxb where " + where), m("80"));
            continue;
        }
        EXPECT_EQ(money("select ye from fkb where " + cardWhere), m(c.after));
        // The points come from the 30 of 啤酒 and not from what was paid, so they are 3 also in the
        // case with 10 given off.
        EXPECT_EQ(real("select kdhzjf from fkb where " + cardWhere), 3.0);
        EXPECT_EQ(real("select bcjf from xfjfhzb where " + where), 3.0);
        // 50 at rate 8. Unlike a repayment in cash, one by card rewrites the amounts and rates of
        // the lines.
        EXPECT_EQ(money("select zkhje from ftxhmxb where " + where + " and xmmc = '" + u("鱼") + "'"), m("40"));
        EXPECT_EQ(real("select zkd from ftxhmxb where " + where + " and xmmc = '" + u("鱼") + "'"), 8.0);
        EXPECT_EQ(count("ftxhmxb", where + " and khkh = '" + cardNo + "' and bz = '" + u("欠款结帐转S--> ") +
                                       PM::text(c.method) + "'"), 2);
        const Money charged = m("70") - m(c.discount);
        EXPECT_EQ(money("select zkhje from ftxhhzb where " + where), charged);
        EXPECT_EQ(money("select xsje from ftxhhzb where " + where), m("80"));
        EXPECT_EQ(money("select sgsryhje from ftxhhzb where " + where), m(c.discount));
        // 40 here against 50 in cash: the part follows the discounted 鱼. The amount given off by
        // hand does not lower it.
        EXPECT_EQ(money("select cbje from ftxhhzb where " + where), m("40"));
        EXPECT_EQ(text("select sfybz from ftxhhzb where " + where), u("是"));
        EXPECT_EQ(money("select yhhje from xhpzhhz where xhpzh = '" + bill + "'"), charged);
        // yye holds the balance before the debit, 70 in the first case although the card ends at
        // 0. For the other card, which is not debited, it is zero.
        EXPECT_EQ(money("select yye from xhpzhhz where xhpzh = '" + bill + "'"),
                  c.method == PM::StoredValueCard ? m(c.balance) : Money());
    }
    EXPECT_EQ(count("ftqdbj"), 0);
}

// The repaid header takes its first line, and the print its order, from the
// big class, but for the stored-value card which keeps the small class.
TEST_F(Repayment_, TheFirstLineOfTheRepaidBillFollowsItsMethodsOrder)
{
    // The big and the small class order the two lines the opposite way.
    item({.name = "X项", .dl = "B", .price = "10", .xl = "A"});
    // By dl the order is Y项, X项; by xl it is X项, Y项. The prices differ as well, so the price in
    // the header tells which line came first.
    item({.name = "Y项", .dl = "A", .price = "20", .xl = "B"});
    struct Case {
        RepaymentKind kind;
        int method;
        const char *first; // the item of the first line
    };
    const Case cases[] = {
        {RepaymentKind::Debt, PM::Cash, "Y项"},
        {RepaymentKind::Debt, PM::CashAndVoucher, "Y项"},
        {RepaymentKind::CreditAccount, PM::Cash, "Y项"},
        {RepaymentKind::Debt, PM::StoredValueCard, "X项"},
        {RepaymentKind::Debt, PM::OtherCard, "Y项"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("F%1").arg(n);
        const QString cardNo = QStringLiteral("F%1").arg(n++);
        // A card is made for each case, though only the card methods use it. Its 100 covers the
        // whole bill of 30, so no case is refused for its balance.
        card(cardNo, u("金卡"), "100", c.method == PM::OtherCard);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("X项"), 1);
        line(fjh, u("Y项"), 1);
        const QString bill = settle(form(PM::Cash)).number;
        const bool debt = c.kind == RepaymentKind::Debt;
        // The bill is settled in cash and then made to be owed: a debt by its method alone, a
        // credit bill by its method and the unit D01 in khkh.
        Query(server(), QStringLiteral("update ftxhhzb set jzfs = :m, khkh = :k where reallsh = :n"))
            .bind(QStringLiteral("m"), debt ? u("欠款结帐") : u("签单"))
            .bind(QStringLiteral("k"), debt ? QString() : QStringLiteral("D01"))
            .bind(QStringLiteral("n"), bill)
            .exec();
        RepaymentForm f = repayment(c.kind, bill, c.method);
        f.card = cardNo;
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        const SettledCheckout r = Repayment::repay(server(), f, CheckoutContext::current());
        const Money price = u(c.first) == u("X项") ? m("10") : m("20");
        // n has already moved on, so the number printed with a failure is one more than that in
        // the table's name: case F0 reports 1.
        EXPECT_EQ(money("select yfhdj from ftxhhzb where reallsh = '" + bill + "'"), price) << n;
        // The lines are held by a pointer, so this must stop the test before they are read. Two
        // rows also show that the repayment brought the whole bill.
        ASSERT_TRUE(r.lines && r.lines->rowCount() == 2);
        EXPECT_EQ(r.lines->value(0, QStringLiteral("xmmc")).toString(), u(c.first)) << n;
    }
}

// A repayment settles the bill later; it does not move when the party dined.
// The first print, the repayment's and a reprint afterwards show one start.
TEST_F(Repayment_, ARepaymentKeepsTheBillsStartTime)
{
    // Both kinds of owed bill and both kinds of card are covered, so the start time is checked for
    // each of these ways of repaying.
    const struct {
        RepaymentKind kind;
        int method;
    } cases[] = {
        {RepaymentKind::Debt, PM::Cash},          {RepaymentKind::Debt, PM::CashAndVoucher},
        {RepaymentKind::CreditAccount, PM::Cash}, {RepaymentKind::Debt, PM::StoredValueCard},
        {RepaymentKind::Debt, PM::OtherCard},
    };
    const BillPrint::Company company = BillPrint::company(server());
    int n = 0;
    for (const auto &c : cases) {
        const QString fjh = QStringLiteral("S%1").arg(n++);
        // The card takes the table's number, which is why the form below can use fjh as its card.
        card(fjh, u("金卡"), "500", c.method == PM::OtherCard);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("鱼"), 1);
        line(fjh, u("啤酒"), 3);
        const SettledCheckout first = settle(form(PM::Cash));
        // Kept as text because the same query runs twice: now, for the start time as first stored,
        // and again after the repayment.
        const QString header = QStringLiteral("select djsj from ftxhhzb where reallsh = '%1'").arg(first.number);
        const QString start = text(header);
        const QString printed = BillPrint::labels(first, company, 20).startTime;
        // Two empty times would also compare equal, so the first print must really show one.
        ASSERT_FALSE(printed.isEmpty());
        const bool debt = c.kind == RepaymentKind::Debt;
        Query(server(), QStringLiteral("update ftxhhzb set jzfs = :m, khkh = :k where reallsh = :n"))
            .bind(QStringLiteral("m"), debt ? u("欠款结帐") : u("签单"))
            .bind(QStringLiteral("k"), debt ? QString() : QStringLiteral("D01"))
            .bind(QStringLiteral("n"), first.number)
            .exec();
        RepaymentForm f = repayment(c.kind, first.number, c.method);
        f.card = fjh;
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        const SettledCheckout repaid = Repayment::repay(server(), f, CheckoutContext::current());
        // Unlike the date in djrq, which moves to the day of the repayment, djsj has to stay as it
        // was.
        EXPECT_EQ(text(header), start) << fjh.toStdString();
        EXPECT_EQ(BillPrint::repaymentLabels(c.kind, repaid, company, 20).startTime, printed) << fjh.toStdString();
        EXPECT_EQ(BillPrint::reprint(server(), first.number, company, 20).labels.startTime, printed) << fjh.toStdString();
    }
}

// The preview works out what the member would pay, 40 + 30 = 70 at rate 8, without leaving staged
// rows that a later repayment could pick up. An unknown card is reported in the refusal field of
// the result, not by an exception, so the caller has to look there before using the other fields.
TEST_F(Repayment_, TheCardPreviewWritesNothing)
{
    card(QStringLiteral("K1"), u("金卡"), "100");
    const QString bill = owed(RepaymentKind::Debt, QStringLiteral("T1"), today);
    const Repayment::CardPreview p = Repayment::previewCard(server(), bill, QStringLiteral("K1"), PM::StoredValueCard);
    EXPECT_EQ(p.name, u("会员K1"));
    EXPECT_EQ(p.discountedTotal, m("70"));
    EXPECT_EQ(count("ftqdbj"), 0);
    EXPECT_EQ(Repayment::previewCard(server(), bill, QStringLiteral("none"), PM::StoredValueCard).refusal,
              u("不存在此会员卡号！"));
}

}
