/*
 * Works the checkout dialog as a cashier would, by boxes, clicks and keys, and compares what it
 * shows with what ends up in the database. The starting point is one open bill of 80 on table A1,
 * which handOver() passes to the dialog. Choosing a method, card, unit or manual rate reprices the
 * bill, and "确定" stores it. The dialog shows the bill as it stood when it was built, so extra
 * dishes have to be entered before that. Messages go to a scripted prompt, which the tests read
 * instead of facing a message box.
 */
#include "CheckoutFixture.h"

#include "admin/OtherParameters.h"
#include "core/Settings.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/ui/Prompt.h"
#include "core/ui/SmallDialogs.h"
#include "frontdesk/CheckoutHandOver.h"
#include "frontdesk/FrontCashier.h"
#include "settlement/PaymentMethod.h"
#include "settlement/ui/ConfirmCheckoutDialog.h"
#include "support/PdfText.h"
#include "support/LostConnection.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include "support/Literals.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

// With this bill a rate r gives 50 × r / 10 + 30, as only the fish is discounted: 70 at rate 8, 75
// at 9 and 35 at 1. The totals expected in the tests follow from it.
class ConfirmCheckoutDialogTest : public CheckoutTest {
protected:
    void SetUp() override
    {
        CheckoutTest::SetUp();
        // Puts the discount password in place. The tests that tick the manual discount answer with
        // settings->DefaultDiscountPassword and would be turned away without this.
        OtherParameters::ensureDiscountPassword(server(), *settings);
        item({.name = "鱼", .dl = "厨部", .price = "50", .discount = true});
        item({.name = "啤酒", .dl = "吧台", .price = "10", .points = true});
        memberType(u("金卡"), 8, 10);
        card(QStringLiteral("S1"), u("金卡"), "1000");
        card(QStringLiteral("C1"), u("金卡"), "10", true);
        creditUnit(QStringLiteral("D01"), u("东方公司"), 9);
        chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
        line(QStringLiteral("A1"), u("鱼"), 1);
        line(QStringLiteral("A1"), u("啤酒"), 3);
        // The printed slip lands in this file, where a test can read its text back. The directory
        // belongs to the fixture, so no test sees another's slip.
        prompt->previewPdf = dir.filePath(QStringLiteral("preview.pdf"));
    }
    void TearDown() override
    {
        // Both hooks outlive a test. The runner may hold a lambda that refers to local variables
        // of the test body, so leaving it set would let a later dialog call into variables that
        // are gone.
        setDialogRunner(nullptr);
        setCheckoutDialog({});
        CheckoutTest::TearDown();
    }
    // Records what the dialog says to the cashier. Several tests expect it to be empty, so a new
    // message on a successful path makes them fail.
    PromptScope prompt;
    QTemporaryDir dir;
};

TEST_F(ConfirmCheckoutDialogTest, TheCashierSettlesAStoredValueCardBillThroughTheHandOver)
{
    // The cashier side opens whatever dialog has been registered, so this has to come before
    // openCheckoutDialog().
    ConfirmCheckoutDialog::registerWithCashier();
    // The checks inside the runner would be skipped unnoticed if the dialog never opened; this
    // flag turns that into a failure.
    bool shown = false;
    // Takes the place of the modal loop: it works the dialog while it is open and returns its
    // result code, from which the caller learns that the bill was settled. A dialog of another
    // type is answered with a rejection.
    setDialogRunner([&](QDialog &d) {
        auto *c = dynamic_cast<ConfirmCheckoutDialog *>(&d);
        if (!c) return int(QDialog::Rejected);
        shown = true;
        EXPECT_EQ(c->totalBox()->text(), QStringLiteral("80.00"));
        c->selectMethod(PM::StoredValueCard);
        c->cardBox()->setText(QStringLiteral("S1"));
        // The look-up applies the member's rate, so the 70.00 checked below appears only after it:
        // 50 × 0.8 + 30.
        c->lookUpCard();
        EXPECT_EQ(c->memberNameBox()->text(), u("会员S1"));
        EXPECT_EQ(c->cardAmountBox()->text(), QStringLiteral("1000"));
        EXPECT_TRUE(c->cardAmountBox()->isReadOnly());
        EXPECT_EQ(c->cardTotalBox()->text(), QStringLiteral("70.00"));
        c->okButton()->click();
        return c->result();
    });
    EXPECT_EQ(openCheckoutDialog(nullptr, handOver()), CheckoutOutcome::Settled);
    EXPECT_TRUE(shown);
    EXPECT_EQ(prompt->messages(), QStringList());
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = 'S1'")), *Money::parse(QStringLiteral("930")));
    EXPECT_EQ(count(QStringLiteral("ftxhhzb"), QStringLiteral("jzfs = '储值卡结帐'")), 1);
    EXPECT_EQ(count(QStringLiteral("ftb"), QStringLiteral("fjzt = '空闲'")), 1);
    // The slip has to name the balance before and after the payment, 1000 and 930, so it depends
    // on the debit having been made by the time it is printed.
    const QString text = PdfText::text(prompt->previewPdf);
    for (const char *w : {"原余额：", "1000", "现余额：", "930", "S1卡类型:金卡折扣:8"})
        EXPECT_TRUE(text.contains(u(w))) << w << "\n" << text.toStdString();
}

