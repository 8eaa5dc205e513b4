/*
 * Exercises the loss, reissue, return and password rules directly on their classes, comparing
 * refusal texts and then the rows left in the tables. Most tests share three cards issued in SetUp
 * and read the database back after each action. Checks hand out either a refusal or the card they
 * found, and the acting calls take a card state captured beforehand, which lets a test slip
 * another workstation's change in between. The last test compares plain values and needs no
 * database.
 */
#include "MembersFixture.h"

#include "clinic/TreatmentCharge.h"
#include "core/PasswordHash.h"
#include "core/db/Transaction.h"
#include "members/CardLoss.h"
#include "members/CardIssue.h"
#include "members/CardPasswordChange.h"
#include "members/CardReissue.h"
#include "members/CardReturn.h"
#include "members/CardRules.h"
#include "settlement/CardPayment.h"
#include "settlement/PaymentMethod.h"

namespace {

class CardLifecycleTest : public MembersTest {
protected:
    // Each card covers a different path: A001 holds 300.50 and asks no password, P001 holds 80
    // behind password 2468 and can also be found by ID-7, and C001 counts 5 visits instead of
    // money. Types are added before the cards that name them.
    void SetUp() override
    {
        MembersTest::SetUp();
        addType(QStringLiteral("金卡"), false);
        addType(QStringLiteral("密码卡"), true);
        issue(storedValueForm(QStringLiteral("A001"), QStringLiteral("300.50")));
        CardIssueForm pw = storedValueForm(QStringLiteral("P001"), QStringLiteral("80"));
        pw.memberType = QStringLiteral("密码卡");
        pw.hiddenIdentity = QStringLiteral("ID-7");
        issue(pw, QStringLiteral("2468"));
        CardIssueForm visits = storedValueForm(QStringLiteral("C001"), QStringLiteral("5"));
        visits.kind = CardKind::Count;
        issue(visits);
    }
    // Reads the loss flag: Y once a loss is reported, N after it is cancelled or the card is
    // reissued.
    QString flag(const QString &card) { return text(QStringLiteral("select gsflag from gsb where khkh = :k"), card); }
};

TEST_F(CardLifecycleTest, LossAndCancelChecksInOrder)
{
    CardLoss loss(server());
    // Each row is one call to check, with cancel choosing between reporting a loss and withdrawing
    // it. A001 passes with an empty password, so in its other reporting row the long run of fours
    // is itself what draws the refusal. With P001 a wrong password and a missing one get the same
    // text, which does not reveal whether the number or the password failed.
    struct Case {
        const char *card, *password;
        bool cancel;
        const char *refusal; // nullptr: passes
    } cases[] = {
        {"", "", false, "请输入卡号！"},
        {"A001", "4444444444444444444", false, "请输入密码！"},
        {"P001", "1111", false, "不存在此卡号或密码！"},
        {"A001", "", false, nullptr},     // no password asked by the type
        {"ID-7", "2468", false, nullptr}, // the older identity value finds the card, its password still asked
        {"ID-7", "", false, "不存在此卡号或密码！"},
        {"A001", "444444444444444444", true, "请输入密码！"},
        {"", "", true, "请输入卡号！"},
        {"A001", "", true, "此卡没有挂失！"},
        {"NONE", "", true, "不存在此卡号！"},
    };
    for (const Case &c : cases) {
        const auto r = loss.check(QString::fromUtf8(c.card), QString::fromUtf8(c.password), c.cancel);
        if (c.refusal) {
            // Must be fatal, since the next line dereferences the refusal.
            ASSERT_TRUE(r.refusal) << c.card;
            EXPECT_EQ(r.refusal->text, QString::fromUtf8(c.refusal)) << c.card;
        } else {
            EXPECT_FALSE(r.refusal) << c.card << " " << (r.refusal ? r.refusal->text.toStdString() : "");
        }
    }
    // Found by identity value, the card still comes back under its real number, which is what
    // later steps work with.
    EXPECT_EQ(loss.check(QStringLiteral("ID-7"), QStringLiteral("2468"), false).card.value(QStringLiteral("khkh")),
              QStringLiteral("P001"));

    // Once the flag is Y the two directions swap: a second report is refused while the cancel
    // passes, and the cancel needs no password here.
    loss.setLost(CardHistory::ofNumber(server(), QStringLiteral("A001")), true);
    EXPECT_EQ(flag(QStringLiteral("A001")), QStringLiteral("Y"));
    EXPECT_EQ(loss.check(QStringLiteral("A001"), QString(), false).refusal->text, QStringLiteral("你已经挂失了此卡！"));
    EXPECT_FALSE(loss.check(QStringLiteral("A001"), QString(), true).refusal);
    loss.setLost(CardHistory::ofNumber(server(), QStringLiteral("A001")), false);
    EXPECT_EQ(flag(QStringLiteral("A001")), QStringLiteral("N"));

    // A card without its flag row is really blocked, not only reported so.
    db::Query(server(), QStringLiteral("delete from gsb where khkh = 'C001'")).exec();
    // The row was just deleted, so an update alone would match nothing; setLost has to leave a row
    // behind for the flag to read Y.
    loss.setLost(CardHistory::ofNumber(server(), QStringLiteral("C001")), true);
    EXPECT_EQ(flag(QStringLiteral("C001")), QStringLiteral("Y"));
}

TEST_F(CardLifecycleTest, ReissueMovesTheCardToItsNewNumber)
{
    CardReissue r(server());
    // The password is right and P009 is free, so the missing loss report is the one reason left to
    // refuse. The following checks, made after the loss is set, each spoil one other input: the
    // password, an empty new number, and a number already held by A001.
    EXPECT_EQ(r.check(QStringLiteral("P001"), QStringLiteral("2468"), QStringLiteral("P009")).refusal->text,
              QStringLiteral("此卡没有挂失！"));
    CardLoss(server()).setLost(CardHistory::ofNumber(server(), QStringLiteral("P001")), true);
    EXPECT_EQ(r.check(QStringLiteral("P001"), QStringLiteral("9"), QStringLiteral("P009")).refusal->text,
              QStringLiteral("不存在此卡号！"));
    EXPECT_EQ(r.check(QStringLiteral("P001"), QStringLiteral("2468"), QString()).refusal->text,
              QStringLiteral("请输入新的卡号！"));
    EXPECT_EQ(r.check(QStringLiteral("P001"), QStringLiteral("2468"), QStringLiteral("A001")).refusal->text,
              QStringLiteral("卡号不能重复!"));
    // Blanks around the new number are tolerated. The same blanks go to reissue below, and the
    // rows are then looked up under plain P009, so the move must strip them as well as the check.
    const auto ok = r.check(QStringLiteral("P001"), QStringLiteral("2468"), QStringLiteral(" P009 "));
    ASSERT_FALSE(ok.refusal);
    // Tells the caller that a password has to be collected before reissue is called, as this
    // card's type demands one.
    EXPECT_TRUE(ok.asksNewPassword);

    // Written straight into the row to give the move a recognisable value besides the balance; 42
    // must turn up under P009.
    db::Query(server(), QStringLiteral("update fkb set kdhzjf = 42 where khkh = 'P001'")).exec();
    ASSERT_TRUE(r.reissue(CardHistory::ofNumber(server(), QStringLiteral("P001")), QStringLiteral(" P009 "), QStringLiteral("1357")));
    // The row is moved, not copied: nothing remains under P001, so the 80 cannot be spent under
    // both numbers.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k"), QStringLiteral("P001")), 0);
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("P009")), Money::fromInt(80));
    EXPECT_EQ(text(QStringLiteral("select kdhzjf from fkb where khkh = :k"), QStringLiteral("P009")).toDouble(), 42);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("1357"), text(QStringLiteral("select mm from fkb where khkh = :k"),
                                                                  QStringLiteral("P009"))));
    // The old card was flagged Y, yet the new one starts at N and is usable at once; the identity
    // ID-7 travels with it.
    EXPECT_EQ(flag(QStringLiteral("P009")), QStringLiteral("N"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from gsb where khkh = :k"), QStringLiteral("P001")), 0);
    EXPECT_EQ(text(QStringLiteral("select sfzh from gsb where khkh = :k"), QStringLiteral("P009")), QStringLiteral("ID-7"));
    // Read without a filter, as this test makes just one reissue. The history row ties the old
    // number to the new one and keeps the balance at the time of the move.
    db::Query h(server(), QStringLiteral("select * from gzkgs"));
    h.exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.text(QStringLiteral("ybh")), QStringLiteral("P001"));
    EXPECT_EQ(h.text(QStringLiteral("xbh")), QStringLiteral("P009"));
    EXPECT_EQ(h.money(QStringLiteral("ye")), Money::fromInt(80));
    EXPECT_EQ(h.text(QStringLiteral("bz")), QStringLiteral("挂失"));
    EXPECT_EQ(h.text(QStringLiteral("jsr")), QStringLiteral("王芳"));
    // Photo and points row stay under the old number.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fyjfb where khkh = :k"), QStringLiteral("P001")), 1);
}

