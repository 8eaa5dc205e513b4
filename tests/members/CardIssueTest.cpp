/*
 * Tests the issue of member cards, from the checks on the entered form to the rows written. The
 * check either returns a refusal or fills the type rule; issue then takes form, rule and password
 * and writes to several tables as one unit. Most tests start from a valid form, change what they
 * are about and look at the refusal text or the stored rows. The database begins with a walk-in
 * card, and the set-up adds two member types. Expected issue dates rest on the fixture's day, 14
 * December 2026.
 */
#include "MembersFixture.h"

#include "core/PasswordHash.h"
#include "core/db/Query.h"
#include "members/CardIssue.h"

#include <functional>

namespace {

// One change to a valid form and the refusal it must lead to. The form is built anew for each
// case, so an edit does not carry over to the next.
struct RefusalCase {
    const char *name;
    std::function<void(CardIssueForm &)> edit;
    const char *refusal; // empty: the card is issued
};

class CardIssueTest : public MembersTest {
protected:
    void SetUp() override
    {
        MembersTest::SetUp();
        addType(QStringLiteral("金卡"), false, 8.5);
        // The true marks 密码卡 as needing a password; the check hands this and the discount 9 on in
        // its rule.
        addType(QStringLiteral("密码卡"), true, 9);
    }
};

TEST_F(CardIssueTest, ChecksRefuseOrPassInTheScreensOrder)
{
    // A001 must be stored before the cases run, since the two duplicate cases are compared with
    // it: a trailing blank or other letter case still makes the same number.
    issue(storedValueForm(QStringLiteral("A001")));
    // Where a form breaks two rules, the text shows which is checked first: with 21 digits and a
    // bad birth date, the birth date is refused, not the length. Zero is an error for a
    // stored-value card but fine for a count card. Places beyond the second matter only when they
    // are not zero, so 100.5000 passes and 100.005 does not.
    const QList<RefusalCase> cases = {
        {"plain stored-value card", [](CardIssueForm &) {}, ""},
        {"count card with no visits", [](CardIssueForm &f) { f.kind = CardKind::Count; f.amount = QStringLiteral("0"); }, ""},
        {"duplicate with a trailing blank", [](CardIssueForm &f) { f.cardNumber = QStringLiteral("A001 "); }, "卡号不能重复！"},
        {"duplicate in other case", [](CardIssueForm &f) { f.cardNumber = QStringLiteral("a001"); }, "卡号不能重复！"},
        {"zero amount", [](CardIssueForm &f) { f.amount = QStringLiteral("0"); }, "储值卡可消费金额不能为零"},
        {"zero written with decimals", [](CardIssueForm &f) { f.amount = QStringLiteral("0.00"); }, "储值卡可消费金额不能为零"},
        {"empty amount", [](CardIssueForm &f) { f.amount.clear(); }, "储值卡可消费金额不能为零"},
        {"negative amount", [](CardIssueForm &f) { f.amount = QStringLiteral("-5"); }, "可消费金额不对，请输入不小于零的数字！"},
        {"cash no number", [](CardIssueForm &f) { f.cash = QStringLiteral("12a"); }, "收现金额不对，请输入不小于零的数字！"},
        // Money taken at the counter is to the fen: a balance of 100.005 was stored.
        {"amount past the fen", [](CardIssueForm &f) { f.amount = QStringLiteral("100.005"); }, "可消费金额最多两位小数！"},
        {"cash past the fen", [](CardIssueForm &f) { f.cash = QStringLiteral("0.001"); }, "收现金额最多两位小数！"},
        {"visits past the fen", [](CardIssueForm &f) { f.kind = CardKind::Count; f.amount = QStringLiteral("1.005"); },
         "可消费次数最多两位小数！"},
        {"commission past the fen",
         [](CardIssueForm &f) { f.staffName = QStringLiteral("王芳"); f.staffCommission = QStringLiteral("5.125"); },
         "提成金额最多两位小数！"},
        {"zeros past the fen", [](CardIssueForm &f) { f.amount = QStringLiteral("100.5000"); }, ""},
        {"card number of 21", [](CardIssueForm &f) { f.cardNumber = QString(21, u'9'); f.birthDate = QStringLiteral("x"); },
         "出生日期格式不对！格式如：1990-09-10"},
        {"too long", [](CardIssueForm &f) { f.cardNumber = QString(21, u'9'); }, "卡号长度不能超过20位"},
        {"no card number", [](CardIssueForm &f) { f.cardNumber = QStringLiteral("  "); }, "客户卡号不能为空！"},
        {"no type", [](CardIssueForm &f) { f.memberType.clear(); }, "请选择会员类型"},
        {"no type, count card", [](CardIssueForm &f) { f.kind = CardKind::Count; f.memberType.clear(); }, "请先选择会员类型！"},
        {"birth date no date", [](CardIssueForm &f) { f.birthDate = QStringLiteral("1990-02-30"); },
         "出生日期格式不对！格式如：1990-09-10"},
        {"expiry no date", [](CardIssueForm &f) { f.expiry = QStringLiteral("明年"); }, "有效期格式不对！格式如：2027-09-10"},
        // A card of either kind carries a real branch, as top-up demands of it.
        {"branch 所有, none added yet", [](CardIssueForm &f) { f.branch = QStringLiteral("所有"); }, "请先在其它参数设置中添加分店"},
        {"count card, branch 所有, none added yet",
         [](CardIssueForm &f) { f.kind = CardKind::Count; f.branch = QStringLiteral("所有"); }, "请先在其它参数设置中添加分店"},
    };
    int n = 0;
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new number: the accepted ones are issued, and a repeated number would
        // be refused as a duplicate.
        CardIssueForm f = storedValueForm(QStringLiteral("B%1").arg(++n));
        c.edit(f);
        CardIssue ci(server());
        CardIssue::TypeRule rule;
        const auto refusal = ci.check(f, rule);
        if (*c.refusal) {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(refusal->text, QString::fromUtf8(c.refusal));
        } else {
            // The message after << is built only if the assertion fails, which is when refusal
            // does hold a value.
            ASSERT_FALSE(refusal.has_value()) << refusal->text.toStdString();
            EXPECT_TRUE(ci.issue(f, rule, QStringLiteral("123")).ok);
        }
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb")), 5); // walk-in, A001 and the three good cases

    // Once a branch exists the refusal changes: 所有 is then a wrong choice, not a sign that
    // branches have yet to be added.
    db::Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values('总店')")).exec();
    CardIssueForm f = storedValueForm(QStringLiteral("B99"));
    f.branch = QStringLiteral("所有");
    CardIssue::TypeRule rule;
    const auto refusal = CardIssue(server()).check(f, rule);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->text, QStringLiteral("分店名称不能为所有"));
}