TEST_F(ConfirmCheckoutDialogTest, TheMethodDecidesWhichBoxesAndPanelsShow)
{
    ConfirmCheckoutDialog d(handOver());
    // The dialog is never shown in this test, so isVisible() would be false for all its widgets.
    // isVisibleTo() tells whether a widget would appear once the dialog does.
    auto visible = [&](QWidget *w) { return w->isVisibleTo(&d); };
    d.selectMethod(PM::Cash);
    EXPECT_TRUE(visible(d.receivedBox()));
    EXPECT_TRUE(visible(d.discountBox()));
    EXPECT_FALSE(visible(d.cardPanel()));
    // A card panel straight after cash leaves the received boxes as they were.
    d.discountBox()->setText(QStringLiteral("3"));
    d.selectMethod(PM::OtherCard);
    EXPECT_TRUE(visible(d.cardPanel()));
    EXPECT_TRUE(visible(d.receivedBox()));
    EXPECT_TRUE(visible(d.totalLabel()));
    // For a card that holds no money this box takes the cash received and can be edited; for a
    // stored-value card the same box shows the balance and is locked.
    EXPECT_FALSE(d.cardAmountBox()->isReadOnly());
    EXPECT_EQ(d.cardAmountLabel()->text(), u("收到"));
    EXPECT_TRUE(visible(d.cardChangeBox()));
    // Changing the method puts the amount given off back to 0, so the 3 typed for cash cannot slip
    // into the card bill.
    EXPECT_EQ(d.discountBox()->text(), QStringLiteral("0"));
    // Settling with no method chosen is refused.
    d.methodBox()->setCurrentIndex(-1);
    d.okButton()->click();
    EXPECT_EQ(prompt->lastMessage(), u("请先选择结帐方式！"));
    EXPECT_FALSE(d.settled());

    d.selectMethod(PM::CashAndVoucher);
    // The discount box is used again for the voucher part, and the caption is all that tells the
    // cashier so.
    EXPECT_EQ(d.discountLabel()->text(), u("其中赠卷金额"));
    EXPECT_FALSE(visible(d.cardPanel()));
    d.selectMethod(PM::CreditAccount);
    EXPECT_TRUE(visible(d.creditPanel()));
    EXPECT_FALSE(visible(d.discountBox()));
    EXPECT_EQ(d.unitBox()->count(), 1);
    // No unit is chosen to begin with, even when there is just one, so the cashier has to name who
    // is charged.
    EXPECT_EQ(d.unitBox()->currentIndex(), -1);
    d.unitBox()->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // The signal is sent by hand so that the unit's rate of 9 is applied and 45 + 30 = 75 shows.
    emit d.unitBox()->activated(0);
    EXPECT_EQ(d.creditTotalBox()->text(), QStringLiteral("75.00"));
    d.selectMethod(PM::StoredValueCard);
    EXPECT_TRUE(d.cardAmountBox()->isReadOnly());
    EXPECT_EQ(d.cardAmountLabel()->text(), u("余额"));
    EXPECT_FALSE(visible(d.cardChangeBox()));
}

