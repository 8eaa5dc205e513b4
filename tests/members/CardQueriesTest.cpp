/*
 * Tests the member-card list queries, their exports and the redemption of points against a
 * database the fixture fills afresh for each test. Three cards are issued with different amounts,
 * names, branches and kinds, and each test then changes rows through the business classes or plain
 * SQL and reads them back through a query. Because the expected totals are sums over those cards,
 * such as 300 + 50.25 + 10 = 360.25, a change to the fixture's amounts reaches several tests.
 * Lists are compared as ordered card numbers, so the sort order is tested together with the
 * selection.
 */
#include "MembersFixture.h"

#include "core/db/Schema.h"
#include "members/CardLoss.h"
#include "members/CardQueries.h"
#include "members/CardReissue.h"
#include "members/CardReturn.h"
#include "members/PointsRedemption.h"
#include "members/TopUp.h"

namespace {

using namespace CardQueries;

// Builds a filter from positional arguments so that a test case fits on one line. A criterion left
// empty does not restrict the list: filter({}) finds all four cards.
IssuedFilter filter(const QString &card, const QString &from = QString(), const QString &to = QString(),
                    const QString &op = QString(), const QString &birthday = QString(),
                    const QString &branch = QString(), Kind kind = Kind::All)
{
    IssuedFilter f;
    f.card = card;
    f.from = from;
    f.to = to;
    f.operatorName = op;
    f.birthday = birthday;
    f.branch = branch;
    f.kind = kind;
    return f;
}

// Reduces rows to one column, the card number khkh unless another is named. Row order is kept, so
// comparing the result also checks the sorting.
QStringList cards(const Rows &rows, const QString &field = QStringLiteral("khkh"))
{
    QStringList out;
    for (const Row &r : rows) out << r.value(field);
    return out;
}

// Sets up A001 (300, born 12-27), A002 (50.25, born 01-03, another name and branch) and B001 (10,
// a count card). Together with the walk-in card 0000 that the lists also return, fkb holds four
// cards.
class CardQueriesTest : public MembersTest {
protected:
    void SetUp() override
    {
        MembersTest::SetUp();
        addType(QStringLiteral("金卡"), false);
        addType(QStringLiteral("密码卡"), true);
        CardIssueForm a = storedValueForm(QStringLiteral("A001"), QStringLiteral("300"));
        a.birthDate = QStringLiteral("1980-12-27");
        issue(a);
        CardIssueForm b = storedValueForm(QStringLiteral("A002"), QStringLiteral("50.25"));
        b.name = QStringLiteral("王五");
        b.birthDate = QStringLiteral("1990-01-03");
        b.branch = QStringLiteral("分店");
        issue(b);
        CardIssueForm c = storedValueForm(QStringLiteral("B001"), QStringLiteral("10"));
        c.kind = CardKind::Count;
        issue(c);
        // Moves B001's issue date back to 2026-12-01, so the date bounds can tell it from A001 and
        // A002. Only the card row changes: the top-up list still finds B001's issue on 2026-12-14.
        db::Query(server(), QStringLiteral("update fkb set dbkrq = :d where khkh = 'B001'"))
            .bind(QStringLiteral("d"), QDate(2026, 12, 1))
            .exec();
    }
};

TEST_F(CardQueriesTest, IssuedCardsByEachFilter)
{
    // Each case sets one criterion. "a00" shows that the card match ignores case, and "12-27" that
    // a birthday is matched by month and day without the year. The walk-in card 0000 drops out as
    // soon as a date, operator, birthday or branch is asked for. An empty branch and AllBranches
    // both leave the branch open.
    struct Case {
        IssuedFilter f;
        QStringList expected;
    } cases[] = {
        {filter({}), {"0000", "A001", "A002", "B001"}},
        {filter("A"), {"A001", "A002"}},
        {filter("a00"), {"A001", "A002"}},
        {filter({}, "2026-12-14"), {"A001", "A002"}},
        {filter({}, {}, "2026-12-01"), {"B001"}},
        {filter({}, {}, {}, "王芳"), {"A001", "A002", "B001"}},
        {filter({}, {}, {}, {}, "12-27"), {"A001"}},
        {filter({}, {}, {}, {}, {}, "分店"), {"A002"}},
        {filter({}, {}, {}, {}, {}, AllBranches, Kind::Count), {"B001"}},
        {filter({}, {}, {}, {}, {}, AllBranches, Kind::StoredValue), {"0000", "A001", "A002"}},
    };
    for (const Case &c : cases) EXPECT_EQ(cards(issuedCards(server(), c.f)), c.expected) << c.f.card.toStdString();

    // The export leaves the card kind aside and names its eight columns.
    IssuedFilter counted;
    // B001 is a count card, so the list itself would find nothing for this filter. The export
    // still returns it, as a heading row plus one card.
    counted.card = QStringLiteral("B");
    counted.kind = Kind::StoredValue;
    const auto rows = issuedCardsExport(server(), counted);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].size(), 8);
    EXPECT_EQ(rows[0][0], QStringLiteral("客户卡号"));
    EXPECT_EQ(rows[1][0], QStringLiteral("B001"));
    EXPECT_EQ(rows[1][3], QStringLiteral("10.00")); // as the list shows it

    IssuedFilter bad;
    bad.from = QStringLiteral("abc");
    // A date that cannot be read stops the query with an exception instead of being dropped, which
    // would quietly list too much.
    EXPECT_THROW(issuedCards(server(), bad), std::runtime_error);
}

