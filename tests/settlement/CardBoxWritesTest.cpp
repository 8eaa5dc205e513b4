/*
 * Tries one mistake on every screen that writes by a typed card number: card A is looked up, card
 * B is typed over it, and the screen is told to act. Each entry of the case table drives one
 * screen, with a bill and a debt prepared beforehand for the two payment dialogs. trace()
 * condenses a card's row and the number of records naming it into one string, taken for both cards
 * before the first case and compared after each. A case passes when the expected refusal was shown
 * and neither string has changed.
 */
#include "SettledBillFixture.h"

#include "clinic/TreatmentWorkTable.h"
#include "clinic/ui/AppointmentScreens.h"
#include "clinic/ui/TreatmentChargeScreen.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/ui/SmallDialogs.h"
#include "members/ui/CardIssueScreen.h"
#include "members/ui/CardLossScreen.h"
#include "members/ui/CardPasswordScreen.h"
#include "members/ui/CardReissueScreen.h"
#include "members/ui/CardReturnScreen.h"
#include "members/ui/PointsScreens.h"
#include "members/ui/TopUpScreen.h"
#include "settlement/PaymentMethod.h"
#include "settlement/ui/ConfirmCheckoutDialog.h"
#include "settlement/ui/RepaymentDialog.h"
#include "support/Literals.h"
#include "support/ScriptedPrompt.h"

#include <QLineEdit>
#include <QTest>

#include <functional>

using db::Query;
namespace PM = PaymentMethod;

namespace {

const QString A = QStringLiteral("A001"); // looked up: 金卡, no password asked
const QString B = QStringLiteral("B002"); // typed over it: another holder, type and password

// Every screen that writes by a card typed in a box: card A is looked up,
// card B typed over the box, and the screen told to act. It is refused, and
// neither card changes; in particular B is never charged, credited, lost,
// reissued or edited under A's look-up, type, holder or rules. Screens
// without a look-up of their own read the typed card as stored when they act,
// so B is tried with B's own password.
class CardBoxWritesTest : public SettledBillTest {
protected:
    void SetUp() override
    {
        SettledBillTest::SetUp();
        Session::current().OperatorBranch = u("总店");
        Session::current().OperatorNameForRecords = u("收银甲");
        Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values('总店')")).exec();
        // B's type differs from A's in rate and in asking for a password, so acting on B under A's
        // rules would be a different operation.
        memberType(u("密码卡"), 9, 50, true);
        card(A, u("金卡"), "500", false, QStringLiteral("123"));
        card(B, u("密码卡"), "300", false, QStringLiteral("4321"));
        // Both cards have points to spend, so redeeming 10 can't fail for lack of them.
        Query(server(), QStringLiteral("update fkb set kdhzjf = 100, kzk = 8 where khkh = :a")).bind("a", A).exec();
        Query(server(), QStringLiteral("update fkb set kdhzjf = 100, kzk = 9 where khkh = :b")).bind("b", B).exec();
    }
    void TearDown() override
    {
        setDialogRunner(nullptr);
        SettledBillTest::TearDown();
    }

    // The card row and every row that names it.
    QString trace(const QString &khkh)
    {
        Query q(server(), QStringLiteral("select khkh, khmc, klx, kzk, ye, cvalue, mm, kdhzjf, kbz, sfcsk, tell from fkb "
                                         "where khkh = :k"));
        q.bind("k", khkh).exec();
        QStringList parts;
        if (q.next())
            for (const char *c : {"khkh", "khmc", "klx", "kzk", "ye", "cvalue", "mm", "kdhzjf", "kbz", "sfcsk", "tell"})
                parts << q.text(c);
        // Only the number of rows is compared, which is enough to show a charge, top-up, loss
        // report or reissue that added or removed a record.
        for (const char *table : {"gsb", "xhpzh", "xhpzhhz", "czpzb", "jfdhmxb", "bkpzh", "ftxhhzb"})
            parts << QString::number(count(QString::fromLatin1(table), QStringLiteral("khkh = '") + khkh + u'\''));
        return parts.join(u'|');
    }