// The list offered two entries that read "." and chose nothing; the card and
// credit methods hid the total's caption.
TEST_F(ConfirmCheckoutDialogTest, EveryEntryOfTheMethodListIsAMethodAndTheTotalStaysInSight)
{
    ConfirmCheckoutDialog d(handOver());
    QStringList offered;
    for (int i = 0; i < d.methodBox()->count(); ++i) {
        offered << d.methodBox()->itemText(i);
        d.methodBox()->setCurrentIndex(i);
        // The numbering of the methods has gaps that the list leaves out, so a row in the list
        // must be translated into a method and not used as its number. Comparing the texts proves
        // the translation for each row.
        EXPECT_EQ(PaymentMethod::text(d.method()), offered.last()) << i;
        EXPECT_TRUE(d.totalLabel()->isVisibleTo(&d)) << offered.last().toStdString();
        EXPECT_TRUE(d.totalBox()->isVisibleTo(&d)) << offered.last().toStdString();
    }
    EXPECT_EQ(offered, QStringList({u("现金结帐"), u("银联卡结帐"), u("转入客房帐单"), u("招待"), u("信用卡"), u("支票"),
                                    u("储值卡结帐"), u("赠卷"), u("现金+赠卷"), u("签单"), u("非储值卡结帐")}));
    // The same translation the other way round, from a method to its row.
    d.selectMethod(PM::CreditAccount);
    EXPECT_EQ(d.methodBox()->currentText(), u("签单"));
}

// Enter in the password went back to the card number; it goes on to the
// amount received (another card) or to "确定" (a stored-value card), where
// Enter settles.
TEST_F(ConfirmCheckoutDialogTest, EnterGoesFromTheCardThroughThePasswordOnToSettling)
{
    const struct {
        int method;
        const char *card;
    } cases[] = {{PM::OtherCard, "C1"}, {PM::StoredValueCard, "S1"}};
    for (const auto &c : cases) {
        ConfirmCheckoutDialog d(handOver());
        d.show();
        d.activateWindow();
        // Focus is given only in an active window, so the hasFocus() checks below mean nothing
        // until this wait has succeeded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.selectMethod(c.method);
        d.cardBox()->setFocus();
        QTest::keyClicks(d.cardBox(), QString::fromLatin1(c.card));
        QTest::keyClick(d.cardBox(), Qt::Key_Return);
        ASSERT_TRUE(d.passwordBox()->hasFocus()) << c.card;
        // The gold type asks for no password, so what is typed here is ignored at settlement; it
        // is there for the path of the focus.
        QTest::keyClicks(d.passwordBox(), QStringLiteral("123"));
        QTest::keyClick(d.passwordBox(), Qt::Key_Return);
        // Another card has one stop more, since the cash received must be typed. A stored-value
        // card goes straight to the button.
        if (c.method == PM::OtherCard) {
            ASSERT_TRUE(d.cardAmountBox()->hasFocus()) << QApplication::focusWidget()->metaObject()->className();
            QTest::keyClicks(d.cardAmountBox(), QStringLiteral("100"));
            QTest::keyClick(d.cardAmountBox(), Qt::Key_Return);
        }
        ASSERT_TRUE(d.okButton()->hasFocus()) << c.card << " " << QApplication::focusWidget()->metaObject()->className();
        // Up to here Enter has only moved the focus. Settling on one of those presses would charge
        // the card before the cashier had confirmed.
        EXPECT_FALSE(d.settled());
        QTest::keyClick(d.okButton(), Qt::Key_Return);
        EXPECT_TRUE(d.settled()) << c.card << prompt->lastMessage().toStdString();
        // The next bill for the next card.
        chooseTable(QStringLiteral("A2"), QStringLiteral("XH-A2"));
        line(QStringLiteral("A2"), u("鱼"), 1);
    }
    // One header for each card shows that both paths stored their bill. The table opened after the
    // last round stays unsettled and does not count here.
    EXPECT_EQ(count(QStringLiteral("ftxhhzb"), QStringLiteral("khkh in ('C1', 'S1')")), 2);
}