// A card of the walk-in type is charged as no card: one that takes money
// would never be debited.
TEST_F(CardIssueTest, WalkInTypeIssuesNoCardThatTakesMoney)
{
    const QString why = QStringLiteral("无卡会员是非会员消费的类型，办卡收钱后消费时不会扣卡，");
    struct Case {
        const char *name;
        CardKind kind;
        const char *cash, *amount;
        bool refused;
    };
    const Case cases[] = {
        {"stored-value card", CardKind::StoredValue, "100", "100", true},
        {"count card with visits", CardKind::Count, "0", "10", true},
        {"count card with cash only", CardKind::Count, "100", "0", true},
        {"count card taking nothing", CardKind::Count, "0", "0", false},
    };
    // The round with other types must come first, because the second deletes them for the rest of
    // the test.
    for (const bool otherTypes : {true, false}) {
        if (!otherTypes) db::Query(server(), QStringLiteral("delete from fyklxb where Klx <> '无卡会员'")).exec();
        int n = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (otherTypes ? "" : ", no other type"));
            CardIssueForm f = storedValueForm(QStringLiteral("W%1%2").arg(int(otherTypes)).arg(++n));
            f.memberType = QStringLiteral("无卡会员");
            f.kind = c.kind;
            f.cash = QString::fromLatin1(c.cash);
            f.amount = QString::fromLatin1(c.amount);
            CardIssue::TypeRule rule;
            const auto refusal = CardIssue(server()).check(f, rule);
            ASSERT_EQ(refusal.has_value(), c.refused);
            if (!c.refused) continue;
            EXPECT_EQ(refusal->text, why + (otherTypes ? QStringLiteral("请选择其它会员类型")
                                                        : QStringLiteral("请先在会员类型设置中添加会员类型")));
            EXPECT_EQ(refusal->focus, CardIssue::Focus::MemberType);
        }
    }
}

