#pragma once

#include "core/ui/ScreenHost.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

class MainMenu;
class NavigationBar;
class QAbstractButton;
class QHBoxLayout;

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
    MainMenu *menu() const { return menu_; }
    // A menu item's action, or a side button, by objectName.
    QAction *menuAction(const QString &itemName) const;
    QAbstractButton *sideButton(const QString &name) const;
    // The menu item a side button tests in place of its screen's right; empty
    // where it tests the screen's right.
    static QString sideButtonTests(const QString &name);
    NavigationBar *navigationBar();

    // Shows the window maximised, filling the screen's work area even where
    // no window manager maximises it.
    void showFillingScreen();

    // Shows or hides what is hidden by default: the navigation bar and the
    // manager-query menu.
    void showHiddenFunctions(bool shown);

    // What the one-second timer runs: the login dialog by default, then, when
    // the typed code existed, the after-login handler (the reminders).
    void setLoginHandler(std::function<void(MainWindow &)> h) { login_ = std::move(h); }
    void setAfterLoginHandler(std::function<void(MainWindow &)> h) { afterLogin_ = std::move(h); }
    // The login dialog, with the rights and the status bar wired to this window.
    void runLoginDialog();

    // Opens the local database and sets the values of the run; false after
    // "bddata error".
    bool startRun();
    void Timer1Timer();

    // Closing: the logout row when an attempt reached the database.
    bool FormCloseQuery();

    // A menu item's command.
    void choose(const QString &itemName);
    // Whether the operator's rights open the screen registered under `key`.
    bool mayOpen(const QString &key) const;
    // The dispatch every road to a screen takes: refuses without the screen's
    // right (or, given `tested`, while that menu item is disabled), else closes
    // the other screens as `kind` says and opens the screen registered under
    // `key`, or a placeholder titled `title` when none is.
    void openScreen(const QString &key, const QString &title, ScreenHost::CloseKind kind,
                    const QString &tested = QString());
    // A navigation-bar button: its screen, or a message when that screen is
    // not part of this program yet.
    void chooseFromBar(const QString &caption, const QString &key, ScreenHost::CloseKind kind);
    // F6 and Shift+F6: the focus goes to the next (step 1) or previous (-1)
    // pane of the window among the open screen, the side buttons and the
    // navigation bar, to the control it had there last.
    void focusNextPane(int step);

signals:
    void runEnded(int exitCode);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void startRunSoon();
    void buildSideButtons();
    void openManual();

    QMdiArea *area_;
    QWidget *side_;
    QVBoxLayout *sideLayout_;
    QHBoxLayout *row_;
    NavigationBar *nav_ = nullptr;
    QLabel *panels_[4];
    ScreenHost *host_;
    MainMenu *menu_;
    QTimer timer1_;
    bool shown_ = false;
    bool runStarted_ = false;
    std::function<void(MainWindow &)> login_;
    std::function<void(MainWindow &)> afterLogin_;
};
