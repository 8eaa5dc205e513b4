/*
 * Runs the start-up reminders as a chain: the after-login handler starts the birthday pass, its
 * success starts a timer, and the timer counts today's birthdays and appointments and pops up a
 * notice for each count above zero. Clicking a notice closes it and opens the matching screen
 * through the window's dispatch.
 */
#include "app/ui/ReminderNotices.h"

#include "admin/MainMenuItems.h"
#include "app/StartupReminders.h"
#include "app/ui/MainWindow.h"
#include "core/ui/SlideInNotice.h"
#include "core/DataModule.h"

namespace {
const QString kBirthdayItem = QStringLiteral("s_fysrcx");
const QString kAppointmentItem = QStringLiteral("N14");

// A name the menu table lacks is used as the screen key itself, with an empty title.
void openItem(MainWindow &w, const QString &name)
{
    const MainMenuItems::Item *item = MainMenuItems::find(name);
    w.openScreen(item ? item->screenKey : name, item ? item->title : QString(), ScreenHost::CloseKind::All);
}
}

ReminderNotices::ReminderNotices(MainWindow &window) : QObject(&window), window_(window)
{
    tgb_.setSingleShot(true);
    tgb_.setInterval(2000);
    connect(&tgb_, &QTimer::timeout, this, &ReminderNotices::showNotices);
}

SlideInNotice *ReminderNotices::notice(SlideInNotice *&slot, void (ReminderNotices::*open)())
{
    // The slot is a reference to the member pointer, so the notice is kept there and its click is
    // connected only once.
    if (!slot) {
        slot = new SlideInNotice(&window_);
        connect(slot, &SlideInNotice::clicked, this, open);
    }
    return slot;
}

SlideInNotice *ReminderNotices::birthdayNotice()
{
    return notice(birthday_, &ReminderNotices::openBirthdays);
}

SlideInNotice *ReminderNotices::appointmentNotice()
{
    return notice(appointment_, &ReminderNotices::openAppointments);
}

ReminderNotices *ReminderNotices::install(MainWindow &window)
{
    // The window owns the object as its QObject parent, so nobody has to delete it.
    auto *r = new ReminderNotices(window);
    window.setAfterLoginHandler([r](MainWindow &) { r->afterLogin(); });
    return r;
}

void ReminderNotices::afterLogin()
{
    if (done_) return;
    // Set before the pass starts, so a second call does nothing even while the pass is running or
    // after it failed.
    done_ = true;
    roll_ = new BirthdayRollRun(this);
    connect(roll_, &BirthdayRollRun::finished, this, [this](bool ok) {
        if (ok) tgb_.start(); // a failed pass means no notices in this run
    });
    roll_->start(DataModule::instance().server().params(), QDate::currentDate());
}

void ReminderNotices::showNotices()
{
    // A direct call while the timer is pending would otherwise be followed by a second showing.
    tgb_.stop();
    db::Database &db = DataModule::instance().server();
    const QDate today = QDate::currentDate();
    // Position of the next notice: with birthdays shown the appointments get 1, without them 0.
    int slot = 0;
    try {
        const int n = StartupReminders::birthdaysOn(db, today);
        if (n > 0) {
            birthdayNotice()->setTitle(QStringLiteral("生日提醒"));
            birthdayNotice()->setText(StartupReminders::birthdayText(n));
            birthdayNotice()->popUp(slot++);
        }
    } catch (const std::exception &) {
    }
    // Tried separately, so a failed birthday count does not suppress the appointments.
    try {
        const int n = StartupReminders::openAppointmentsOn(db, today);
        if (n > 0) {
            appointmentNotice()->setTitle(QStringLiteral("今天预约提示"));
            appointmentNotice()->setText(StartupReminders::appointmentText(n));
            appointmentNotice()->popUp(slot);
        }
    } catch (const std::exception &) {
    }
}

void ReminderNotices::openBirthdays()
{
    birthdayNotice()->close();
    try {
        // Opened anew, the screen lists today's birthdays.
        openItem(window_, kBirthdayItem);
    } catch (const std::exception &) {
    }
}

void ReminderNotices::openAppointments()
{
    appointmentNotice()->close();
    // An exception must not leave a slot called by Qt; the notice is already closed by then.
    try {
        openItem(window_, kAppointmentItem);
    } catch (const std::exception &) {
    }
}