TEST_F(ConfirmCheckoutDialogTest, CardLookUpSaysWhyACardCannotPay)
{
    ConfirmCheckoutDialog d(handOver());
    d.selectMethod(PM::StoredValueCard);
    d.cardBox()->setText(QStringLiteral("X9"));
    d.lookUpCard();
    EXPECT_EQ(prompt->lastMessage(), u("不存在此会员卡号！"));
    // An unknown number is wiped so that the next one can be typed straight away. A known card of
    // the wrong kind, as below, still has its member's name shown.
    EXPECT_TRUE(d.cardBox()->text().isEmpty());
    d.cardBox()->setText(QStringLiteral("C1"));
    d.lookUpCard();
    EXPECT_EQ(prompt->lastMessage(), u("此卡不是储值卡！"));
    EXPECT_EQ(d.memberNameBox()->text(), u("会员C1"));
    // Both working lines are still at rate 10: a card that cannot pay must not leave its discount
    // on the bill.
    EXPECT_EQ(count(QStringLiteral("ftjzmxlsb"), QStringLiteral("zkd = 10")), 2);
    // The non-stored-value method takes the count card and shows the change.
    d.selectMethod(PM::OtherCard);
    // C1 is still in the box from the refused attempt, and the change of method alone makes it
    // acceptable.
    d.lookUpCard();
    EXPECT_EQ(d.cardTotalBox()->text(), QStringLiteral("70.00"));
    d.cardAmountBox()->setText(QStringLiteral("100"));
    EXPECT_EQ(d.cardChangeBox()->text(), QStringLiteral("30.00"));
    d.okButton()->click();
    EXPECT_TRUE(d.settled());
    // The row for the count card holds zero before and after, as the 70 was paid in cash and not
    // from the card.
    EXPECT_EQ(count(QStringLiteral("xhpzhhz"), QStringLiteral("khkh = 'C1' and yye = 0 and xye = 0")), 1);
}

