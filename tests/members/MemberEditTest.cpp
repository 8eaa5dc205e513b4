#include "MembersFixture.h"

#include "core/PasswordHash.h"
#include "core/ui/PasswordDialogs.h"
#include "members/CardLoss.h"
#include "members/CardReturn.h"
#include "members/MemberEdit.h"
#include "members/MemberTypes.h"
#include "members/ui/CardIssueScreen.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class MemberEditTest : public MembersTest {
protected:
    void SetUp() override
    {
        MembersTest::SetUp();
        addType(QStringLiteral("金卡"), false, 9);
        addType(QStringLiteral("密码卡"), true, 8);
        issue(storedValueForm(QStringLiteral("A001"), QStringLiteral("300")));
    }
    void TearDown() override
    {
        setDialogRunner(nullptr);
        MembersTest::TearDown();
    }
    // The card the query would load.
    qint64 key(const QString &card) { return count(QStringLiteral("select iid from fkb where khkh = :k"), card); }
    QString mm(const QString &card = QStringLiteral("A001"))
    {
        return text(QStringLiteral("select mm from fkb where khkh = :k"), card);
    }
    // The edit's change-password dialog is answered with `old` and the new
    // password `changed`, after `meanwhile` ran while it was open.
    void answerPasswordDialog(const QString &old, const QString &changed, std::function<void()> meanwhile = {})
    {
        setDialogRunner([=](QDialog &d) {
            auto *pw = qobject_cast<ChangePasswordDialog *>(&d);
            if (!pw) return int(QDialog::Rejected);
            if (meanwhile) meanwhile();
            pw->oldBox()->setText(old);
            pw->newBox()->setText(changed);
            pw->confirmBox()->setText(changed);
            pw->okButton()->click();
            return d.result();
        });
    }
};

TEST_F(MemberEditTest, EditKeepsBalanceAndFollowsTheChosenTypesPasswordRule)
{
    MemberEdit edit(server());
    CardIssueForm f = storedValueForm(QStringLiteral("A001"), QStringLiteral("999"));
    f.name = QStringLiteral("李雷雷");
    f.memberType = QStringLiteral("密码卡");
    f.issueDate = QStringLiteral("2026-12-01 08:00:00");
    CardIssue::TypeRule rule;
    ASSERT_FALSE(edit.check(f, rule));
    EXPECT_TRUE(rule.needsPassword);
    // Moving to a type with the rule: the old password is the default one.
    EXPECT_TRUE(edit.asksOldPassword(QStringLiteral("A001"), rule));
    QString why;
    EXPECT_FALSE(edit.save(key(f.cardNumber), f, rule, QStringLiteral("0000"), QStringLiteral("5555"), &why));
    EXPECT_EQ(why, MemberEdit::wrongOldPasswordMessage());
    ASSERT_TRUE(edit.save(key(f.cardNumber), f, rule, CardIssue::defaultCardPassword(), QStringLiteral("5555")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("5555"), mm()));
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("A001")), Money::fromInt(300));
    EXPECT_EQ(money(QStringLiteral("select ye from bkpzh where khkh = :k"), QStringLiteral("A001")), Money::fromInt(999));
    EXPECT_EQ(text(QStringLiteral("select kzk from fkb where khkh = :k"), QStringLiteral("A001")).toDouble(), 8);
    EXPECT_EQ(text(QStringLiteral("select sfzh from gsb where khkh = :k"), QStringLiteral("A001")), QStringLiteral("李雷雷"));
    EXPECT_EQ(text(QStringLiteral("select khmc from czpzb where khkh = :k"), QStringLiteral("A001")), QStringLiteral("李雷雷"));
    db::Query q(server(), QStringLiteral("select bkrq from fkb where khkh = 'A001'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.dateTime(QStringLiteral("bkrq")), QDateTime(QDate(2026, 12, 1), QTime(8, 0)));

    // Back to a type without the rule: the stored password becomes the default.
    f.memberType = QStringLiteral("金卡");
    ASSERT_FALSE(edit.check(f, rule));
    ASSERT_TRUE(edit.save(key(f.cardNumber), f, rule, QStringLiteral("5555"), CardIssue::defaultCardPassword()));
    EXPECT_TRUE(PasswordHash::verify(CardIssue::defaultCardPassword(), mm()));

    CardLoss(server()).setLost(CardHistory::ofNumber(server(), QStringLiteral("A001")), true);
    const auto lost = edit.check(f, rule);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->text, QStringLiteral("此卡已挂失！"));
}