TEST_F(CardQueriesTest, TopUpTotalsSplitIssueAndLaterTopUps)
{
    TopUpForm t;
    t.cardNumber = QStringLiteral("A001");
    // The form carries the card's state as read before the top-up, along with the balance and
    // total that were shown then.
    t.lookedUp = CardHistory::ofNumber(server(), t.cardNumber);
    t.name = QStringLiteral("李雷");
    t.balance = QStringLiteral("300");
    t.total = QStringLiteral("300");
    t.cash = QStringLiteral("100");
    // Paid and credited amounts differ on purpose: the top-up total below must be the 100 paid,
    // not the 120 credited.
    t.credited = QStringLiteral("120");
    t.branch = QStringLiteral("总店");
    ASSERT_TRUE(TopUp(server()).topUp(t).ok);

    TopUpFilter all;
    all.from = all.to = QStringLiteral("2026-12-14");
    const TopUpList l = topUps(server(), all);
    // Three issues and one later top-up make four rows. The issues sum to 300 + 50.25 + 10 =
    // 360.25, and the later top-up is totalled apart from them.
    EXPECT_EQ(l.rows.size(), 4);
    EXPECT_EQ(l.issueTotal, Money::parse(QStringLiteral("360.25")).value());
    EXPECT_EQ(l.topUpTotal, Money::fromInt(100));

    TopUpFilter named = all;
    // Part of a name is enough to match. Only A002 (王五) fits, so the totals shrink to its 50.25
    // and the top-up of A001 no longer counts.
    named.name = QStringLiteral("王");
    const TopUpList n = topUps(server(), named);
    EXPECT_EQ(cards(n.rows), QStringList{QStringLiteral("A002")});
    EXPECT_EQ(n.issueTotal, Money::parse(QStringLiteral("50.25")).value());
    EXPECT_TRUE(n.topUpTotal.isZero());

    TopUpFilter counts = all;
    counts.kind = Kind::Count;
    EXPECT_EQ(cards(topUps(server(), counts).rows), QStringList{QStringLiteral("B001")});
    TopUpFilter yesterday;
    yesterday.from = yesterday.to = QStringLiteral("2026-12-13");
    EXPECT_TRUE(topUps(server(), yesterday).rows.isEmpty());
}