TEST_F(ConfirmCheckoutDialogTest, ManualDiscountNeedsThePasswordAndACashLikeMethod)
{
    ConfirmCheckoutDialog d(handOver());
    d.selectMethod(PM::Cash);
    // The answer has to be prepared before the click, because the password is asked for while the
    // click is being handled.
    answerDiscountPassword(QStringLiteral("wrong"));
    d.manualCheck()->click();
    EXPECT_EQ(prompt->lastMessage(), u("密码不对！"));
    EXPECT_FALSE(d.manualCheck()->isChecked());

    // This answer also serves the tick that is accepted further down. With the right password in
    // place, the refusal just below can only come from the method.
    answerDiscountPassword(settings->DefaultDiscountPassword);
    d.selectMethod(PM::Voucher);
    d.manualCheck()->click();
    EXPECT_EQ(prompt->lastMessage(), u("此种结算方式不支持手动折扣"));
    EXPECT_FALSE(d.manualCheck()->isChecked());
    EXPECT_FALSE(d.rateBox()->isVisibleTo(&d));

    d.selectMethod(PM::Cash);
    d.manualCheck()->click();
    EXPECT_TRUE(d.manualCheck()->isChecked());
    // The rate starts at 10, which changes nothing, so the tick alone does not alter the amount
    // due.
    EXPECT_EQ(d.rateBox()->text(), QStringLiteral("10"));
    d.rateBox()->setText(QStringLiteral("8"));
    EXPECT_EQ(d.manualTotalLabel()->text(), u("打折后金额:70.00"));
    d.receivedBox()->setText(QStringLiteral("100"));
    EXPECT_EQ(d.changeBox()->text(), QStringLiteral("30.00"));
    // Rate "0": no discounted total; the change is taken against nothing.
    d.rateBox()->setText(QStringLiteral("0"));
    EXPECT_TRUE(d.manualTotalLabel()->text().isEmpty());
    d.receivedBox()->setText(QStringLiteral("50"));
    EXPECT_EQ(d.manualTotalLabel()->text(), QStringLiteral("000000000000"));
    EXPECT_EQ(d.changeBox()->text(), QStringLiteral("50.00"));
    // Ctrl+A (as X sends it) selects the rate: a 9 typed next replaces "15".
    d.rateBox()->setText(QStringLiteral("15"));
    // The event is built by hand to carry the control character as its text. If the box failed to
    // take it as a shortcut, nothing would be selected and the 9 would land behind the 15.
    QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(0x01)));
    QApplication::sendEvent(d.rateBox(), &all);
    QTest::keyClicks(d.rateBox(), QStringLiteral("9"));
    EXPECT_EQ(d.rateBox()->text(), QStringLiteral("9"));

    d.rateBox()->setText(QStringLiteral("8"));
    d.okButton()->click();
    EXPECT_TRUE(d.settled());
    // The bill is charged at the rate in the box when it is confirmed, 40 + 30 = 70; the rates
    // tried before leave no trace.
    EXPECT_EQ(money(QStringLiteral("select zkhje from ftxhhzb")), *Money::parse(QStringLiteral("70")));
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The connection goes while the manual-discount password is checked: the
// cashier is told in Chinese, the discount stays off and the dialog works on.
TEST_F(ConfirmCheckoutDialogTest, ALostConnectionUnderThePasswordCheckIsToldAndLeavesTheDiscountOff)
{
    ConfirmCheckoutDialog d(handOver());
    d.selectMethod(PM::Cash);
    answerDiscountPassword(settings->DefaultDiscountPassword);
    // A check box reacts on its tick and caption, and the middle of a stretched one can lie beside
    // them. The click is therefore aimed near the left edge.
    const QPoint box(5, d.manualCheck()->height() / 2);
    // The connection is gone just for the length of the click and is restored before the checks,
    // so a failure must come from the password check itself.
    loseConnection(server());
    QTest::mouseClick(d.manualCheck(), Qt::LeftButton, {}, box);
    reconnect(server());
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(prompt->shown[0].title, u("错误"));
    // A Latin letter here would mean that the database driver's own error text had reached the
    // cashier.
    EXPECT_FALSE(prompt->shown[0].text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << prompt->shown[0].text.toStdString();
    EXPECT_FALSE(d.manualCheck()->isChecked());
    EXPECT_FALSE(d.rateBox()->isVisibleTo(&d));

    // The same dialog and the same click succeed after the reconnection, so the failed attempt
    // left nothing blocked.
    QTest::mouseClick(d.manualCheck(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(d.manualCheck()->isChecked());
    EXPECT_EQ(d.rateBox()->text(), QStringLiteral("10"));
}

TEST_F(ConfirmCheckoutDialogTest, APrintThatFailsLeavesTheBillSettledAndTheNextOkOnlyCloses)
{
    // This margin makes the print fail. The bill is stored before printing starts, so the failure
    // comes too late to undo it.
    settings->PrintLeftMargin = QStringLiteral("2,5");
    ConfirmCheckoutDialog d(handOver());
    d.selectMethod(PM::Cash);
    d.discountBox()->setText(QStringLiteral("5"));
    d.okButton()->click();
    EXPECT_TRUE(d.settled());
    EXPECT_TRUE(prompt->lastMessage().contains(u("打印失败"))) << prompt->lastMessage().toStdString();
    // Settled and accepted are two states: the bill is stored, but the dialog stays open so that
    // the cashier can see the message.
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.discountBox()->text(), QStringLiteral("0"));
    // The second press must notice that the bill is already settled. Settling again would add a
    // second header; there is still one, with 80 − 5 = 75.
    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("ftxhhzb")), 1);
    EXPECT_EQ(money(QStringLiteral("select zkhje from ftxhhzb")), *Money::parse(QStringLiteral("75")));
}