TEST_F(CardLifecycleTest, ReissueFailingMidwayLeavesTheLostCard)
{
    CardLoss(server()).setLost(CardHistory::ofNumber(server(), QStringLiteral("A001")), true);
    // Another workstation takes the new number between the check and the move.
    db::Query(server(), QStringLiteral("insert into fkb(khkh, khmc) values('N001', 'x')")).exec();
    // No check comes first here, so reissue itself has to notice that N001 is taken and report it
    // by returning false.
    EXPECT_FALSE(CardReissue(server()).reissue(CardHistory::ofNumber(server(), QStringLiteral("A001")), QStringLiteral("N001"), QStringLiteral("123")));
    // The move is all or nothing: after the failure A001 is still lost, still holds 300.50, and no
    // history row was written.
    EXPECT_EQ(flag(QStringLiteral("A001")), QStringLiteral("Y"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from gzkgs")), 0);
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("A001")),
              Money::parse(QStringLiteral("300.50")).value());
}

TEST_F(CardLifecycleTest, ReturnRefundsTheStoredBalance)
{
    CardReturn ret(server());
    // P001 asks for a password, so an empty and a wrong one are refused with different texts,
    // while the unknown ZZZ is refused for its number although its password is empty too.
    EXPECT_EQ(ret.takeBack(QStringLiteral("P001"), QString()).notice.text, QStringLiteral("原始密码框不能为空!"));
    EXPECT_EQ(ret.takeBack(QStringLiteral("P001"), QStringLiteral("1")).notice.text, QStringLiteral("你所输入的原始密码不对！"));
    EXPECT_EQ(ret.takeBack(QStringLiteral("ZZZ"), QString()).notice.text, QStringLiteral("不存在此卡号！"));
    CardLoss(server()).setLost(CardHistory::ofNumber(server(), QStringLiteral("A001")), true);
    // A001 asks no password, so the empty one is no obstacle and the loss is what stops the
    // return.
    EXPECT_EQ(ret.takeBack(QStringLiteral("A001"), QString()).notice.text, QStringLiteral("此卡已经挂失！不能退卡"));
    // None of the four refusals may have booked a refund.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tkb")), 0);
    CardLoss(server()).setLost(CardHistory::ofNumber(server(), QStringLiteral("A001")), false);

    // A later top-up voucher stays; the issue rows go.
    db::Query(server(), QStringLiteral("insert into czpzb(czpzh, khkh, fkbz) values('CZ2612140019999', 'P001', '否')")).exec();
    // Blanks around the card number do not keep the card from being found.
    const auto out = ret.takeBack(QStringLiteral(" P001 "), QStringLiteral("2468"));
    ASSERT_TRUE(out.ok) << out.notice.text.toStdString();
    EXPECT_EQ(out.notice.text, QStringLiteral("退卡完成!应退金额为：80"));
    // The card, its flag row and its issue row all go, whereas the top-up voucher inserted above
    // is checked separately because it stays.
    for (const char *t : {"fkb", "gsb", "bkpzh"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where khkh = :k").arg(QString::fromLatin1(t)),
                        QStringLiteral("P001")), 0) << t;
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb where khkh = :k"), QStringLiteral("P001")), 1);
    EXPECT_EQ(money(QStringLiteral("select tkje from tkb where khkh = :k"), QStringLiteral("P001")), Money::fromInt(80));
    EXPECT_EQ(text(QStringLiteral("select sfcsk from tkb where khkh = :k"), QStringLiteral("P001")), QStringLiteral("否"));

    // A counted card gives back visits, not money: the notice names 5 visits, and the refund row
    // is marked 是 where P001's was marked 否.
    const auto visits = ret.takeBack(QStringLiteral("C001"), QString());
    EXPECT_EQ(visits.notice.text, QStringLiteral("退卡完成!应退次数为：5"));
    EXPECT_EQ(text(QStringLiteral("select sfcsk from tkb where khkh = :k"), QStringLiteral("C001")), QStringLiteral("是"));
}