TEST_F(CardQueriesTest, BalancesInTheirOrderWithTotals)
{
    // Gives the walk-in card a balance first, so that zeroWalkInBalance has something to clear.
    // Left at 7, it would raise the balance total below to 367.25.
    db::Query(server(), QStringLiteral("update fkb set ye = 7 where khkh = '0000'")).exec();
    zeroWalkInBalance(server());
    EXPECT_TRUE(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("0000")).isZero());

    BalanceFilter f;
    f.order = BalanceOrder::Balance;
    const BalanceList l = balances(server(), f);
    // Largest balance first: 300, 50.25, 10, 0.
    EXPECT_EQ(cards(l.rows), (QStringList{"A001", "A002", "B001", "0000"}));
    EXPECT_EQ(l.paidIn, Money::parse(QStringLiteral("360.25")).value());
    EXPECT_EQ(l.balance, Money::parse(QStringLiteral("360.25")).value());
    f.order = BalanceOrder::Card;
    f.name = QStringLiteral("王");
    EXPECT_EQ(cards(balances(server(), f).rows), QStringList{QStringLiteral("A002")});
    // A name that matches no card yields an empty list and a zero total, not an error.
    f.name = QStringLiteral("没有");
    const BalanceList none = balances(server(), f);
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_TRUE(none.balance.isZero());
}

// The balance order sorted here from the engine's one pass: an amount SQLite
// keeps as a double (0.57 * 10000 is 5699.99...) next to one a ten-thousandth
// below it, ties by the card's key, a negative balance, and none at all, the
// smallest.
TEST_F(CardQueriesTest, TheBalanceOrderHoldsAmountsPastTheFenTiesAndNone)
{
    // Clears the fixture's cards as well, so the expected order holds only the seven rows inserted
    // here.
    db::Query(server(), QStringLiteral("delete from fkb")).exec();
    db::Query ins(server(), QStringLiteral("insert into fkb(khkh, khmc, cvalue, ye) values(:k, '会员', 0, :y)"));
    db::Query none(server(), QStringLiteral("insert into fkb(khkh, khmc, cvalue, ye) values(:k, '会员', 0, null)"));
    // The rows go in unsorted, N1 first and H1 near the end, so insertion order cannot pass for
    // the expected one.
    const struct {
        const char *card;
        const char *balance; // empty: none
    } stored[] = {{"N1", ""}, {"T1", "0.57"}, {"L1", "0.5699"}, {"M1", "-5"}, {"T2", "0.57"}, {"H1", "1000000"}, {"Z1", "0"}};
    // An empty balance goes through the second statement, which writes null. That keeps N1 (none)
    // distinct from Z1, whose balance is a real 0.
    for (const auto &c : stored) {
        if (*c.balance)
            ins.bind(QStringLiteral("k"), c.card).bind(QStringLiteral("y"), *Money::parse(QString::fromUtf8(c.balance))).exec();
        else
            none.bind(QStringLiteral("k"), c.card).exec();
    }
    BalanceFilter f;
    f.order = BalanceOrder::Balance;
    // Traced: 1000000, then 0.57 twice with T1 before T2 by key, 0.5699, 0, -5, and last the card
    // without a balance. Rounding to two places before sorting would make L1 equal to T1 and T2
    // and put it ahead of them.
    EXPECT_EQ(cards(balances(server(), f).rows), (QStringList{"H1", "T1", "T2", "L1", "Z1", "M1", "N1"}));
}

TEST_F(CardQueriesTest, BirthdaysLieInThisYear)
{
    // The ranges are built from the current year because the query places each birthday in that
    // year, whatever the year of birth.
    const int y = QDate::currentDate().year();
    EXPECT_EQ(cards(birthdays(server(), QDate(y, 12, 27), QDate(y, 12, 27))), QStringList{QStringLiteral("A001")});
    // A range over the new year holds only December: January birthdays lie before it.
    EXPECT_EQ(cards(birthdays(server(), QDate(y, 12, 25), QDate(y + 1, 1, 5))), QStringList{QStringLiteral("A001")});
    // The whole year gives a heading and two cards. A002 (01-03) precedes A001 (12-27), the
    // reverse of their card numbers, so the order must come from the birthday. The fifth heading
    // is blank, yet data rows keep five cells to match it.
    const auto rows = birthdaysExport(birthdays(server(), QDate(y, 1, 1), QDate(y, 12, 31)));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"卡号", "客户名称", "电话", "生日", ""}));
    EXPECT_EQ(rows[1][0], QStringLiteral("A002")); // in birthday order
    EXPECT_EQ(rows[1].size(), 5);
}