// Typing "15" passes "1" on its way: that rate is applied like any other,
// "15" gives no amount due and so no change, and 应找 follows every change
// of the amount due: the rate, the discount given off, the tick itself.
TEST_F(ConfirmCheckoutDialogTest, TheChangeFollowsTheManualRateAsItIsTyped)
{
    ConfirmCheckoutDialog d(handOver());
    d.selectMethod(PM::Cash);
    answerDiscountPassword(settings->DefaultDiscountPassword);
    d.manualCheck()->click();
    // The received amount is typed once and never touched again, so each new change below comes
    // from the rate, the discount or the tick.
    d.receivedBox()->setText(QStringLiteral("400"));
    const struct {
        const char *rate, *discount, *label, *change;
    } steps[] = {
        {"10", "0", "打折后金额:80.00", "320.00"},
        {"1", "0", "打折后金额:35.00", "365.00"},
        {"15", "0", "", ""},
        {"1", "0", "打折后金额:35.00", "365.00"},
        {"", "0", "", ""},
        {"9", "0", "打折后金额:75.00", "325.00"},
        {"9", "5", "打折后金额:75.00", "330.00"},
        {"9.", "5", "打折后金额:75.00", "330.00"},
    };
    for (const auto &s : steps) {
        // Setting a line edit to the text it already has emits no signal. In the step from 9 with
        // 0 to 9 with 5, the discount box alone must therefore bring the change up to date.
        d.discountBox()->setText(QString::fromLatin1(s.discount));
        d.rateBox()->setText(QString::fromLatin1(s.rate));
        EXPECT_EQ(d.manualTotalLabel()->text(), u(s.label)) << s.rate;
        EXPECT_EQ(d.changeBox()->text(), QString::fromLatin1(s.change)) << s.rate;
    }
    // The rate is written to the working lines as it is typed. The 5 given off is not part of
    // them, so they add up to 45 + 30.
    EXPECT_EQ(money(QStringLiteral("select sum(zkhje) from ftjzmxlsb")), m("75"));
    d.manualCheck()->click();
    // Taking the tick away returns to the full price but keeps the 5 given off: 400 − (80 − 5) =
    // 325.00.
    EXPECT_EQ(d.changeBox()->text(), QStringLiteral("325.00"));
    EXPECT_TRUE(prompt->messages().isEmpty()) << prompt->lastMessage().toStdString();
}

// 应找 is what was received less what the bill charges, to the fen: a total
// of 129.995 shows and is charged 130, with or without a voucher part.
TEST_F(ConfirmCheckoutDialogTest, TheChangeIsTheReceivedLessTheAmountDueToTheFen)
{
    // One and a half at 33.33 is 49.995, which brings the bill to 129.995, half a fen below 130.
    item({.name = "茶", .dl = "吧台", .price = "33.33"});
    line(QStringLiteral("A1"), u("茶"), 1.5);
    ConfirmCheckoutDialog d(handOver());
    EXPECT_EQ(d.totalBox()->text(), QStringLiteral("130.00"));
    const struct {
        int method;
        const char *discount, *received, *change;
    } cases[] = {
        {PM::Cash, "0", "200", "70.00"},
        {PM::Cash, "0.5", "130", "0.50"},
        {PM::CashAndVoucher, "10", "200", "80.00"},
        {PM::CashAndVoucher, "0", "130.005", "0.00"},
    };
    for (const auto &c : cases) {
        d.selectMethod(c.method);
        d.receivedBox()->clear();
        d.discountBox()->setText(QString::fromLatin1(c.discount));
        d.receivedBox()->setText(QString::fromLatin1(c.received));
        EXPECT_EQ(d.changeBox()->text(), QString::fromLatin1(c.change)) << c.method << ' ' << c.received;
    }
    // The bill settles on its gross as stored, not on the figure shown.
    d.selectMethod(PM::Cash);
    d.receivedBox()->clear();
    d.discountBox()->setText(QStringLiteral("0"));
    d.receivedBox()->setText(QStringLiteral("200"));
    d.okButton()->click();
    EXPECT_TRUE(d.settled()) << prompt->lastMessage().toStdString();
    EXPECT_EQ(money(QStringLiteral("select xsje from ftxhhzb")), m("129.995"));
    EXPECT_EQ(money(QStringLiteral("select zkhje from ftxhhzb")), m("130"));
}

