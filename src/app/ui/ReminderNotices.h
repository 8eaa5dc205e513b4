#pragma once

#include <QObject>
#include <QTimer>

class BirthdayRollRun;
class MainWindow;
class SlideInNotice;

// The start-up reminders of the main window: after the login the birthday
// pass in the background, then, two seconds after it ends, the birthday and
// appointment notices. Once per run.
class ReminderNotices : public QObject {
    Q_OBJECT
public:
    explicit ReminderNotices(MainWindow &window);

    // Makes the reminders the window's after-login handler.
    static ReminderNotices *install(MainWindow &window);

    // Starts the birthday pass; when it succeeds the notices follow after two seconds.
    void afterLogin();
    // What the two-second timer runs: shows the notices that have something to say.
    void showNotices();

    // Made when first wanted, not while the window is put up.
    SlideInNotice *birthdayNotice();
    SlideInNotice *appointmentNotice();
    QTimer &timer() { return tgb_; }
    BirthdayRollRun *birthdayRoll() const { return roll_; }

    void openBirthdays();
    void openAppointments();

private:
    MainWindow &window_;
    QTimer tgb_;
    SlideInNotice *notice(SlideInNotice *&slot, void (ReminderNotices::*open)());
    SlideInNotice *birthday_ = nullptr, *appointment_ = nullptr;
    BirthdayRollRun *roll_ = nullptr;
    bool done_ = false;
};