TEST_F(CardQueriesTest, ReturnLossAndReissueLists)
{
    ASSERT_TRUE(CardReturn(server()).takeBack(QStringLiteral("B001"), QString()).ok);
    ASSERT_TRUE(CardReturn(server()).takeBack(QStringLiteral("A002"), QString()).ok);
    // The total adds both returned cards, 10 + 50.25. Asking for count cards leaves B001 and its
    // 10.
    EXPECT_EQ(returns(server(), QString(), Kind::All).total, Money::parse(QStringLiteral("60.25")).value());
    const ReturnList counts = returns(server(), QString(), Kind::Count);
    EXPECT_EQ(cards(counts.rows), QStringList{QStringLiteral("B001")});
    EXPECT_EQ(counts.total, Money::fromInt(10));
    EXPECT_TRUE(returns(server(), QStringLiteral("B00"), Kind::All).rows.isEmpty()); // exact number

    // The lost list, unlike the returns list, finds a card by part of its number.
    CardLoss(server()).setLost(CardHistory::ofNumber(server(), QStringLiteral("A001")), true);
    EXPECT_EQ(cards(lostCards(server(), QStringLiteral("A"))), QStringList{QStringLiteral("A001")});
    ASSERT_TRUE(CardReissue(server()).reissue(CardHistory::ofNumber(server(), QStringLiteral("A001")), QStringLiteral("A009"), QStringLiteral("1")));
    // Reissuing A001 as A009 also takes it off the lost list, even when no number is asked for.
    EXPECT_TRUE(lostCards(server(), QString()).isEmpty());
    // The reissue list is narrowed by card number and by name together. The row gives the new
    // number in xbh.
    const Rows r = reissues(server(), QStringLiteral("A"), QStringLiteral("李"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].value(QStringLiteral("xbh")), QStringLiteral("A009"));
    EXPECT_TRUE(reissues(server(), QString(), QStringLiteral("王")).isEmpty());
}

