/*
 * Drives both password dialogs with key events sent straight to a widget or with text set in the
 * boxes, then reads the outcome from the prompts and beeps PromptScope records, the dialog's
 * result, and the globals EnteredPassword and ConfirmedPassword. Those globals outlive a dialog,
 * so the tests that check them first plant known values through Results; otherwise a refusal could
 * not be told from a hand-over. The dialogs are opened with show(), which returns at once, so a
 * test can act step by step and still query the dialog after it closes.
 */
#include "core/ui/PasswordDialogs.h"

#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The text matters as much as the key code: QLineEdit inserts the event's text, so a press without
// it types nothing.
void press(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
}

void typeKeys(QWidget *w, const QString &text)
{
    // Letters of either case map to Qt's upper-case key codes, 'a' to Key_A; digits and ASCII
    // punctuation already equal theirs, '3' being Key_3. Only A to Z work as letters here.
    for (QChar c : text) press(w, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode(), QString(c));
}

void pressEnter(QWidget *w) { press(w, Qt::Key_Return, QStringLiteral("\r")); }

// Construct it before the dialog acts. It only sets the globals and does not restore them
// afterwards.
struct Results {
    Results() { EnteredPassword = QStringLiteral("left"); ConfirmedPassword = QStringLiteral("as is"); }
};

} // namespace

TEST(NewPasswordDialog, ChecksInOrderAndHandsOverBothPasswords)
{
    PromptScope prompt;
    Results r;
    NewPasswordDialog dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("密码录入框"));
    EXPECT_EQ(dlg.statusLine()->text(), QStringLiteral("密码长度不能大于7位"));

    struct Step { const char *newPw; const char *confirm; const char *message; const char *title; QLineEdit *focus; };
    // The first two rows also differ between the boxes, so they prove that a missing entry is
    // reported before a mismatch.
    const Step steps[] = {
        {"", "1", "请输入新确认密码！", "系统", dlg.newBox()},
        {"12", "", "请重输确认密码！", "卡系统", dlg.confirmBox()},
        {"12", "13", "新密码与确认密码不相符,请重输！", "卡系统", dlg.confirmBox()},
    };
    for (const Step &s : steps) {
        dlg.newBox()->setText(QString::fromUtf8(s.newPw));
        dlg.confirmBox()->setText(QString::fromUtf8(s.confirm));
        dlg.okButton()->click();
        ASSERT_FALSE(prompt->shown.isEmpty());
        EXPECT_EQ(prompt->shown.last().text, QString::fromUtf8(s.message));
        EXPECT_EQ(prompt->shown.last().title, QString::fromUtf8(s.title));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.focusWidget(), s.focus) << s.message;
    }
    EXPECT_EQ(EnteredPassword, QStringLiteral("left"));

    // Enter in the confirmation box runs the same checks under other titles.
    dlg.newBox()->clear();
    // The confirmation box still holds "13" from the last step, so it is the empty new box that is
    // refused.
    pressEnter(dlg.confirmBox());
    EXPECT_EQ(prompt->shown.last().title, QStringLiteral("IC卡系统"));
    dlg.newBox()->setText(QStringLiteral("1234567"));
    dlg.confirmBox()->setText(QStringLiteral("1234567"));
    pressEnter(dlg.confirmBox());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(EnteredPassword, QStringLiteral("1234567"));
    EXPECT_EQ(ConfirmedPassword, QStringLiteral("1234567"));
}

TEST(NewPasswordDialog, NewBoxTakesDigitsUpToTheLengthCallersAccept)
{
    PromptScope prompt;
    NewPasswordDialog dlg;
    dlg.show();
    typeKeys(dlg.newBox(), QStringLiteral("12a3.-45678"));
    // The 'a' is dropped with the one beep; "123.-45" then fills the seven places, and 6, 7 and 8
    // are lost to the length limit without a beep.
    EXPECT_EQ(dlg.newBox()->text(), QStringLiteral("123.-45")); // seven characters at most
    EXPECT_EQ(prompt->beeps, 1);
    EXPECT_EQ(dlg.newBox()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.newBox()->maxLength(), MaxPasswordLength);

    // Enter moves on (and beeps, the filter drops it); the confirmation box takes anything.
    dlg.newBox()->setFocus();
    pressEnter(dlg.newBox());
    EXPECT_EQ(dlg.focusWidget(), dlg.confirmBox());
    EXPECT_EQ(prompt->beeps, 2);
    typeKeys(dlg.confirmBox(), QStringLiteral("ab"));
    EXPECT_EQ(dlg.confirmBox()->text(), QStringLiteral("ab"));
}

TEST(NewPasswordDialog, EscapeLeavesTheResultsAsTheCallerLeftThem)
{
    PromptScope prompt;
    Results r;
    NewPasswordDialog dlg;
    dlg.show();
    // The two entries match, so OK would have accepted them; unchanged globals therefore show that
    // leaving hands nothing over.
    dlg.newBox()->setText(QStringLiteral("12"));
    dlg.confirmBox()->setText(QStringLiteral("12"));
    ASSERT_EQ(dlg.actions().size(), 1);
    EXPECT_EQ(dlg.actions().first()->text(), QStringLiteral("退出"));
    dlg.actions().first()->trigger();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(EnteredPassword, QStringLiteral("left"));
    EXPECT_EQ(ConfirmedPassword, QStringLiteral("as is"));
}

TEST(ChangePasswordDialog, ChecksAndKeys)
{
    PromptScope prompt;
    Results r;
    ChangePasswordDialog dlg;
    dlg.show();
    EXPECT_EQ(dlg.oldBox()->maxLength(), MaxPasswordLength);

    struct Step { const char *oldPw, *newPw, *confirm, *message, *title; };
    const Step steps[] = {
        {"", "1", "1", "请重输新密码！", "系统"},
        {"9", "", "1", "请输入新确认密码！", "系统"},
        {"9", "1", "", "请重输确认密码！", "IC工资卡系统"},
        {"9", "1", "2", "新密码与确认密码不相符,请重输！", "IC工资卡系统"},
    };
    for (const Step &s : steps) {
        dlg.oldBox()->setText(QString::fromUtf8(s.oldPw));
        dlg.newBox()->setText(QString::fromUtf8(s.newPw));
        dlg.confirmBox()->setText(QString::fromUtf8(s.confirm));
        dlg.okButton()->click();
        EXPECT_EQ(prompt->lastMessage(), QString::fromUtf8(s.message));
        EXPECT_EQ(prompt->shown.last().title, QString::fromUtf8(s.title));
    }
    EXPECT_EQ(EnteredPassword, QStringLiteral("left"));

    // Letters (and the point) never reach the old and new boxes; each refusal says why.
    dlg.oldBox()->clear();
    // Counted from here because the four refusals above are already recorded; 'a' and '.' add one
    // message each.
    const int before = int(prompt->shown.size());
    typeKeys(dlg.oldBox(), QStringLiteral("1a2."));
    EXPECT_EQ(dlg.oldBox()->text(), QStringLiteral("12"));
    EXPECT_EQ(prompt->shown.size(), before + 2);
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("密码为数字，且最大长度为7位"));

    dlg.newBox()->setText(QStringLiteral("55"));
    dlg.confirmBox()->setText(QStringLiteral("55"));
    pressEnter(dlg.confirmBox());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Here EnteredPassword carries the old password, "12" as typed above, and ConfirmedPassword
    // the new one; NewPasswordDialog puts the new password in both.
    EXPECT_EQ(EnteredPassword, QStringLiteral("12"));
    EXPECT_EQ(ConfirmedPassword, QStringLiteral("55"));
}