// Another cashier releases the second table while the dialog is open: "确定"
// stores nothing and the dialog shows the bill as it stands, which then
// settles under its one table.
TEST_F(ConfirmCheckoutDialogTest, ATableReleasedMeanwhileShowsTheFreshTotalInsteadOfSettling)
{
    // The second table joins the same checkout and adds two fish, 100, to the 80 of A1.
    chooseTable(QStringLiteral("A2"), QStringLiteral("XH-A2"));
    line(QStringLiteral("A2"), u("鱼"), 2);
    ConfirmCheckoutDialog d(handOver());
    d.selectMethod(PM::Cash);
    EXPECT_EQ(d.totalBox()->text(), QStringLiteral("180.00"));
    d.receivedBox()->setText(QStringLiteral("200"));
    {
        // A second connection to the same database, under a name of its own, acts as the other
        // cashier. It is closed again before "确定" is pressed.
        db::Database other(QStringLiteral("cashier-a"));
        other.open(server().params());
        const FrontCashier::Releaser admin{QStringLiteral("admin"), u("管理员"), QDateTime::currentDateTime()};
        // A false answer means that the release went through.
        ASSERT_FALSE(FrontCashier::release(other, QStringLiteral("ws-a"), QStringLiteral("A2"), admin));
        other.close();
    }
    d.okButton()->click();
    EXPECT_FALSE(d.settled());
    // The button compares the bill with what is stored before it writes anything. Without that the
    // cashier would have charged 180 for a bill that had shrunk to 80.
    EXPECT_EQ(prompt->lastMessage(), Checkout::changedMessage());
    EXPECT_EQ(count(QStringLiteral("ftxhhzb")), 0);
    EXPECT_EQ(d.totalBox()->text(), QStringLiteral("80.00"));
    // The 200 received stays in its box, and the change is worked out anew against the fresh
    // total.
    EXPECT_EQ(d.changeBox()->text(), QStringLiteral("120.00"));
    d.okButton()->click();
    EXPECT_TRUE(d.settled());
    EXPECT_EQ(money(QStringLiteral("select xsje from ftxhhzb")), m("80"));
    EXPECT_EQ(text(QStringLiteral("select fjh from ftxhhzb")), QStringLiteral("A1"));
    // Releasing a table takes it out of this checkout but does not free it: its guests have not
    // paid, so it stays occupied.
    EXPECT_EQ(text(QStringLiteral("select fjzt from ftb where fjh = 'A2'")), u("占用"));
}

// With the manual discount ticked at 1366x768 the hint showed cut and the
// amount received shrank to a sliver.
TEST_F(ConfirmCheckoutDialogTest, TheManualDiscountFitsBesideTheBoxesAbove)
{
    ConfirmCheckoutDialog d(handOver());
    d.show();
    // Widths are settled when the window is laid out, so nothing can be measured before it is on
    // the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.selectMethod(PM::Cash);
    // The width before the tick is the yardstick: the extra widgets must not be paid for by this
    // box.
    const int received = d.receivedBox()->width();
    answerDiscountPassword(settings->DefaultDiscountPassword);
    d.manualCheck()->click();
    ASSERT_TRUE(d.rateHint()->isVisible());
    // Showing the rate widgets only queues a new layout; it has to run before the widths are read.
    QApplication::processEvents();
    EXPECT_GE(d.rateHint()->width(), d.rateHint()->sizeHint().width());
    EXPECT_GE(d.receivedBox()->width(), std::max(received, 80));
    EXPECT_GE(d.rateBox()->width(), 40);
    EXPECT_LE(d.frameGeometry().width(), 1366);
    EXPECT_LE(d.frameGeometry().height(), 768);
}