TEST_F(CardQueriesTest, PointsRedemptionAndReversal)
{
    db::Query(server(), QStringLiteral("update fkb set kdhzjf = 120 where khkh = 'A001'")).exec();
    PointsRedemption p(server());
    QString refusal;
    EXPECT_TRUE(p.find(QStringLiteral("A001"), QStringLiteral("whatever"), &refusal)); // no password asked
    // An unknown card and a wrong password share one message, so the refusal does not tell which
    // of the two it was.
    EXPECT_FALSE(p.find(QStringLiteral("ZZZ"), QString(), &refusal));
    EXPECT_EQ(refusal, QStringLiteral("没有查询到卡号或密码输入不对！"));

    // A form that passes apart from its points, which are left blank. The cases below copy it and
    // overwrite the parts they test, while `checked` stays on A001.
    PointsRedemption::Form f;
    f.card = QStringLiteral("A001");
    f.checked = CardHistory::ofNumber(server(), QStringLiteral("A001"));
    f.name = QStringLiteral("李雷");
    f.redeemable = QStringLiteral("120");
    f.branch = QStringLiteral("总店");
    // Each case breaks one rule and leaves the other fields valid, so the message shows which rule
    // refused it. The card defaults to A001, and only the retyped-card case names another. "1e2"
    // is refused although it could be read as 100, and 121 is just one above the 120 available.
    struct Case {
        const char *points, *redeemable, *branch, *message;
        const char *card = "A001";
    } refusals[] = {
        {"10", "120", "", "分店名不能为空！"},
        // A card typed over the one the query found and checked.
        {"10", "120", "总店", "会员卡号已改动，请先查询！", "A002"},
        {"10", "120", "所有", "分店名不能为所有！"},
        {"10", "", "总店", "可兑换积分不能为空！"},
        {"10", "0", "总店", "可兑换积分不能0！"},
        {"", "120", "总店", "准备兑换积分不能为空！"},
        {"0", "120", "总店", "准备兑换积分不能0！"},
        // Pasted past the box's key filter.
        {"-5", "120", "总店", "准备兑换积分不能小于0！"},
        {"100.005", "120", "总店", "准备兑换积分最多两位小数！"},
        {"1e2", "120", "总店", "准备兑换积分“1e2”不是有效的数值！"},
        {"121", "120", "总店", "准备兑换积分大于可兑积分，不允许兑换！"},
    };
    for (const Case &c : refusals) {
        PointsRedemption::Form g = f;
        g.points = QString::fromUtf8(c.points);
        g.redeemable = QString::fromUtf8(c.redeemable);
        g.branch = QString::fromUtf8(c.branch);
        g.card = QString::fromUtf8(c.card);
        const auto r = p.check(g);
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
    }

    // Points spent elsewhere since the query are not spent twice.
    db::Query(server(), QStringLiteral("update fkb set kdhzjf = 100 where khkh = 'A001'")).exec();
    // The form still claims 120 while the card now holds 100, so redeem has to look at the stored
    // points and not trust the form.
    f.points = QStringLiteral("120");
    EXPECT_FALSE(p.redeem(f).ok);
    // The same form succeeds once the stored points are back at 120, which ties the refusal above
    // to the stored figure alone.
    db::Query(server(), QStringLiteral("update fkb set kdhzjf = 120 where khkh = 'A001'")).exec();
    const auto out = p.redeem(f);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(out.message, QStringLiteral("本次兑换积分为:120\n\r\n\r余积分：0\n\r\n\r    兑换成功!"));
    // Here the form's figure is lower than the stored 60. The redemption goes through and
    // subtracts from what is stored: 60 - 50 leaves 10, not 0.
    f.points = QStringLiteral("50");
    f.redeemable = QStringLiteral("50");
    db::Query(server(), QStringLiteral("update fkb set kdhzjf = 60 where khkh = 'A001'")).exec();
    ASSERT_TRUE(p.redeem(f).ok);
    EXPECT_EQ(text(QStringLiteral("select kdhzjf from fkb where khkh = :k"), QStringLiteral("A001")).toDouble(), 10);

    // Redemptions are looked up under the computer's current date, not the fixed December day the
    // other tests query.
    PointsRedemption::Filter lf;
    lf.from = lf.to = db::Query::dateText(QDate::currentDate());
    lf.branch = AllBranches;
    auto l = p.list(lf);
    ASSERT_EQ(l.rows.size(), 2);
    // Both redemptions count, 120 + 50. The first row's yjf is what was left after it: 120 - 120 =
    // 0.
    EXPECT_EQ(l.total, 170);
    EXPECT_EQ(l.rows[0].value(QStringLiteral("yjf")).toDouble(), 0);

    const qint64 second = l.rows[1].value(QStringLiteral("iid")).toLongLong();
    EXPECT_TRUE(p.reverse(second));
    EXPECT_FALSE(p.reverse(second)); // once only
    // The reversal gives back the 50 points once, 10 + 50 = 60. The refused second call adds
    // nothing.
    EXPECT_EQ(text(QStringLiteral("select kdhzjf from fkb where khkh = :k"), QStringLiteral("A001")).toDouble(), 60);
    // The same filter now lists reversed redemptions only, so the first one is absent.
    lf.reversed = true;
    l = p.list(lf);
    ASSERT_EQ(l.rows.size(), 1);
    EXPECT_EQ(l.rows[0].value(QStringLiteral("bz")), QStringLiteral("冲正"));
    lf.from = QStringLiteral("2099-01-01");
    EXPECT_TRUE(p.list(lf).rows.isEmpty());
}