// The issue record's amounts are money taken at the counter: to the fen,
// refused past it by check and by the save alike, naming the box.
TEST_F(MemberEditTest, AmountsPastTheFenAreRefusedNamingTheBox)
{
    MemberEdit edit(server());
    const struct {
        const char *cash, *amount, *refusal;
    } cases[] = {
        {"100", "100.005", "可消费金额最多两位小数！"},
        {"0.001", "100", "收现金额最多两位小数！"},
        {"-1", "100", "收现金额不对，请输入不小于零的数字！"},
        {"100.10", "100.500", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        CardIssueForm f = storedValueForm(QStringLiteral("A001"), QString::fromLatin1(c.amount));
        f.cash = QString::fromLatin1(c.cash);
        CardIssue::TypeRule rule;
        const auto refusal = edit.check(f, rule);
        EXPECT_EQ(refusal ? refusal->text : QString(), c.refusal ? QString::fromUtf8(c.refusal) : QString());
        rule.needsPassword = false;
        EXPECT_EQ(edit.save(key(f.cardNumber), f, rule, CardIssue::defaultCardPassword(), CardIssue::defaultCardPassword()),
                  !c.refusal);
    }
    EXPECT_EQ(money(QStringLiteral("select ye from bkpzh where khkh = :k"), QStringLiteral("A001")), *Money::parse("100.5"));
    EXPECT_EQ(money(QStringLiteral("select cvalue from bkpzh where khkh = :k"), QStringLiteral("A001")),
              *Money::parse("100.1"));
}

TEST_F(MemberEditTest, QuerySaveAndReprintThroughTheScreen)
{
    PromptScope prompt;
    CardIssueScreen s;
    s.queryButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("查询客户卡号信息时，卡号不能为空!"));
    s.cardBox()->setText(QStringLiteral("A001"));
    s.queryButton()->click();
    EXPECT_EQ(s.nameBox()->text(), QStringLiteral("李雷"));
    EXPECT_EQ(s.typeList()->currentText(), QStringLiteral("金卡"));
    EXPECT_EQ(s.amountBox()->text(), QStringLiteral("300"));
    EXPECT_TRUE(s.storedValueKind()->isChecked());

    s.typeList()->setCurrentText(QStringLiteral("密码卡"));
    answerPasswordDialog(QStringLiteral("9"), QStringLiteral("77"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("旧密码输入错误!"));
    EXPECT_EQ(text(QStringLiteral("select klx from fkb where khkh = :k"), QStringLiteral("A001")), QStringLiteral("金卡"));

    s.typeList()->setCurrentText(QStringLiteral("金卡"));
    s.nameBox()->setText(QStringLiteral("韩梅"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功"));
    EXPECT_EQ(text(QStringLiteral("select khmc from fkb where khkh = :k"), QStringLiteral("A001")), QStringLiteral("韩梅"));
    EXPECT_TRUE(s.cardBox()->text().isEmpty());

    prompt->inputs.push_back(QStringLiteral("NONE"));
    prompt->inputs.push_back(QStringLiteral("A001"));
    prompt->previewPdf = folder->file(QStringLiteral("reprint.pdf"));
    const auto before = prompt->shown.size();
    s.reprintVoucher();
    EXPECT_EQ(prompt->shown.size(), before + 1); // the input box only
    s.reprintVoucher();
    const QString printed = PdfText::text(prompt->previewPdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("A001")));
    EXPECT_TRUE(printed.contains(QStringLiteral("300.00")));
}


// The walk-in type is charged as no card: the edit refuses it for a card that
// holds money or visits as stored when it writes, whatever the screen showed.
TEST_F(MemberEditTest, WalkInTypeIsRefusedForACardHoldingMoneyOrVisits)
{
    const QString refusal = CardIssue::walkInRefusal(server(), MemberTypes::WalkInMemberType, true).value();
    struct Case {
        const char *name;
        CardKind kind;
        const char *balance;
        const char *storedMeanwhile; // set by another workstation after the look-up
        bool refused;
    };
    const Case cases[] = {
        {"stored-value card with money", CardKind::StoredValue, "500", nullptr, true},
        {"count card with visits", CardKind::Count, "5", nullptr, true},
        {"count card with none", CardKind::Count, "0", nullptr, false},
        {"none shown, visits stored since", CardKind::Count, "0", "3", true},
    };
    PromptScope prompt;
    CardIssueScreen s;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString card = QStringLiteral("W%1").arg(++n);
        CardIssueForm f = storedValueForm(card, QString::fromLatin1(c.balance));
        f.kind = c.kind;
        issue(f);
        s.cardBox()->setText(card);
        s.queryButton()->click();
        const Money stored = *Money::parse(QString::fromLatin1(c.storedMeanwhile ? c.storedMeanwhile : c.balance));
        if (c.storedMeanwhile) {
            onOtherWorkstation([&](db::Database &other) {
                db::Query(other, QStringLiteral("update fkb set ye = :ye where khkh = :k"))
                    .bind(QStringLiteral("ye"), stored)
                    .bind(QStringLiteral("k"), card)
                    .exec();
            });
        }
        s.typeList()->setCurrentText(MemberTypes::WalkInMemberType);
        s.saveButton()->click();
        EXPECT_EQ(prompt->lastMessage(), c.refused ? refusal : QStringLiteral("修改成功"));
        EXPECT_EQ(text(QStringLiteral("select klx from fkb where khkh = :k"), card),
                  c.refused ? QStringLiteral("金卡") : MemberTypes::WalkInMemberType);
        EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), card), stored);
    }
}