// The discounted totals the dialog shows are what the bill will charge: a
// line of 139.99 at 9 or 8 comes to a part of a fen, shown to the fen.
// The card panel's change is what the bill takes: the amount given off comes
// off the total after the member's discount, as the stored bill has it.
TEST_F(ConfirmCheckoutDialogTest, TheCardPanelsChangeTakesTheAmountGivenOff)
{
    ConfirmCheckoutDialog d(handOver());
    d.selectMethod(PM::OtherCard);
    d.cardBox()->setText(QStringLiteral("C1"));
    d.lookUpCard();
    ASSERT_EQ(d.cardTotalBox()->text(), QStringLiteral("70.00"));
    d.discountBox()->setText(QStringLiteral("5"));
    d.cardAmountBox()->setText(QStringLiteral("100"));
    // The 5 comes off after the member's rate: 100 − (70 − 5) = 35.00. Taking it off the 80 first
    // would not give this figure.
    EXPECT_EQ(d.cardChangeBox()->text(), QStringLiteral("35.00"));
    // A new amount off gives a new change.
    d.discountBox()->setText(QStringLiteral("10"));
    // The received 100 is unchanged, so the discount box by itself must refresh the card panel's
    // change.
    EXPECT_EQ(d.cardChangeBox()->text(), QStringLiteral("40.00"));
    d.okButton()->click();
    ASSERT_TRUE(d.settled()) << prompt->lastMessage().toStdString();
    EXPECT_EQ(money(QStringLiteral("select zkhje from ftxhhzb")), m("60"));
}

// One dialog goes through three rates in turn, the unit's 9, the card's 8 and a manual 9. Each has
// to start again from full prices; applied on top of the one before, none of the later totals
// would come out.
TEST_F(ConfirmCheckoutDialogTest, TheDiscountedTotalsShowTheFen)
{
    item({.name = "套餐", .price = "139.99", .discount = true});
    line(QStringLiteral("A1"), u("套餐"), 1);
    ConfirmCheckoutDialog d(handOver());
    d.selectMethod(PM::CreditAccount);
    d.unitBox()->setCurrentIndex(0);
    emit d.unitBox()->activated(0);
    EXPECT_EQ(d.creditTotalBox()->text(), QStringLiteral("200.99")); // 45 + 30 + 125.991
    d.selectMethod(PM::OtherCard);
    d.cardBox()->setText(QStringLiteral("C1"));
    d.lookUpCard();
    EXPECT_EQ(d.cardTotalBox()->text(), QStringLiteral("181.99")); // 40 + 30 + 111.992
    d.cardAmountBox()->setText(QStringLiteral("200"));
    // Taken from the rounded total: 200 − 181.99 = 18.01. The raw total of 181.992 would leave
    // 18.008.
    EXPECT_EQ(d.cardChangeBox()->text(), QStringLiteral("18.01"));
    d.selectMethod(PM::Cash);
    answerDiscountPassword(settings->DefaultDiscountPassword);
    d.manualCheck()->click();
    d.rateBox()->setText(QStringLiteral("9"));
    EXPECT_EQ(d.manualTotalLabel()->text(), u("打折后金额:200.99"));
    d.receivedBox()->setText(QStringLiteral("201"));
    // The smallest change there is: 201 − 200.99, where the raw total of 200.991 would leave less
    // than a fen.
    EXPECT_EQ(d.changeBox()->text(), QStringLiteral("0.01"));
}

}

// A 签单 checkout without its unit is refused with the focus in 签单单位,
// where the choice is made.
TEST_F(ConfirmCheckoutDialogTest, ACreditCheckoutWithoutAUnitPutsTheFocusInTheUnitBox)
{
    ConfirmCheckoutDialog d(handOver());
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.selectMethod(PM::CreditAccount);
    ASSERT_EQ(d.unitBox()->currentIndex(), -1);
    // The focus is placed on the button first, so finding it in the unit box at the end proves
    // that the refusal moved it there.
    d.okButton()->setFocus();
    QTest::keyClick(d.okButton(), Qt::Key_Return);
    EXPECT_FALSE(d.settled());
    EXPECT_EQ(prompt->lastMessage(), Checkout::failureMessage(PM::CreditAccount));
    EXPECT_EQ(QApplication::focusWidget(), d.unitBox());
}