    PromptScope prompt;
};

TEST_F(CardBoxWritesTest, ABoxTypedOverAfterItsLookUpNeverActsOnTheTypedCard)
{
    const QString changed = u("会员卡号已改动，请先查询！");
    // A debt to repay and a bill to settle, each on a table of its own.
    const QString debt = owed(RepaymentKind::Debt, QStringLiteral("T1"), today);
    chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
    line(QStringLiteral("A1"), u("鱼"), 1);

    // A card dialog pays by card A as looked up, then has card B typed over it.
    const auto paysByCardTypedOver = [&](auto &d) {
        // Shared by the checkout and repayment dialogs, which offer the same calls; hence the
        // generic parameter.
        d.selectMethod(PM::StoredValueCard);
        d.cardBox()->setText(A);
        d.lookUpCard();
        // ASSERT_EQ can't be used in a lambda that returns a value. The check reports the failure,
        // and false then tells the caller to stop before paying.
        EXPECT_EQ(d.memberNameBox()->text(), u("会员A001"));
        if (d.memberNameBox()->text() != u("会员A001")) return false;
        d.cardBox()->setText(B);
        // This is B's real password, so a wrong password can't be the reason for the refusal.
        d.passwordBox()->setText(QStringLiteral("4321"));
        return true;
    };
    struct Case {
        const char *screen;
        // Runs the whole scene for one screen. An ASSERT inside leaves only this function, and the
        // loop goes on with the next case.
        std::function<void()> act;
        QString refusal;
    };
    const Case cases[] = {
        {"治疗收费管理", [&] {
             TreatmentChargeScreen s;
             s.cardBox()->setText(A);
             // On this screen the Return key in the card box starts the look-up.
             QTest::keyClick(s.cardBox(), Qt::Key_Return);
             ASSERT_EQ(s.typeBox()->text(), u("金卡"));
             s.technicianNumberBox()->setText(QStringLiteral("J01"));
             TreatmentLine l;
             // A complete line of 60, well within either balance, so there is something to charge
             // and money to pay it.
             l.spbh = l.xmmc = u("推拿");
             l.dj = l.xhje = l.yhhje = *Money::parse(QStringLiteral("60"));
             l.sl = 1;
             l.fdmc = u("总店");
             l.sfkc = u("否");
             TreatmentWorkTable(local()).add(l);
             s.refreshLines();
             s.cardBox()->setText(B);
             // Answers the password question in case the screen gets as far as asking.
             prompt->inputs.push_back(QStringLiteral("4321"));
             s.saveCharge();
             // B is entered again so that the reversal meets a typed-over card whatever the
             // refused charge left in the box.
             s.cardBox()->setText(B);
             prompt->answers.push_back(true);
             s.reverseCharge();
             // The line sits in the local work table, not in the screen, and would otherwise
             // remain for later cases.
             TreatmentWorkTable(local()).clear();
         }, changed},
        {"会员卡充值", [&] {
             TopUpScreen s;
             s.cardBox()->setText(A);
             s.lookUp();
             ASSERT_EQ(s.nameBox()->text(), u("会员A001"));
             s.cardBox()->setText(B);
             s.cashBox()->setText(QStringLiteral("100"));
             s.creditedBox()->setText(QStringLiteral("100"));
             // This screen answers as if no look-up had been made, so its refusal differs from the
             // common one.
             s.topUp();
         }, u("请先进行查询！")},
        {"积分兑换", [&] {
             PointsRedemptionScreen s;
             s.cardBox->setText(A);
             s.query();
             ASSERT_EQ(s.nameBox->text(), u("会员A001"));
             s.cardBox->setText(B);
             s.pointsBox->setText(QStringLiteral("10"));
             // The confirmation is answered with yes in advance, so that a refusal can't come from
             // a declined question.
             prompt->answers.push_back(true);
             s.redeem();
         }, changed},
        {"办理新卡: 修改会员", [&] {
             CardIssueScreen s;
             s.cardBox()->setText(A);
             s.queryMember();
             ASSERT_EQ(s.nameBox()->text(), u("会员A001"));
             s.cardBox()->setText(B);
             s.saveMember();
         }, changed},
        {"会员卡挂失", [&] {
             CardLossScreen s(false);
             s.cardBox()->setText(A);
             s.lookUp();
             ASSERT_EQ(s.nameBox()->text(), u("会员A001"));
             s.cardBox()->setText(B);
             s.passwordBox()->setText(QStringLiteral("4321"));
             prompt->answers.push_back(true);
             s.confirm();
         }, changed},
        {"挂失补卡", [&] {
             // Reissue works on a card reported lost, so A gets such a record for this case only.
             Query(server(), QStringLiteral("insert into gsb(khkh, sfzh, gsflag) values(:a, '', 'Y')")).bind("a", A).exec();
             CardReissueScreen s;
             s.oldBox()->setText(A);
             s.passwordBox()->setText(QStringLiteral("123"));
             s.preview();
             ASSERT_EQ(s.nameBox()->text(), u("会员A001"));
             s.oldBox()->setText(B);
             s.passwordBox()->setText(QStringLiteral("4321"));
             s.newBox()->setText(QStringLiteral("N009"));
             prompt->answers.push_back(true);
             s.confirm();
             // trace() counts gsb rows, so A's record has to go again or the comparison after this
             // case would fail.
             Query(server(), QStringLiteral("delete from gsb where khkh = :a")).bind("a", A).exec();
         }, changed},
        {"预约管理", [&] {
             AppointmentEditorDialog d;
             d.cardBox()->setText(A);
             d.findCustomer();
             ASSERT_EQ(d.memberType(), u("金卡"));
             d.cardBox()->setText(B);
             d.save();
             // Appointments aren't among the tables trace() counts, so they are checked here.
             EXPECT_EQ(count(QStringLiteral("x_yyb")), 0);
         }, changed},
        // No look-up: the card is read when the screen acts, with its own password.
        {"会员卡密码修改", [&] {
             CardPasswordScreen s;
             s.cardBox()->setText(B);
             // 123 is A's password. The card is read when the screen acts, so the old password has
             // to be held against B's 4321 and fail.
             s.oldBox()->setText(QStringLiteral("123"));
             s.newBox()->setText(QStringLiteral("999"));
             s.confirmBox()->setText(QStringLiteral("999"));
             s.change();
         }, u("原始密码不对！")},
        {"会员卡退卡", [&] {
             CardReturnScreen s;
             s.cardBox()->setText(B);
             // A's password again, refused for B in the same way.
             s.passwordBox()->setText(QStringLiteral("123"));
             prompt->answers.push_back(true);
             s.confirm();
         }, u("你所输入的原始密码不对！")},
        {"消费结帐: 储值卡", [&] {
             ConfirmCheckoutDialog d(handOver());
             if (!paysByCardTypedOver(d)) return;
             d.settle();
             // The refusal must also leave the dialog unsettled, so that its caller doesn't take
             // the bill as paid.
             EXPECT_FALSE(d.settled());
         }, changed},
        {"欠款补交: 储值卡", [&] {
             RepaymentDialog d(RepaymentKind::Debt, {debt, QStringLiteral("T1"), u("T1号厅"), QStringLiteral("80"), QString()});
             if (!paysByCardTypedOver(d)) return;
             d.repay();
             EXPECT_FALSE(d.repaid());
         }, changed},
    };
    // Taken after the debt and the bill are prepared, so their records are part of the starting
    // state.
    const QString a = trace(A), b = trace(B);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        // Most cases expect the same message, so one left over from an earlier case would let a
        // later one pass wrongly.
        prompt->shown.clear();
        c.act();
        // A screen that refuses early never uses its queued answers, and the next case would
        // otherwise be given them.
        prompt->answers.clear();
        prompt->inputs.clear();
        const QStringList shown = prompt->messages();
        EXPECT_TRUE(shown.contains(c.refusal)) << shown.join(u'|').toStdString();
        // Compared after every case and not once at the end, so that a change is reported under
        // the screen that made it.
        EXPECT_EQ(trace(B), b);
        EXPECT_EQ(trace(A), a);
    }
}

} // namespace
