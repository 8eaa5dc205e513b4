/*
 * Carries one password-protected card through the loss, reissue and return screens by filling
 * their boxes and clicking their buttons. Scripted prompt answers and a dialog runner take the
 * user's place, and direct queries confirm what was stored. The steps build on each other: P001 is
 * reported lost, replaced by P002 with a new password, and P002 is then returned for the 80 first
 * paid in.
 */
#include "MembersFixture.h"

#include "core/PasswordHash.h"
#include "core/ui/PasswordDialogs.h"
#include "members/ui/CardLossScreen.h"
#include "members/ui/CardReissueScreen.h"
#include "members/ui/CardReturnScreen.h"
#include "support/ScriptedPrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class CardLifecycleScreensTest : public MembersTest {
protected:
    // The type goes in before the issue because the form refers to it by name; its true flag makes
    // the card ask for a password.
    void SetUp() override
    {
        MembersTest::SetUp();
        addType(QStringLiteral("密码卡"), true);
        CardIssueForm f = storedValueForm(QStringLiteral("P001"), QStringLiteral("80"));
        f.memberType = QStringLiteral("密码卡");
        issue(f, QStringLiteral("2468"));
    }
    void TearDown() override
    {
        // Cleared here because TearDown also runs after a failed assertion, so a runner cannot
        // leak into the next test.
        setDialogRunner(nullptr);
        MembersTest::TearDown();
    }
};

TEST_F(CardLifecycleScreensTest, LossThenReissueThroughTheScreens)
{
    PromptScope prompt;
    {
        CardLossScreen loss(false);
        loss.cardBox()->setText(QStringLiteral("P001"));
        loss.passwordBox()->setText(QStringLiteral("2468"));
        // Declining the confirmation must leave the flag at N; the second click, answered with
        // true, reports the loss.
        prompt->answers.push_back(false);
        loss.okButton()->click();
        EXPECT_EQ(prompt->shown.last().text, QStringLiteral("你是否真的要挂失此卡?"));
        EXPECT_EQ(text(QStringLiteral("select gsflag from gsb where khkh = :k"), QStringLiteral("P001")), QStringLiteral("N"));
        prompt->answers.push_back(true);
        loss.okButton()->click();
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("你已成功的挂失了此卡！"));
        EXPECT_TRUE(loss.cardBox()->text().isEmpty());
        EXPECT_EQ(loss.nameBox()->text(), QString());
    }
    CardReissueScreen r;
    r.oldBox()->setText(QStringLiteral("P001"));
    r.passwordBox()->setText(QStringLiteral("0000"));
    r.preview();
    EXPECT_TRUE(r.oldBox()->text().isEmpty()); // a wrong password empties the card box
    // The failed preview emptied the old number, so this click stops at that missing entry.
    r.okButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请输入原卡号！"));

    r.oldBox()->setText(QStringLiteral("P001"));
    r.passwordBox()->setText(QStringLiteral("2468"));
    r.newBox()->setText(QStringLiteral("P002"));
    // Stands in for the user at the modal dialog; a dialog of another kind is rejected, so the
    // reissue could not finish through it.
    setDialogRunner([](QDialog &d) {
        auto *pw = qobject_cast<NewPasswordDialog *>(&d);
        if (!pw) return int(QDialog::Rejected);
        EXPECT_EQ(pw->newLabel()->text(), QStringLiteral("输入新卡初始密码"));
        pw->newBox()->setText(QStringLiteral("777"));
        pw->confirmBox()->setText(QStringLiteral("777"));
        pw->okButton()->click();
        return d.result();
    });
    prompt->answers.push_back(true);
    r.okButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("挂失补办卡完毕!"));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("777"),
                                     text(QStringLiteral("select mm from fkb where khkh = :k"), QStringLiteral("P002"))));

    // Opening P002 with 777 and getting 80 back shows that both the new password and the old
    // balance reached the new card.
    CardReturnScreen ret;
    ret.cardBox()->setText(QStringLiteral("P002"));
    ret.passwordBox()->setText(QStringLiteral("777"));
    ret.okButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("退卡完成!应退金额为：80"));
}

}