// The password is checked on one card and the return acts on that card alone:
// while it is checked, another workstation reports P001 lost and either moves
// it to P009 and issues P001 to 李四 (300), or only keeps the loss. The return
// is refused, 李四's card and the lost card stay whole, and no refund is booked.
TEST_F(CardLifecycleTest, AReturnActsOnlyOnTheCardWhosePasswordItChecked)
{
    // The order matters: the lost case can be undone and leaves P001 as it was, while the reissued
    // case gives that number to someone else and so has to come last.
    const struct {
        const char *what;
        bool reissued;
        QString refusal;
    } cases[] = {{"lost", false, QStringLiteral("此卡已经挂失！不能退卡")}, {"reissued", true, CardHistory::movedMessage()}};
    for (const auto &c : cases) {
        // This captured state is what returnCard receives below, after the other workstation has
        // changed the card behind it.
        const CardReturn::Checked checked = CardReturn(server()).check(QStringLiteral("P001"), QStringLiteral("2468"));
        ASSERT_FALSE(checked.refusal) << c.what;
        // Runs on a separate database object. A failed ASSERT in here leaves just the lambda, so
        // the checks after it still run.
        onOtherWorkstation([&](db::Database &other) {
            // setLost answers with a message; an empty one means the loss was recorded.
            ASSERT_TRUE(CardLoss(other).setLost(CardHistory::ofNumber(other, QStringLiteral("P001")), true).isEmpty());
            if (!c.reissued) return;
            ASSERT_TRUE(CardReissue(other).reissue(CardHistory::ofNumber(other, QStringLiteral("P001")), QStringLiteral("P009"),
                                                   QStringLiteral("1357")));
            CardIssueForm f = storedValueForm(QStringLiteral("P001"), QStringLiteral("300"));
            f.name = QStringLiteral("李四");
            CardIssue ci(other);
            CardIssue::TypeRule rule;
            // The check comes before the issue because both work with the same rule object, which
            // starts out blank.
            ASSERT_FALSE(ci.check(f, rule).has_value());
            ASSERT_TRUE(ci.issue(f, rule, QStringLiteral("123")).ok);
        });
        // Counted after the other workstation is done, so rows from issuing 李四's card are already
        // included and a difference could come from the return alone.
        const qint64 issueRows = count(QStringLiteral("select count(*) from bkpzh"));
        const auto out = CardReturn(server()).returnCard(checked.card);
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from bkpzh")), issueRows) << c.what;
        EXPECT_EQ(out.notice.text, c.refusal) << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from tkb")), 0) << c.what;
        // The original 80 sits under P009 after a reissue and under P001 otherwise; in both cases
        // it must be untouched.
        const QString heldBy = c.reissued ? QStringLiteral("P009") : QStringLiteral("P001");
        EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), heldBy), Money::fromInt(80)) << c.what;
        if (c.reissued) {
            EXPECT_EQ(text(QStringLiteral("select khmc from fkb where khkh = :k"), QStringLiteral("P001")), QStringLiteral("李四"));
            EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("P001")), Money::fromInt(300));
        } else {
            // Withdraws the loss so that the next case can check P001 with its password again.
            CardLoss(server()).setLost(CardHistory::ofNumber(server(), QStringLiteral("P001")), false);
        }
    }
}