// What the screen shows is what can be redeemed: a figure is cut, never
// rounded up, to its four places.
TEST_F(CardQueriesTest, PointsShownCanAllBeRedeemed)
{
    // Rounding 10.66666667 to four places would show 10.6667, more than the card holds. A stored
    // 10.6667 must still show whole, so the cut may not lose a digit to the inexactness of a
    // double. 1e-5 has nothing left within four places and shows as 0.
    const struct {
        double stored;
        const char *shown;
    } cases[] = {{10.66666667, "10.6666"}, {10.6667, "10.6667"}, {0.99999, "0.9999"}, {120, "120"},
                 {12.5, "12.5"},          {0, "0"},            {1e-5, "0"}};
    for (const auto &c : cases) EXPECT_EQ(pointsText(c.stored), QString::fromUtf8(c.shown)) << c.stored;

    db::Query(server(), QStringLiteral("update fkb set kdhzjf = :p where khkh = 'A001'"))
        .bind(QStringLiteral("p"), 10.66666667)
        .exec();
    PointsRedemption p(server());
    QString refusal;
    const auto card = p.find(QStringLiteral("A001"), QString(), &refusal);
    ASSERT_TRUE(card);
    PointsRedemption::Form f;
    f.card = QStringLiteral("A001");
    f.checked = CardHistory::ofNumber(server(), f.card);
    f.redeemable = pointsText(card->value(QStringLiteral("kdhzjf")).toDouble());
    // Redeems exactly the figure shown, 10.6666. This passes with four decimals, although check
    // refuses 100.005 out of 120 for having more than two.
    f.points = f.redeemable;
    f.branch = QStringLiteral("总店");
    const auto out = p.redeem(f);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    // 10.66666667 - 10.6666 leaves 0.00006667 on the card. The tolerance allows for floating-point
    // subtraction.
    EXPECT_NEAR(text(QStringLiteral("select kdhzjf from fkb where khkh = :k"), QStringLiteral("A001")).toDouble(),
                0.00006667, 1e-9);
}

TEST_F(CardQueriesTest, PointsEarnedBySettledBills)
{
    // Writes a settled bill's points straight into xfjfhzb, so a bill can name a card that fkb
    // does not hold.
    auto bill = [&](const char *no, const char *card, double points, const QDate &d) {
        db::Query(server(), QStringLiteral("insert into xfjfhzb(reallsh, khkh, bcjf, rq, czy) values(:n, :k, :p, :d, 'x')"))
            .bind(QStringLiteral("n"), QString::fromLatin1(no))
            .bind(QStringLiteral("k"), QString::fromLatin1(card))
            .bind(QStringLiteral("p"), points)
            .bind(QStringLiteral("d"), d)
            .exec();
    };
    const QDate day(2026, 12, 14);
    // XH2 goes in before XH1, so the expected order must come from the bill number.
    bill("XH2", "A001", 12.5, day);
    bill("XH1", "A002", 3, day);
    bill("XH3", "GONE", 4, day); // a card returned since
    bill("XH4", "A001", 9, day.addDays(1));
    const PointsList l = pointsEarned(server(), day, day, QString());
    EXPECT_EQ(cards(l.rows, QStringLiteral("reallsh")), (QStringList{"XH1", "XH2"}));
    // 12.5 + 3 + 4 = 19.5. The 4 belongs to GONE, whose bill is missing from the rows above, so
    // the total can exceed the sum of the listed rows.
    EXPECT_DOUBLE_EQ(l.total, 19.5); // the total counts bills of every card
    // With the next day included, A001 has XH2 and XH4: 12.5 + 9 = 21.5. The end date belongs to
    // the range.
    const PointsList one = pointsEarned(server(), day, day.addDays(1), QStringLiteral("A001"));
    EXPECT_EQ(one.rows.size(), 2);
    EXPECT_DOUBLE_EQ(one.total, 21.5);
    // A heading and two bills. Each row has seven cells, so headings and data stay in line.
    const auto rows = pointsEarnedExport(one.rows);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][2], QStringLiteral("结帐单号"));
    EXPECT_EQ(rows[1][3], QStringLiteral("12.5"));
    for (const auto &r : rows) EXPECT_EQ(r.size(), 7);
}

}