TEST_F(CardIssueTest, StoredValueCardWritesEveryRow)
{
    // The blanks around number and name must be trimmed: the row is looked up as C100. Amount and
    // cash differ, 1200.50 and 1000, so that a mix-up of the two columns would show.
    CardIssueForm f = storedValueForm(QStringLiteral(" C100 "), QStringLiteral("1200.50"));
    f.cash = QStringLiteral("1000");
    f.name = QStringLiteral(" 韩梅梅 ");
    f.birthDate = QStringLiteral("1990-09-10");
    f.staffName = QStringLiteral("小赵");
    f.staffCommission = QStringLiteral("12.5");
    f.memberType = QStringLiteral("密码卡");
    CardIssue ci(server());
    CardIssue::TypeRule rule;
    ASSERT_FALSE(ci.check(f, rule).has_value());
    EXPECT_TRUE(rule.needsPassword);
    EXPECT_DOUBLE_EQ(rule.discount, 9);
    const auto out = ci.issue(f, rule, QStringLiteral("7654321"));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.voucherNumber, QStringLiteral("CZ2612140010001"));

    db::Query q(server(), QStringLiteral("select * from fkb where khkh = 'C100'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("khmc"), QStringLiteral("韩梅梅"));
    EXPECT_EQ(q.money("ye"), *Money::parse(QStringLiteral("1200.5")));
    EXPECT_EQ(q.money("cvalue"), Money::fromInt(1000));
    EXPECT_EQ(q.text("kbz"), QStringLiteral("是"));
    EXPECT_EQ(q.text("sfcsk"), QStringLiteral("否"));
    EXPECT_DOUBLE_EQ(q.real("kzk"), 9);
    EXPECT_DOUBLE_EQ(q.real("kdhzjf"), 0);
    EXPECT_EQ(q.text("fd"), QStringLiteral("总店"));
    EXPECT_EQ(q.text("jsr"), QStringLiteral("王芳"));
    EXPECT_EQ(q.date("dbkrq"), QDate(2026, 12, 14));
    EXPECT_EQ(q.dateTime("bkrq"), QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    // The birthday is put in the machine's current year, while the two issue dates above come from
    // the fixture's day; the expected year therefore cannot be fixed at 2026.
    EXPECT_EQ(q.date("srcx"), QDate(QDate::currentDate().year(), 9, 10));
    EXPECT_TRUE(q.isNull("yxrq"));
    EXPECT_EQ(q.money("ygtcje"), *Money::parse(QStringLiteral("12.5")));
    // The column holds a hash, so the password is verified against it and not compared as text.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("7654321"), q.text("mm")));

    EXPECT_EQ(text(QStringLiteral("select gsflag from gsb where khkh = :k"), QStringLiteral("C100")), QStringLiteral("N"));
    EXPECT_EQ(money(QStringLiteral("select cvalue from bkpzh where khkh = :k"), QStringLiteral("C100")), Money::fromInt(1000));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fyjfb where khkh = :k and kdhjf = 0"), QStringLiteral("C100")), 1);
    EXPECT_EQ(text(QStringLiteral("select xmmc from ygtcb where xmmcbz = :k"), QStringLiteral("C100")),
              QStringLiteral("办理新卡提成卡号为C100"));

    db::Query v(server(), QStringLiteral("select * from czpzb where khkh = 'C100'"));
    v.exec();
    ASSERT_TRUE(v.next());
    EXPECT_EQ(v.text("fkbz"), QStringLiteral("是"));
    // For a stored-value card yye, xye and czje all equal the amount 1200.5, and xsje the cash. A
    // count card, in the next test, has yye 0.
    EXPECT_EQ(v.money("yye"), *Money::parse(QStringLiteral("1200.5")));
    EXPECT_EQ(v.money("xye"), *Money::parse(QStringLiteral("1200.5")));
    EXPECT_EQ(v.money("czje"), *Money::parse(QStringLiteral("1200.5")));
    EXPECT_EQ(v.money("xsje"), Money::fromInt(1000));
    EXPECT_EQ(v.date("dczrq"), QDate(2026, 12, 14));
}

TEST_F(CardIssueTest, CountCardTakesTheChosenBranchAndNoCommission)
{
    CardIssueForm f = storedValueForm(QStringLiteral("D1"), QStringLiteral("10"));
    f.kind = CardKind::Count;
    f.cash = QStringLiteral("300");
    f.staffName = QStringLiteral("小赵");
    f.expiry = QStringLiteral("2027-12-31");
    issue(f, CardIssue::defaultCardPassword());
    EXPECT_EQ(text(QStringLiteral("select fd from fkb where khkh = :k"), QStringLiteral("D1")), QStringLiteral("总店"));
    EXPECT_EQ(text(QStringLiteral("select fd from czpzb where khkh = :k"), QStringLiteral("D1")), QStringLiteral("总店"));
    EXPECT_EQ(text(QStringLiteral("select sfcsk from fkb where khkh = :k"), QStringLiteral("D1")), QStringLiteral("是"));
    // The 10 are visits, not money, so yye stays zero and czje holds the 10.
    EXPECT_EQ(money(QStringLiteral("select yye from czpzb where khkh = :k"), QStringLiteral("D1")), Money());
    EXPECT_EQ(money(QStringLiteral("select czje from czpzb where khkh = :k"), QStringLiteral("D1")), Money::fromInt(10));
    // A staff member is named on the form, yet no commission row is written for this count card.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ygtcb")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k and yxrq is not null"), QStringLiteral("D1")), 1);
}

TEST_F(CardIssueTest, FailureInTheMiddleLeavesNothingWritten)
{
    // The last insert of the issue fails: every earlier row must go with it.
    db::Query(server(), QStringLiteral("drop table fyjfb")).exec();
    // Both kinds use the number E1: the second check passes only if the first failed issue left no
    // card behind, or it would be refused as a duplicate.
    for (CardKind kind : {CardKind::StoredValue, CardKind::Count}) {
        CardIssueForm f = storedValueForm(QStringLiteral("E1"));
        f.kind = kind;
        CardIssue ci(server());
        CardIssue::TypeRule rule;
        ASSERT_FALSE(ci.check(f, rule).has_value());
        const auto out = ci.issue(f, rule, QStringLiteral("123"));
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, CardIssue::failureMessage(kind));
        for (const char *t : {"fkb", "gsb", "bkpzh", "czpzb"})
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where khkh = :k").arg(QLatin1String(t)),
                            QStringLiteral("E1")),
                      0)
                << t;
    }
    // The connection is usable again afterwards.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb")), 1);
}

