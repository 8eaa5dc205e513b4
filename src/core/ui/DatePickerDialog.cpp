/*
 * Runs a modal calendar and hands back the day chosen. pick() builds a fresh dialog, so it starts
 * on the current day, and reads the date back only after acceptance. The calendar's selection is
 * the one state: the step buttons change it through moveTo(), and its selectionChanged signal
 * rewrites the line of text above it.
 */
#include "core/ui/DatePickerDialog.h"

#include "core/ui/Prompt.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DatePickerDialog::DatePickerDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      line_(new QLabel(this)), calendar_(new QCalendarWidget(this)),
      prevYear_(new QPushButton(QStringLiteral("上年&P"), this)),
      nextYear_(new QPushButton(QStringLiteral("下年&N"), this)),
      prevMonth_(new QPushButton(QStringLiteral("上月&S"), this)),
      nextMonth_(new QPushButton(QStringLiteral("下月&X"), this)),
      ok_(new QPushButton(QStringLiteral("确定&Y"), this)),
      close_(new QPushButton(QStringLiteral("关闭&C "), this))
{
    setWindowTitle(QStringLiteral("选择日期"));
    line_->setAlignment(Qt::AlignCenter);
    // Month and weekday names in Chinese like every other text, whatever the
    // workstation's locale.
    calendar_->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setSelectedDate(QDate::currentDate());

    auto *buttons = new QGridLayout;
    buttons->addWidget(prevYear_, 0, 0);
    buttons->addWidget(nextYear_, 0, 1);
    buttons->addWidget(prevMonth_, 0, 2);
    buttons->addWidget(nextMonth_, 0, 3);
    buttons->addWidget(ok_, 1, 2);
    buttons->addWidget(close_, 1, 3);
    auto *l = new QVBoxLayout(this);
    l->addWidget(line_);
    l->addWidget(calendar_);
    l->addLayout(buttons);
    l->setSizeConstraint(QLayout::SetFixedSize);

    // An auto-default button becomes the default once focused; switching that off leaves the role
    // to ok_.
    for (QPushButton *b : {prevYear_, nextYear_, prevMonth_, nextMonth_, close_}) b->setAutoDefault(false);
    ok_->setDefault(true);

    // Steps count from the selected day, not from the month on view. 31 March goes on to 30 April,
    // and back from there to 30 March.
    connect(prevYear_, &QPushButton::clicked, this, [this] { moveTo(SelectedDate().addYears(-1)); });
    connect(nextYear_, &QPushButton::clicked, this, [this] { moveTo(SelectedDate().addYears(1)); });
    connect(prevMonth_, &QPushButton::clicked, this, [this] { moveTo(SelectedDate().addMonths(-1)); });
    connect(nextMonth_, &QPushButton::clicked, this, [this] { moveTo(SelectedDate().addMonths(1)); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // A double click, or Enter on the calendar.
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(calendar_, &QCalendarWidget::selectionChanged, this, &DatePickerDialog::showDateLine);
    // The day was selected before selectionChanged was connected, so the first text is written
    // here.
    showDateLine();
}

QDate DatePickerDialog::SelectedDate() const
{
    return calendar_->selectedDate();
}

void DatePickerDialog::moveTo(const QDate &d)
{
    // addYears and addMonths fall back to the month's last day (29 February
    // into a common year gives the 28th).
    calendar_->setSelectedDate(d);
    calendar_->setCurrentPage(d.year(), d.month());
}

void DatePickerDialog::showDateLine()
{
    const QDate d = SelectedDate();
    // Month and day are not padded: 2024-03-05 reads 2024年3月5日.
    line_->setText(QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day()));
}

void DatePickerDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    showDateLine();
    // With the focus here, arrow keys move the day at once and Enter reaches the calendar's
    // activated signal.
    calendar_->setFocus();
}

std::optional<QDate> DatePickerDialog::pick(QWidget *parent)
{
    DatePickerDialog dlg(parent);
    // Cancelling gives nullopt, which DateBox's default picker turns into an invalid date, so the
    // box keeps its text.
    if (runDialog(dlg) != QDialog::Accepted) return std::nullopt;
    return dlg.SelectedDate();
}