// The walk-in card is the system's: charges of customers without a card are
// booked on it, so it is never taken back (its number issued to a member
// would then be charged for them).
TEST_F(CardLifecycleTest, TheWalkInCardIsNeverReturned)
{
    // SetUp of this class does not issue 0000; the card is already there, and the refusal must
    // leave both it and the refund table unchanged.
    const auto out = CardReturn(server()).takeBack(QStringLiteral("0000"), QString());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.notice.text, QStringLiteral("无卡会员的卡是非会员消费用的，不能退卡！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k"), QStringLiteral("0000")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tkb")), 0);
}

TEST_F(CardLifecycleTest, PasswordChangeAndReset)
{
    CardPasswordChange pw(server());
    // Each row spoils a single input and leaves the others acceptable, so each message belongs to
    // one cause; the mismatch row, for example, has the right old password but 1 against 2.
    struct Case {
        const char *old, *fresh, *confirmed, *message;
    } refusals[] = {
        {"", "1", "1", "原始密码框不能为空!"},
        {"2468", "", "1", "修改密码框不能为空!"},
        {"2468", "1", "", "确认密码框不能为空!"},
        {"2468", "1", "2", "确认口令与修改口令不相同!"},
        {"1111", "1", "1", "原始密码不对！"},
    };
    for (const Case &c : refusals)
        EXPECT_EQ(pw.change(QStringLiteral("P001"), QString::fromUtf8(c.old), QString::fromUtf8(c.fresh),
                            QString::fromUtf8(c.confirmed)).notice.text,
                  QString::fromUtf8(c.message));
    // Queries again on each call, so every use sees the password as currently stored.
    const auto mm = [&] { return text(QStringLiteral("select mm from fkb where khkh = :k"), QStringLiteral("P001")); };
    // Five refused changes must have left the original password in force.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("2468"), mm()));
    // Blanks are added to the card number, the old password and the new one alike; the stored
    // result must still match abcdefghij without them.
    EXPECT_TRUE(pw.change(QStringLiteral("P001 "), QStringLiteral(" 2468"), QStringLiteral("abcdefghij "),
                          QStringLiteral("abcdefghij ")).ok);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("abcdefghij"), mm()));
    // A reset asks for no old password, so it works when the member has forgotten it.
    EXPECT_TRUE(pw.reset(QStringLiteral("P001"), settings->CardResetPassword));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("418052"), mm()));
    // An unknown card yields false instead of passing as a successful reset.
    EXPECT_FALSE(pw.reset(QStringLiteral("NONE"), QStringLiteral("1")));
}

