/*
 * Plays the user's part in three small dialogs and checks what each hands back. A dialog is either
 * shown directly and its buttons pressed, or, when it opens inside a call, driven by a RunnerScope
 * callback that must be installed before that call. The password travels through the global
 * DiscountPasswordEntry, so tests check that as well as return values.
 */
#include "core/ui/SmallDialogs.h"

#include "core/Dates.h"
#include "core/ui/DatePickerDialog.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include "support/DialogKeys.h"

TEST(DiscountPasswordDialog, RefusesEmptyAndHandsOverWhatWasTyped)
{
    PromptScope prompt;
    // A leftover from an earlier use has to be gone as soon as the dialog shows, before anything
    // is typed.
    DiscountPasswordEntry = QStringLiteral("stale");
    DiscountPasswordDialog dlg;
    dlg.show();
    EXPECT_TRUE(DiscountPasswordEntry.isEmpty());
    EXPECT_EQ(dlg.box()->echoMode(), QLineEdit::Password);

    dlg.okButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("密码不能为空！"));
    EXPECT_EQ(dlg.focusWidget(), dlg.box());
    EXPECT_TRUE(dlg.isVisible());

    // Enter in the box only moves to "确定"; Enter there accepts.
    dlg.box()->setText(QStringLiteral("123"));
    enter(dlg.box());
    EXPECT_EQ(dlg.focusWidget(), dlg.okButton());
    EXPECT_TRUE(dlg.isVisible());
    enter(dlg.okButton());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(DiscountPasswordEntry, QStringLiteral("123"));
}

TEST(DiscountPasswordDialog, BackAfterTypingLeavesNothing)
{
    PromptScope prompt;
    // The cast inside is unchecked, so this callback must only ever be handed the dialog that
    // ask() opens.
    RunnerScope r([](QDialog &d) {
        auto &dlg = static_cast<DiscountPasswordDialog &>(d);
        dlg.show();
        dlg.box()->setText(QStringLiteral("123"));
        dlg.backButton()->click();
        return dlg.result();
    });
    // QString() equals any empty string in Qt, so this does not tell a null answer from an empty
    // one.
    EXPECT_EQ(DiscountPasswordDialog::ask(nullptr), QString());
    EXPECT_TRUE(DiscountPasswordEntry.isEmpty());
}

TEST(TextZoomDialog, OnlyConfirmWritesTheSectionBack)
{
    // Going back runs first, then confirming; each round starts from a fresh section, so the first
    // cannot affect the second.
    for (bool confirm : {false, true}) {
        RunnerScope r([confirm](QDialog &d) {
            auto &dlg = static_cast<TextZoomDialog &>(d);
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("编辑显示信息"));
            EXPECT_EQ(dlg.textArea()->toPlainText(), QStringLiteral("头痛三天"));
            dlg.textArea()->setPlainText(QStringLiteral("头痛三天，夜间加重"));
            (confirm ? dlg.okButton() : dlg.backButton())->click();
            return dlg.result();
        });
        QString section = QStringLiteral("头痛三天");
        EXPECT_EQ(TextZoomDialog::edit(nullptr, "0001", "张三", "主诉", section), confirm);
        EXPECT_EQ(section, confirm ? QStringLiteral("头痛三天，夜间加重") : QStringLiteral("头痛三天"));
    }
}

TEST(ReprintDialog, StartsFromTodayEveryTimeAndTakesAPickedDate)
{
    const QString today = Dates::dateText(QDate::currentDate());
    ReprintDialog dlg(QStringLiteral("0001"));
    dlg.show();
    EXPECT_EQ(dlg.dateBox()->text(), today);
    {
        // The runner lives only in this block, and the click below opens the picker while it is in
        // place.
        RunnerScope r([](QDialog &d) {
            auto &picker = static_cast<DatePickerDialog &>(d);
            picker.calendar()->setSelectedDate(QDate(2026, 11, 3));
            picker.okButton()->click();
            return picker.result();
        });
        dlg.chooseButton()->click();
    }
    EXPECT_EQ(dlg.dateBox()->text(), QStringLiteral("2026-11-03"));
    EXPECT_EQ(dlg.date(), QDate(2026, 11, 3));
    EXPECT_EQ(dlg.number(), QStringLiteral("0001"));
    // Showing the same object again proves that the date is reset on showing, not just on
    // construction.
    dlg.hide();
    dlg.show();
    EXPECT_EQ(dlg.dateBox()->text(), today);
}
