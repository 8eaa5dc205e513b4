/*
 * Drives the date picker, the date box and the please-wait box through their own widgets and
 * checks what a user would see. The picker tests build a new dialog for each check, set or read
 * its calendar, press a button or key, then compare the selected date with the written date line.
 * The wait box is one shared instance, and the date box's picker is static, so state left in
 * either carries over to later tests.
 */
#include "core/ui/DatePickerDialog.h"

#include "core/ui/DateBox.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>
#include "support/DialogKeys.h"

TEST(DatePicker, OpensOnTodayAndEnterChoosesIt)
{
    DatePickerDialog dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选择日期"));
    EXPECT_EQ(dlg.calendar()->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(dlg.calendar()->locale().language(), QLocale::Chinese);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(dlg.SelectedDate(), today);
    EXPECT_EQ(dlg.dateLine()->text(),
              QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day()));
    EXPECT_TRUE(dlg.okButton()->isDefault());
    // Compared exactly, with the trailing space. The ampersand is Qt's mnemonic mark, which makes
    // C the shortcut key.
    EXPECT_EQ(dlg.closeButton()->text(), QStringLiteral("关闭&C "));
    enter(dlg.calendar());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.SelectedDate(), today);
}

// A step to a shorter month cuts the day back to that month's last one: 31 March goes to 28
// February in 2026 but to 29 in 2028. Month steps also carry over the year's end, both ways.
TEST(DatePicker, YearAndMonthButtonsKeepTheDayWhereTheMonthHasIt)
{
    struct Case { QDate from; int button; QDate to; };
    enum { PrevYear, NextYear, PrevMonth, NextMonth };
    const Case cases[] = {
        {QDate(2026, 3, 31), PrevMonth, QDate(2026, 2, 28)},
        {QDate(2028, 3, 31), PrevMonth, QDate(2028, 2, 29)},
        {QDate(2026, 1, 31), NextMonth, QDate(2026, 2, 28)},
        {QDate(2026, 12, 15), NextMonth, QDate(2027, 1, 15)},
        {QDate(2026, 1, 15), PrevMonth, QDate(2025, 12, 15)},
        {QDate(2026, 5, 20), PrevYear, QDate(2025, 5, 20)},
        {QDate(2028, 2, 29), NextYear, QDate(2029, 2, 28)},
    };
    for (const Case &c : cases) {
        DatePickerDialog dlg;
        dlg.calendar()->setSelectedDate(c.from);
        // Same order as the enum, because c.button is the index: NextMonth is 3.
        QPushButton *b[] = {dlg.previousYearButton(), dlg.nextYearButton(), dlg.previousMonthButton(),
                            dlg.nextMonthButton()};
        b[c.button]->click();
        EXPECT_EQ(dlg.SelectedDate(), c.to) << c.from.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dlg.dateLine()->text(),
                  QStringLiteral("%1年%2月%3日").arg(c.to.year()).arg(c.to.month()).arg(c.to.day()));
    }
}

TEST(DatePicker, IsTheDateBoxPickerAndCancelLeavesTheBox)
{
    DateBox box;
    box.setText(QStringLiteral("2020-01-02"));
    {
        RunnerScope r([](QDialog &d) {
            // The cast is unchecked, so it holds only while pick() opens a DatePickerDialog.
            auto &dlg = static_cast<DatePickerDialog &>(d);
            dlg.closeButton()->click();
            return dlg.result();
        });
        box.pick();
        EXPECT_EQ(box.text(), QStringLiteral("2020-01-02"));
    }
    {
        RunnerScope r([](QDialog &d) {
            auto &dlg = static_cast<DatePickerDialog &>(d);
            // Emitting the signal by hand does not move the calendar's selection, so the date is
            // set first.
            dlg.calendar()->setSelectedDate(QDate(2026, 7, 8));
            emit dlg.calendar()->activated(QDate(2026, 7, 8)); // double click
            return dlg.result();
        });
        box.pick();
        EXPECT_EQ(box.text(), QStringLiteral("2026-07-08"));
    }
    DateBox::setPicker(nullptr);
}

TEST(PleaseWait, ShowsForTheScopeAndHidesOnErrors)
{
    PleaseWaitBox &box = PleaseWaitBox::instance();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("信息提示框"));
    try {
        PleaseWait wait(QStringLiteral("电脑正在读您的卡,请稍等..."), QStringLiteral("电脑正在读卡..."));
        EXPECT_TRUE(box.isVisible());
        EXPECT_TRUE(box.animating());
        EXPECT_EQ(box.Label1()->text(), QStringLiteral("电脑正在读您的卡,请稍等..."));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("电脑正在读卡..."));
        // Unwinding destroys the guard before the handler is entered, so the checks below see what
        // its destructor left.
        throw std::runtime_error("read failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(box.animating());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("信息提示框"));

    PleaseWait wait(QStringLiteral("系统正在导出数据,请稍候..."));
    // The guard is still alive here, so it is the key that hides the box.
    enter(&box);
    EXPECT_FALSE(box.isVisible());
}

// The box is as wide as its text, beside 取消 too: a long page count is never cut.
TEST(PleaseWait, TheTextIsNeverCut)
{
    PleaseWaitBox &box = PleaseWaitBox::instance();
    const QString longText = QStringLiteral("正在生成预览，第 322 页，共 715 页……");
    for (const bool stoppable : {false, true}) {
        box.setStoppable(stoppable);
        PleaseWait wait(QStringLiteral("请稍候……"));
        // Set on the label after the box is already up with a short text, so the box has to grow
        // while shown.
        box.Label1()->setText(longText);
        // The layout answers a new text through posted events; without this the old width would be
        // measured.
        QCoreApplication::processEvents();
        EXPECT_GE(box.Label1()->width(), box.Label1()->fontMetrics().horizontalAdvance(longText)) << stoppable;
        EXPECT_GE(box.width(), 355);
    }
    box.setStoppable(false);
    PleaseWait shortWait(QStringLiteral("请稍候……"));
    // Exactly the minimum again: the width gained for the long text must not stay with the shared
    // box.
    EXPECT_EQ(box.width(), 355);
}