// A password box keeps blanks at its edges; whatever stores a card password
// and whatever compares one take it without them, or the card is locked.
TEST_F(CardLifecycleTest, PasswordWithBlanksAtItsEdgesOpensTheCard)
{
    CardPasswordChange pw(server());
    // Both ways of storing a password are given one with blanks, leading and trailing for the
    // reset and trailing for the change.
    const struct {
        const char *name;
        std::function<void()> store;
    } stores[] = {
        {"reset", [&] { ASSERT_TRUE(pw.reset(QStringLiteral("P001"), QStringLiteral(" 418052 "))); }},
        {"change", [&] {
             // The case before left 418052 on the card, so a known old password is put back first
             // for the change to start from.
             pw.reset(QStringLiteral("P001"), QStringLiteral("2468"));
             ASSERT_TRUE(pw.change(QStringLiteral("P001"), QStringLiteral("2468"), QStringLiteral("418052 "),
                                   QStringLiteral("418052 ")).ok);
         }},
    };
    for (const auto &s : stores) {
        SCOPED_TRACE(s.name);
        s.store();
        // Each stored password is tried plain and with blanks. Two ways of storing and two of
        // typing make four combinations, and all four readers below must accept each one.
        for (const char *typed : {"418052", " 418052 "}) {
            const QString t = QString::fromLatin1(typed);
            SCOPED_TRACE(typed);
            EXPECT_TRUE(CardRules::passwordMatches(*CardRules::card(server(), QStringLiteral("P001")), t));
            EXPECT_TRUE(CardLoss(server()).find(QStringLiteral("P001"), t).has_value());
            // This check and the payment check below signal a refusal by throwing, so not throwing
            // is the pass.
            EXPECT_NO_THROW(TreatmentCharge::verifyCardPassword(server(), QStringLiteral("P001"), t));
            // The payment check wants an open transaction; rolling it back afterwards keeps one
            // round from affecting the next.
            db::Transaction tx(server());
            EXPECT_NO_THROW(CardPayment::check(server(), tx, QStringLiteral("P001"), CardHistory::ofNumber(server(), QStringLiteral("P001")), std::nullopt, t, PaymentMethod::StoredValueCard));
            tx.rollback();
        }
    }
}

}

// A plain TEST without the fixture, since the card row is built by hand.
TEST(CardRulesShown, TheStoredCardIsTheOneShownOnlyWhenItsRateReadsTheSame)
{
    const Row card{{QStringLiteral("khkh"), QStringLiteral("8001")}, {QStringLiteral("klx"), QStringLiteral("金卡")},
                   {QStringLiteral("kzk"), QStringLiteral("9.5")}};
    // Number and type always match here, so the discount text alone decides. Both 9.50 and 9.5
    // with blanks read as 9.5 and pass, and an empty text passes as well. 9.4 is another rate, 1e1
    // would be 10 if read as a number, and nan, inf and 9.5o are not usable rates.
    const struct {
        const char *discount;
        bool shown;
    } cases[] = {{"9.5", true}, {"9.50", true}, {" 9.5 ", true}, {"", true},  {"9.4", false},
                 {"nan", false}, {"inf", false}, {"9.5o", false}, {"1e1", false}};
    for (const auto &c : cases) {
        const CardRules::Shown shown{QStringLiteral("8001"), QStringLiteral("金卡"), QString::fromUtf8(c.discount)};
        EXPECT_EQ(CardRules::isShown(card, shown), c.shown) << c.discount;
    }
}
