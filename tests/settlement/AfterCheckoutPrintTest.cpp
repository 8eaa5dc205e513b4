/*
 * Checks what a settled bill prints afterwards: the slip of a repayment, the reprint of an earlier
 * bill, the list of bills to reprint, and the repayment dialog. Bills are settled or repaid in the
 * test database through the base fixture, laid out to a PDF and read back as text, so the checks
 * are on words and figures, not on positions. Some tests then edit the stored rows by hand,
 * because a reprint is looked up by bill number and must follow what the tables say. The dialog
 * tests read their messages from one scripted prompt.
 */
#include "SettledBillFixture.h"

#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/report/PrintLayout.h"
#include "core/report/RowSource.h"
#include "core/ui/Prompt.h"
#include "settlement/BillPrint.h"
#include "settlement/PaymentMethod.h"
#include "settlement/ui/RepaymentDialog.h"
#include "support/PdfText.h"
#include "support/LostConnection.h"
#include "support/ScriptedPrompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include "support/Literals.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

// Adds to the shared fixture a known company heading, a temporary directory for the PDFs and the
// scripted prompt. The helpers return the text of a print, so a test can compare words without
// knowing the layout.
class AfterCheckoutPrint : public SettledBillTest {
protected:
    void SetUp() override
    {
        SettledBillTest::SetUp();
        // The update has no where clause, so whichever row the company data is read from carries
        // this name, which the repayment test then looks for on its slips.
        Query(server(), QStringLiteral("update dycsb set gsmc = :g, dz = :d"))
            .bind(QStringLiteral("g"), u("杏林推拿会所"))
            .bind(QStringLiteral("d"), u("谢谢光临"))
            .exec();
        prompt->previewPdf = dir.filePath(QStringLiteral("preview.pdf"));
    }
    // Each call overwrites the same bill.pdf, so only the returned text outlives the next call.
    // The expectation does not stop the test: if writing fails, the failure is recorded and the
    // text is still read.
    QString pdf(const report::PrintLayout &layout)
    {
        const QString file = dir.filePath(QStringLiteral("bill.pdf"));
        EXPECT_TRUE(layout.toPdf(file));
        return PdfText::text(file);
    }
    // Goes the whole way of a repayment: fill in the form, repay, and lay out the slip from the
    // result that repay returns. The bill must still be owed, and the call changes the database,
    // so it serves once for each bill.
    QString repaidPrint(RepaymentKind kind, const QString &bill, int method, const char *discount,
                        const QString &card = QString())
    {
        RepaymentForm f = repayment(kind, bill, method, discount);
        f.card = card;
        // The form carries the card as it stood at lookup, so the lookup comes after the test has
        // set up its card and directly before the repayment.
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        const SettledCheckout r = Repayment::repay(server(), f, CheckoutContext::current());
        return pdf(*BillPrint::repaymentLayout(kind, r, BillPrint::company(server()), 5));
    }
    // Works from the stored bill alone and needs no result of the settlement, so it also shows
    // changes a test has made to the rows in between.
    QString reprinted(const QString &bill)
    {
        return pdf(*BillPrint::layout(BillPrint::reprint(server(), bill, BillPrint::company(server()), 5)));
    }
    PromptScope prompt;
    QTemporaryDir dir;
};

// A plain substring search: a figure such as "30" counts wherever it stands in the text. On
// failure the whole text is printed, with the label telling which case it was.
void expect(const QString &text, const QStringList &wanted, const QStringList &unwanted, const QString &what)
{
    for (const QString &w : wanted)
        EXPECT_TRUE(text.contains(w)) << what.toStdString() << ": " << w.toStdString() << "\n" << text.toStdString();
    for (const QString &w : unwanted)
        EXPECT_FALSE(text.contains(w)) << what.toStdString() << ": " << w.toStdString() << "\n" << text.toStdString();
}