TEST_F(CardIssueTest, BirthdayFallsInEveryYear)
{
    struct Case { const char *born; int year; QDate expected; };
    // 29 February becomes the 28th in 2027 and stays the 29th in the leap year 2028. Month and day
    // may have one digit, as in 1990-9-1.
    for (const Case &c : {Case{"1992-02-29", 2027, QDate(2027, 2, 28)}, Case{"1992-02-29", 2028, QDate(2028, 2, 29)},
                          Case{"1990-09-10", 2026, QDate(2026, 9, 10)}, Case{"1990-9-1", 2026, QDate(2026, 9, 1)}}) {
        EXPECT_EQ(CardIssue::birthdayInYear(QString::fromLatin1(c.born), c.year), c.expected) << c.born << " " << c.year;
    }
    CardIssueForm f = storedValueForm(QStringLiteral("F29"));
    f.birthDate = QStringLiteral("1992-02-29");
    issue(f);
    // The year issue uses is that of the run, so the test asks just for some date, which must
    // exist in leap years and others alike.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k and srcx is not null"), QStringLiteral("F29")), 1);
}

TEST_F(CardIssueTest, PasswordLongerThanSevenIsRefused)
{
    // Both arguments are the same, so the length alone decides: seven characters pass and eight
    // are refused.
    EXPECT_FALSE(CardIssue::checkPassword(QStringLiteral("1234567"), QStringLiteral("1234567")).has_value());
    const auto r = CardIssue::checkPassword(QStringLiteral("12345678"), QStringLiteral("12345678"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->title, QStringLiteral("IC工资卡系统"));
    settings->DefaultCardPassword.clear();
    // With no card password set, the discount password serves as the default.
    EXPECT_EQ(CardIssue::defaultCardPassword(), settings->DefaultDiscountPassword);
}

}
