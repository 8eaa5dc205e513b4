#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

class ScreenHost;

// TFormmain: the MDI frame, the only way into every other screen.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    ScreenHost *host() const { return host_; }
    QMdiArea *area() const { return area_; }
    QWidget *sidePanel() const { return side_; }
    QVBoxLayout *sideLayout() const { return sideLayout_; }
    // Status-bar panels 0 to 3.
    QLabel *panel(int i) const { return panels_[i]; }

    // What the one-second timer runs: the login, then the reminders. The
    // program installs them; tests may run them by hand.
    void setLoginHandler(std::function<void(MainWindow &)> h) { login_ = std::move(h); }
    void setAfterLoginHandler(std::function<void(MainWindow &)> h) { afterLogin_ = std::move(h); }

    // Opens the local database and sets the values of the run; false after
    // "bddata error".
    bool startRun();
    void Timer1Timer();

    // Closing: the logout row when an attempt reached the database.
    bool FormCloseQuery();

signals:
    void runEnded(int exitCode);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QMdiArea *area_;
    QWidget *side_;
    QVBoxLayout *sideLayout_;
    QLabel *panels_[4];
    ScreenHost *host_;
    QTimer timer1_;
    bool shown_ = false;
    std::function<void(MainWindow &)> login_;
    std::function<void(MainWindow &)> afterLogin_;
};
