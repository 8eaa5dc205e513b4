#include "app/ui/ReminderNotices.h"

#include "admin/MainMenuItems.h"
#include "app/StartupReminders.h"
#include "app/ui/MainWindow.h"
#include "core/ui/SlideInNotice.h"
#include "core/DataModule.h"

namespace {
const QString kBirthdayItem = QStringLiteral("s_fysrcx");
const QString kAppointmentItem = QStringLiteral("N14");

void openItem(MainWindow &w, const QString &name)
{
    const MainMenuItems::Item *item = MainMenuItems::find(name);
    w.openScreen(item ? item->screenKey : name, item ? item->title : QString(), ScreenHost::CloseKind::All);
}
}

ReminderNotices::ReminderNotices(MainWindow &window)
    : QObject(&window), window_(window), birthday_(new SlideInNotice(&window)), appointment_(new SlideInNotice(&window))
{
    tgb_.setSingleShot(true);
    tgb_.setInterval(2000);
    connect(&tgb_, &QTimer::timeout, this, &ReminderNotices::showNotices);
    connect(birthday_, &SlideInNotice::clicked, this, &ReminderNotices::openBirthdays);
    connect(appointment_, &SlideInNotice::clicked, this, &ReminderNotices::openAppointments);
}

ReminderNotices *ReminderNotices::install(MainWindow &window)
{
    auto *r = new ReminderNotices(window);
    window.setAfterLoginHandler([r](MainWindow &) { r->afterLogin(); });
    return r;
}

void ReminderNotices::afterLogin()
{
    if (done_) return;
    done_ = true;
    roll_ = new BirthdayRollRun(this);
    connect(roll_, &BirthdayRollRun::finished, this, [this](bool ok) {
        if (ok) tgb_.start(); // a failed pass means no notices in this run
    });
    roll_->start(DataModule::instance().server().params(), QDate::currentDate());
}

void ReminderNotices::showNotices()
{
    tgb_.stop();
    db::Database &db = DataModule::instance().server();
    const QDate today = QDate::currentDate();
    int slot = 0;
    try {
        const int n = StartupReminders::birthdaysOn(db, today);
        if (n > 0) {
            birthday_->setTitle(QStringLiteral("生日提醒"));
            birthday_->setText(StartupReminders::birthdayText(n));
            birthday_->popUp(slot++);
        }
    } catch (const std::exception &) {
    }
    try {
        const int n = StartupReminders::openAppointmentsOn(db, today);
        if (n > 0) {
            appointment_->setTitle(QStringLiteral("今天预约提示"));
            appointment_->setText(StartupReminders::appointmentText(n));
            appointment_->popUp(slot);
        }
    } catch (const std::exception &) {
    }
}

void ReminderNotices::openBirthdays()
{
    birthday_->close();
    try {
        // Opened anew, the screen lists today's birthdays.
        openItem(window_, kBirthdayItem);
    } catch (const std::exception &) {
    }
}

void ReminderNotices::openAppointments()
{
    appointment_->close();
    try {
        openItem(window_, kAppointmentItem);
    } catch (const std::exception &) {
    }
}