TEST_F(AfterCheckoutPrint, RepaymentPrintsShowTheirMethodAndAmounts)
{
    struct Case {
        RepaymentKind kind;
        int method;
        const char *discount;
        QStringList wanted, unwanted;
    };
    card(QStringLiteral("K1"), u("金卡"), "100");
    // The owed bill is 80: fish for 50, which takes a discount, and beer for 30, which does not.
    // Cash with 5 off leaves 75. The gold card at 8 makes it 40 + 30 = 70, so its balance goes
    // from 100 to 30. A voucher of 0 drops the voucher line from a debt's slip but keeps it on a
    // credit account's.
    const Case cases[] = {
        {RepaymentKind::Debt, PM::Cash, "5", {u("现金结帐"), u("优惠金额："), u("优惠后总金额:"), "75", u("折扣点"), u("消费总金额")}, {}},
        {RepaymentKind::Debt, PM::CashAndVoucher, "0", {u("现金+赠卷")}, {u("其中赠卷金额"), u("优惠后总金额")}},
        {RepaymentKind::Debt, PM::CashAndVoucher, "30", {u("其中赠卷金额"), "30", u("优惠后总金额:")}, {}},
        {RepaymentKind::CreditAccount, PM::CashAndVoucher, "0", {u("其中赠卷金额:"), u("消费总金额"), u("折扣点")}, {}},
        {RepaymentKind::Debt, PM::StoredValueCard, "0", {u("K1卡类型:金卡折扣:8"), u("原余额："), "100", u("现余额："), "30"}, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("T%1").arg(n++);
        const QString bill = owed(c.kind, fjh, today);
        // K1 is put on the form for the cash and voucher cases too. The last case still expects an
        // old balance of 100, so the earlier ones must not have charged the card.
        const QString text = repaidPrint(c.kind, bill, c.method, c.discount, QStringLiteral("K1"));
        expect(text, c.wanted, c.unwanted, fjh);
        expect(text, {u("杏林推拿会所"), bill}, {}, fjh);
    }
}

TEST_F(AfterCheckoutPrint, AVoucherRepaymentOfMergedTablesPrintsTheTablesOwnNumber)
{
    chooseTable(QStringLiteral("T1"), QStringLiteral("XH-T1"));
    chooseTable(QStringLiteral("T2"), QStringLiteral("XH-T2"));
    line(QStringLiteral("T1"), u("鱼"), 1);
    line(QStringLiteral("T2"), u("啤酒"), 3);
    const QString bill = settle(form(PM::Cash)).number;
    // The test means something only if the merged bill got a number other than the first table's
    // own; otherwise the two checks on the text could not both hold.
    ASSERT_NE(bill, QStringLiteral("XH-T1"));
    // Turns the cash bill into a debt by its method text, so that it can be repaid with a voucher.
    Query(server(), QStringLiteral("update ftxhhzb set jzfs = '欠款结帐' where reallsh = :n")).bind(QStringLiteral("n"), bill).exec();
    const QString text = repaidPrint(RepaymentKind::Debt, bill, PM::CashAndVoucher, "0");
    EXPECT_TRUE(text.contains(QStringLiteral("XH-T"))) << text.toStdString();
    EXPECT_FALSE(text.contains(bill)) << text.toStdString();
}

// Each settlement takes 70 from K1: 1000 to 930 for the first bill, 930 to 860 for the second. The
// reprint of the first must show its own pair of balances, not the card's present one.
TEST_F(AfterCheckoutPrint, AReprintUsesTheBillsOwnCardRow)
{
    card(QStringLiteral("K1"), u("金卡"), "1000");
    const QString first = settled(QStringLiteral("T1"), PM::StoredValueCard, QStringLiteral("K1"));
    settled(QStringLiteral("T2"), PM::StoredValueCard, QStringLiteral("K1"));
    // The card was charged again since: this bill's row still says 1000 → 930.
    expect(reprinted(first), {"1000", "930", QStringLiteral("K1"), u("储值卡结帐")}, {"860"}, QStringLiteral("card"));

    // Without its card row the bill is still printed as a member's, because the method on the
    // header decides that, and both balances fall back to 0.00.
    Query(server(), QStringLiteral("delete from xhpzhhz where xhpzh = :n")).bind(QStringLiteral("n"), first).exec();
    const BillPrint::Reprint r = BillPrint::reprint(server(), first, BillPrint::company(server()), 5);
    EXPECT_TRUE(r.member);
    EXPECT_EQ(r.labels.oldBalance, QStringLiteral("0.00"));
    EXPECT_EQ(r.labels.newBalance, QStringLiteral("0.00"));

    // Other methods print on the ordinary bill, with their discount line.
    chooseTable(QStringLiteral("T3"), QStringLiteral("XH-T3"));
    line(QStringLiteral("T3"), u("鱼"), 1);
    CheckoutForm f = form(PM::Cash);
    // One fish is 50, so 4 off leaves the 46 looked for on the reprint.
    f.discount = QStringLiteral("4");
    const QString cash = settle(f).number;
    const BillPrint::Reprint c = BillPrint::reprint(server(), cash, BillPrint::company(server()), 5);
    EXPECT_FALSE(c.member);
    EXPECT_EQ(c.labels.discountAmount, QStringLiteral("4.00"));
    expect(reprinted(cash), {u("优惠金额："), "46"}, {}, QStringLiteral("cash"));
    // The same bill, settled with 4 off, now reads as cash and voucher with a voucher of 0.
    // Neither the voucher line nor the discount line may appear, so the discount line depends on
    // the method.
    Query(server(), QStringLiteral("update ftxhhzb set jzfs = '现金+赠卷', zjje = 0 where reallsh = :n"))
        .bind(QStringLiteral("n"), cash)
        .exec();
    expect(reprinted(cash), {}, {u("其中赠卷金额"), u("优惠金额：")}, QStringLiteral("voucher 0"));
}

// A reprint reads as the first print did: the same rate column title, total
// and discount lines, amounts to the fen.
TEST_F(AfterCheckoutPrint, AReprintUsesTheFirstPrintsWords)
{
    struct Case {
        int method;
        const char *discount;
    };
    card(QStringLiteral("K1"), u("金卡"), "1000");
    card(QStringLiteral("K2"), u("金卡"), "0", true);
    // Read once and given to both sides, so a difference in the labels can only come from the bill
    // itself.
    const BillPrint::Company company = BillPrint::company(server());
    int n = 0;
    for (const Case &c : {Case{PM::Cash, "4"}, Case{PM::Cash, "0"}, Case{PM::CashAndVoucher, "30"},
                          Case{PM::CreditAccount, "2"}, Case{PM::StoredValueCard, "5"}, Case{PM::OtherCard, "0"}}) {
        const QString fjh = QStringLiteral("T%1").arg(n++);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        // A broken quantity makes the amounts come from a multiplication: 1.5 fish at 50 is 75,
        // and with 30 for beer the bill is 105 before any discount.
        line(fjh, u("鱼"), 1.5);
        line(fjh, u("啤酒"), 3);
        CheckoutForm f = form(c.method);
        f.discount = QString::fromLatin1(c.discount);
        f.card = c.method == PM::OtherCard ? QStringLiteral("K2") : QStringLiteral("K1");
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        f.password = QStringLiteral("123");
        if (c.method == PM::CreditAccount) f.creditUnit = u("D01 东方公司");
        const SettledCheckout bill = settle(f);
        // The first labels come from the settlement's result in memory, the second from the rows
        // stored under its number. A value that is printed but not stored, or is worded
        // differently on the way back, shows up here.
        const BillLabels first = BillPrint::labels(bill, company, 5);
        const BillLabels again = BillPrint::reprint(server(), bill.number, company, 5).labels;
        const std::string what = fjh.toStdString() + " " + PM::text(c.method).toStdString();
        EXPECT_EQ(again.rateColumnCaption, first.rateColumnCaption) << what;
        EXPECT_EQ(again.totalCaption, first.totalCaption) << what;
        EXPECT_EQ(again.totalAmount, first.totalAmount) << what;
        EXPECT_EQ(again.discountCaption, first.discountCaption) << what;
        EXPECT_EQ(again.discountAmount, first.discountAmount) << what;
        EXPECT_EQ(again.afterCaption, first.afterCaption) << what;
        EXPECT_EQ(again.afterAmount, first.afterAmount) << what;
    }
}

TEST_F(AfterCheckoutPrint, TheReprintListFollowsNumberAndDates)
{
    const QString a = settled(QStringLiteral("T1"));
    const QString b = settled(QStringLiteral("T2"));
    // Moves the second bill ten days back, so that a date range can tell the two apart.
    Query(server(), QStringLiteral("update ftxhhzb set djrq = :d where reallsh = :n"))
        .bind(QStringLiteral("d"), today.addDays(-10))
        .bind(QStringLiteral("n"), b)
        .exec();
    struct Case {
        QString prefix;
        QDate from, to;
        int rows;
    };
    // Null dates leave the range open, and both ends count: a range from and to the same day finds
    // that day's bill. If typed wildcards worked as such, "_H-" and "%" would find both bills
    // instead of none.
    const Case cases[] = {
        {QString(), today, today, 1},
        {QString(), QDate(), QDate(), 2},
        {a, QDate(), QDate(), 1},
        {QStringLiteral("XH-"), today.addDays(-10), today.addDays(-10), 1},
        {QStringLiteral("nothing"), QDate(), QDate(), 0},
        {QStringLiteral("_H-"), QDate(), QDate(), 0}, // typed wildcards are plain letters
        {QStringLiteral("%"), QDate(), QDate(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BillPrint::settledBills(server(), c.prefix, c.from, c.to).rowCount(), c.rows) << c.prefix.toStdString();
}

TEST_F(AfterCheckoutPrint, AFailedPrintLeavesTheBillRepaidAndASecondOkWritesNothing)
{
    const QString bill = owed(RepaymentKind::Debt, QStringLiteral("T1"), today);
    // With this margin the print fails, but only after the repayment has been stored: the dialog
    // counts as repaid, and its single message begins by saying so.
    settings->PrintLeftMargin = QStringLiteral("2,5");
    RepaymentDialog d(RepaymentKind::Debt, {bill, QStringLiteral("T1"), u("T1号厅"), QStringLiteral("80"), QString()});
    d.selectMethod(PM::Cash);
    d.discountBox()->setText(QStringLiteral("5"));
    d.okButton()->click();
    EXPECT_TRUE(d.repaid());
    ASSERT_EQ(prompt->messages().size(), 1);
    EXPECT_TRUE(prompt->messages().first().startsWith(u("补交已完成"))) << prompt->messages().first().toStdString();
    const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
    // The settlement time is kept because a second repayment would write it anew; an equal stamp
    // after the next OK shows that the header was left alone.
    const QString stamp = text("select jzsj from ftxhhzb where " + where);

    // With a usable margin the second OK only prints. The amount off stays 5 and the preview file
    // now holds the slip.
    settings->PrintLeftMargin = QStringLiteral("5");
    d.okButton()->click();
    EXPECT_EQ(count("ftxhhzb", where), 1);
    EXPECT_EQ(text("select jzsj from ftxhhzb where " + where), stamp);
    EXPECT_EQ(money("select sgsryhje from ftxhhzb where " + where), *Money::parse(QStringLiteral("5")));
    EXPECT_TRUE(PdfText::text(prompt->previewPdf).contains(u("现金结帐")));
}

TEST_F(AfterCheckoutPrint, TheDebtDialogRefusesAndShowsAsTheMethodSays)
{
    const QString bill = owed(RepaymentKind::Debt, QStringLiteral("T1"), today);
    RepaymentDialog d(RepaymentKind::Debt, {bill, QStringLiteral("T1"), u("T1号厅"), QStringLiteral("80"), QString()});
    // The dialog is never shown, so isVisible would be false for all its widgets. isVisibleTo
    // tells whether a widget would appear once the dialog does.
    auto visible = [&](QWidget *w) { return w->isVisibleTo(&d); };
    // No method is chosen yet, which gives the first of the two messages compared at the end.
    d.okButton()->click();
    d.selectMethod(PM::CreditAccount);
    EXPECT_TRUE(visible(d.creditPanel()));
    EXPECT_FALSE(visible(d.discountBox()));
    // A debt cannot be moved to a credit account: the panel opens, but OK refuses with the second
    // message.
    d.okButton()->click();
    d.selectMethod(PM::Cash);
    EXPECT_TRUE(visible(d.receivedBox()));
    d.receivedBox()->setText(QStringLiteral("100"));
    d.discountBox()->setText(QStringLiteral("5"));
    // 80 owed less 5 off is 75, and 100 received gives 25.00 back.
    EXPECT_EQ(d.changeBox()->text(), QStringLiteral("25.00"));
    d.selectMethod(PM::StoredValueCard);
    EXPECT_TRUE(visible(d.cardPanel()));
    EXPECT_EQ(prompt->messages(), (QStringList{u("请先选择结帐方式！"), u("不能选择这种结帐方式")}));
    EXPECT_FALSE(d.repaid());
}

// Repaid by a card that does not pay, the card panel's change is what the
// repayment takes: the amount given off comes off the member's total.
TEST_F(AfterCheckoutPrint, TheDebtDialogsCardChangeTakesTheAmountGivenOff)
{
    card(QStringLiteral("C1"), u("金卡"), "0", true);
    const QString bill = owed(RepaymentKind::Debt, QStringLiteral("T1"), today);
    RepaymentDialog d(RepaymentKind::Debt, {bill, QStringLiteral("T1"), u("T1号厅"), QStringLiteral("80"), QString()});
    d.selectMethod(PM::OtherCard);
    d.cardBox()->setText(QStringLiteral("C1"));
    d.lookUpCard();
    // At the card's rate the 80 becomes 40 + 30 = 70. Taking 5 off leaves 65, so 100 gives 35.00
    // back, and the header must store the same 65.
    ASSERT_EQ(d.cardTotalBox()->text(), QStringLiteral("70.00"));
    d.cardAmountBox()->setText(QStringLiteral("100"));
    d.discountBox()->setText(QStringLiteral("5"));
    EXPECT_EQ(d.cardChangeBox()->text(), QStringLiteral("35.00"));
    d.okButton()->click();
    ASSERT_TRUE(d.repaid()) << prompt->messages().join(u'|').toStdString();
    EXPECT_EQ(money("select zkhje from ftxhhzb where reallsh = '" + bill + "'"), m("65"));
}

// The connection goes while the credit-unit panel asks the database: listing
// the units and choosing one are told in Chinese and the dialog works on.
TEST_F(AfterCheckoutPrint, ALostConnectionUnderTheCreditUnitPanelIsToldAndTheDialogWorksOn)
{
    const QString bill = owed(RepaymentKind::Debt, QStringLiteral("T1"), today);
    creditUnit(QStringLiteral("D01"), u("东方公司"), 9);
    creditUnit(QStringLiteral("D02"), u("西山公司"), 8);
    RepaymentDialog d(RepaymentKind::Debt, {bill, QStringLiteral("T1"), u("T1号厅"), QStringLiteral("80"), QString()});
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // Clears the prompt at the end, so each call needs a new message of its own. An ASSERT in here
    // leaves only the lambda; the test itself goes on.
    const auto toldInChinese = [&](const char *what) {
        ASSERT_FALSE(prompt->shown.isEmpty()) << what;
        EXPECT_EQ(prompt->shown.last().title, u("错误")) << what;
        EXPECT_FALSE(prompt->shown.last().text.contains(latin)) << what << prompt->shown.last().text.toStdString();
        prompt->shown.clear();
    };

    // Choosing a unit.
    d.selectMethod(PM::CreditAccount);
    const int units = d.unitBox()->count();
    // The Down key needs a second entry to move to; with fewer nothing would be chosen and the
    // database not asked.
    ASSERT_GE(units, 2);
    // Cut only after the units are listed, so the first failure comes from choosing a unit and not
    // from filling the box.
    loseConnection(server());
    QTest::keyClick(d.unitBox(), Qt::Key_Down);
    toldInChinese("unit");

    // Listing the units as the method is chosen by the keys.
    d.selectMethod(PM::CashAndVoucher);
    // Credit account stands directly below cash and voucher in the box, so one key press chooses
    // it. The choice and the open panel must stay although listing the units fails.
    QTest::keyClick(d.methodBox(), Qt::Key_Down);
    EXPECT_EQ(d.method(), PM::CreditAccount);
    toldInChinese("method");
    EXPECT_TRUE(d.creditPanel()->isVisibleTo(&d));

    reconnect(server());
    d.selectMethod(PM::CreditAccount);
    // The same count as before the loss: the box is filled again in full, with no entries left
    // over or doubled.
    EXPECT_EQ(d.unitBox()->count(), units);
    EXPECT_FALSE(d.repaid());
}

}