// The walk-in card stays the walk-in card: as a member's card it could be
// topped up, and every customer without a card would spend that money.
TEST_F(MemberEditTest, TheWalkInCardKeepsItsType)
{
    PromptScope prompt;
    CardIssueScreen s;
    s.cardBox()->setText(MemberTypes::WalkInCard);
    s.queryButton()->click();
    s.typeList()->setCurrentText(QStringLiteral("金卡"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), MemberEdit::walkInCardMessage());
    EXPECT_EQ(text(QStringLiteral("select klx from fkb where khkh = :k"), MemberTypes::WalkInCard),
              MemberTypes::WalkInMemberType);
}


// 修改保存 writes only the card that 单个会员查询 loaded into the screen: boxes
// typed onto a fresh screen would give another holder's card this holder,
// type and password.
TEST_F(MemberEditTest, AnEditWritesOnlyTheCardTheQueryLoaded)
{
    addType(QStringLiteral("银卡"), false, 7);
    CardIssueForm other = storedValueForm(QStringLiteral("8004"), QStringLiteral("520"));
    other.memberType = QStringLiteral("密码卡");
    other.name = QStringLiteral("张三");
    issue(other, QStringLiteral("2468"));
    const auto stored = [this] {
        return text(QStringLiteral("select khmc from fkb where khkh = :k"), QStringLiteral("8004")) + u'/'
            + text(QStringLiteral("select klx from fkb where khkh = :k"), QStringLiteral("8004")) + u'/'
            + text(QStringLiteral("select bkrq from fkb where khkh = :k"), QStringLiteral("8004")) + u'/'
            + text(QStringLiteral("select khmc from bkpzh where khkh = :k"), QStringLiteral("8004"));
    };
    const QString before = stored();

    PromptScope prompt;
    CardIssueScreen s;
    s.typeList()->setCurrentText(QStringLiteral("银卡"));
    s.cardBox()->setText(QStringLiteral("8004"));
    s.nameBox()->setText(QStringLiteral("王五"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请先点“单个会员查询”查出此卡，再修改保存！"));
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("2468"),
                                     text(QStringLiteral("select mm from fkb where khkh = :k"), QStringLiteral("8004"))));

    // Loaded by the query, the same card is written.
    s.queryButton()->click();
    s.nameBox()->setText(QStringLiteral("王五"));
    answerPasswordDialog(QStringLiteral("2468"), QStringLiteral("1357"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功"));
    EXPECT_EQ(text(QStringLiteral("select khmc from fkb where khkh = :k"), QStringLiteral("8004")), QStringLiteral("王五"));
}

// Moving a card off a type with a password gives the password up only with
// it: the old password is asked when the stored type or the chosen one asks
// one, and checked against the card as stored inside the save.
TEST_F(MemberEditTest, MovingACardOffAPasswordTypeAsksItsOldPassword)
{
    CardIssueForm pw = storedValueForm(QStringLiteral("P001"), QStringLiteral("80"));
    pw.memberType = QStringLiteral("密码卡");
    issue(pw, QStringLiteral("2468"));
    const auto typeOf = [this] { return text(QStringLiteral("select klx from fkb where khkh = :k"), QStringLiteral("P001")); };

    PromptScope prompt;
    CardIssueScreen s;
    s.cardBox()->setText(QStringLiteral("P001"));
    s.queryButton()->click();
    s.typeList()->setCurrentText(QStringLiteral("金卡"));
    prompt->inputs.push_back(QStringLiteral("1111"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->shown.at(prompt->shown.size() - 2).kind, QStringLiteral("input"));
    EXPECT_EQ(prompt->lastMessage(), MemberEdit::wrongOldPasswordMessage());
    EXPECT_EQ(typeOf(), QStringLiteral("密码卡"));

    prompt->inputs.push_back(std::nullopt); // cancelled: nothing written, nothing said
    const auto shown = prompt->shown.size();
    s.saveButton()->click();
    EXPECT_EQ(prompt->shown.size(), shown + 1);
    EXPECT_EQ(typeOf(), QStringLiteral("密码卡"));

    prompt->inputs.push_back(QStringLiteral("2468"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功"));
    EXPECT_EQ(typeOf(), QStringLiteral("金卡"));
    EXPECT_TRUE(PasswordHash::verify(CardIssue::defaultCardPassword(), mm(QStringLiteral("P001"))));

    // The save itself refuses an edit that asked no old password of a card whose type asks one.
    pw.cardNumber = QStringLiteral("P002");
    issue(pw, QStringLiteral("2468"));
    MemberEdit edit(server());
    CardIssueForm f = pw;
    f.memberType = QStringLiteral("金卡");
    CardIssue::TypeRule rule;
    ASSERT_FALSE(edit.check(f, rule));
    EXPECT_TRUE(edit.asksOldPassword(QStringLiteral("P002"), rule));
    EXPECT_FALSE(edit.save(key(f.cardNumber), f, rule, std::nullopt, CardIssue::defaultCardPassword()));
    EXPECT_EQ(text(QStringLiteral("select klx from fkb where khkh = :k"), QStringLiteral("P002")), QStringLiteral("密码卡"));
}

// A loss reported by another workstation while the edit's password dialog is
// open is found inside the save: the edit is refused, and the loss stays.
TEST_F(MemberEditTest, ALossReportedDuringTheEditIsRefusedAndKept)
{
    PromptScope prompt;
    CardIssueScreen s;
    s.cardBox()->setText(QStringLiteral("A001"));
    s.queryButton()->click();
    s.typeList()->setCurrentText(QStringLiteral("密码卡"));
    s.nameBox()->setText(QStringLiteral("韩梅"));
    answerPasswordDialog(CardIssue::defaultCardPassword(), QStringLiteral("77"), [this] {
        onOtherWorkstation([](db::Database &other) { CardLoss(other).setLost(CardHistory::ofNumber(other, QStringLiteral("A001")), true); });
    });
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), MemberEdit::lostMessage());
    EXPECT_EQ(text(QStringLiteral("select gsflag from gsb where khkh = :k"), QStringLiteral("A001")), QStringLiteral("Y"));
    EXPECT_EQ(text(QStringLiteral("select klx from fkb where khkh = :k"), QStringLiteral("A001")), QStringLiteral("金卡"));
    EXPECT_EQ(text(QStringLiteral("select khmc from fkb where khkh = :k"), QStringLiteral("A001")), QStringLiteral("李雷"));
}


// The save writes the card the query loaded, not whatever holds its number
// when the save runs: a card returned and its number issued to another holder
// meanwhile keeps the new holder's data, and the edit asks for the query again.
TEST_F(MemberEditTest, AnEditOfACardReturnedAndIssuedAgainAsksForTheQueryAgain)
{
    const auto stored = [this] {
        return text(QStringLiteral("select khmc || '/' || tell || '/' || coalesce(csrq, '') || '/' || klx from fkb where khkh = :k"),
                    QStringLiteral("A001"));
    };
    PromptScope prompt;
    CardIssueScreen s;
    s.cardBox()->setText(QStringLiteral("A001"));
    s.queryButton()->click();
    ASSERT_EQ(s.nameBox()->text(), QStringLiteral("李雷"));
    onOtherWorkstation([this](db::Database &other) {
        ASSERT_TRUE(CardReturn(other).takeBack(QStringLiteral("A001"), QString()).ok);
        CardIssueForm f = storedValueForm(QStringLiteral("A001"), QStringLiteral("50"));
        f.name = QStringLiteral("新人");
        f.phone = QStringLiteral("13900000002");
        CardIssue ci(other);
        CardIssue::TypeRule rule;
        ASSERT_FALSE(ci.check(f, rule).has_value());
        ASSERT_TRUE(ci.issue(f, rule, QStringLiteral("123")).ok);
    });
    const QString before = stored();
    const QString mmBefore = mm();
    s.nameBox()->setText(QStringLiteral("李雷雷"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), MemberEdit::changedMessage());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(mm(), mmBefore);
    EXPECT_EQ(text(QStringLiteral("select khmc from bkpzh where khkh = :k"), QStringLiteral("A001")), QStringLiteral("新人"));

    // Queried again, the new holder's card is the one written.
    s.queryButton()->click();
    EXPECT_EQ(s.nameBox()->text(), QStringLiteral("新人"));
    s.nameBox()->setText(QStringLiteral("新人甲"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功"));
    EXPECT_EQ(text(QStringLiteral("select khmc from fkb where khkh = :k"), QStringLiteral("A001")), QStringLiteral("新人甲"));
}

}
