/*
 * Runs the main window without an event loop: actions are triggered, buttons clicked and login
 * dialogs scripted in code, and results are read from open screen titles, prompt messages, menu
 * states and log rows. MenuTest works on a bare window and sets rights directly through
 * applyRights, while LoginFlowTest goes through Timer1Timer with a real test database behind the
 * login. The screen registry, session, dialog runner and login connector are shared by the whole
 * process, so the fixtures and tests put them back after use. Closed screens are flushed with
 * settle() before they are counted, because their deletion may still be pending.
 */
#include "admin/Login.h"
#include "admin/MainMenuItems.h"
#include "app/EveryRight.h"
#include "admin/ui/LoginDialog.h"
#include "app/ui/MainMenu.h"
#include "app/ui/MainWindow.h"
#include "core/ui/Help.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/WorkScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QTextBrowser>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QPointer>
#include <QUrl>
#include <utility>

namespace {

void settle()
{
    // Objects released with deleteLater wait for an event loop, and none runs here. A null
    // receiver delivers the pending deletions of all objects in this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList openTitles(MainWindow &w)
{
    settle();
    QStringList out;
    for (WorkScreen *s : w.host()->openScreens()) out << s->windowTitle();
    return out;
}

// Stands in for the table board: isTableBoard() is what lets a "board" item leave this screen open
// while it closes the others.
class TableBoard : public WorkScreen {
public:
    TableBoard() : WorkScreen(QStringLiteral("开台管理")) {}
    bool isTableBoard() const override { return true; }
};

// The title differs from the "办理新卡" seen when nothing is registered, so a test can tell that the
// registered factory was used.
class FakeCardIssue : public WorkScreen {
public:
    FakeCardIssue() : WorkScreen(QStringLiteral("办理新卡(真)")) { ++created; }
    // Shared by all instances and kept between tests, so a test must set it to 0 before counting.
    static inline int created = 0;
};

// Receives the URLs the program hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &u) { urls << u; }
};

// Counts close events reaching the watched object. Returning false passes each event on, so the
// window still handles it, and a close it then refuses is counted too.
class CloseSpy : public QObject {
public:
    int closes = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Close) ++closes;
        return false;
    }
};

class MenuTest : public ::testing::Test {
protected:
    // Runs while w still exists. Registered factories and the session would otherwise carry over
    // into the next test.
    void TearDown() override
    {
        ScreenRegistry::clear();
        Session::reset();
    }
    bool enabled(const QString &name) { return w.menu()->isEnabled(name); }
    MainWindow w;
    PromptScope prompt;
};

// Enabled items among the governed menus' function items.
QStringList enabledFunctions(MainWindow &w)
{
    QStringList out;
    // Results come in menu order, top by top, and the tests compare whole lists, so the expected
    // names must follow that order: N18 stands before N17.
    for (const auto &top : MainMenuItems::grantableTops())
        for (const auto &it : MainMenuItems::children(top.name))
            if (it.kind != MainMenuItems::Kind::Line && w.menu()->isEnabled(it.name)) out << it.name;
    return out;
}

} // namespace

// The window fills the work area by its own geometry, not only by the
// maximised state a window manager may ignore.
TEST_F(MenuTest, WindowOpensFillingTheWorkArea)
{
    const QRect area = w.screen()->availableGeometry();
    // If the window already had the area's geometry, the checks below would pass without
    // showFillingScreen() doing anything.
    ASSERT_NE(w.geometry(), area);
    w.showFillingScreen();
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.normalGeometry(), area);
    w.hide();
}

TEST_F(MenuTest, MenuCarriesTheItemNamesAndDesignStates)
{
    QStringList tops;
    for (QAction *a : w.menuBar()->actions()) tops << a->objectName();
    // actions() also returns hidden entries, which is why m_jlcx is in this list although the next
    // check finds it invisible.
    EXPECT_EQ(tops, (QStringList{"m_jcsjgl", "m_ftydgl", "m_qtsygl", "m_fykgl", "m_kcgl", "m_jlcx", "m_xtwh", "About"}));
    EXPECT_FALSE(w.menuAction("m_jlcx")->isVisible());
    EXPECT_EQ(w.menuAction("s_qtcy")->text(), QStringLiteral("治疗收费管理"));

    // Before any login only the three designed items of the governed menus work.
    EXPECT_EQ(enabledFunctions(w), (QStringList{"N15", "N18", "N17", "N20"}));
    // Visibility and enabling are separate states: N20 is among the enabled items above and yet
    // hidden here.
    for (const char *hidden : {"N50", "N5", "N20", "s_cpck", "s_sjbf", "s_czrz", "N9"})
        EXPECT_FALSE(w.menuAction(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(w.menuAction("N13")->isSeparator());
    EXPECT_TRUE(w.menuAction("N4")->isVisible());
    EXPECT_TRUE(w.menuAction("ifmessageboxhandlembiconquestionormbyesnoidyesthen1")->isEnabled());
    EXPECT_TRUE(w.menuAction("N15")->isEnabled());
    EXPECT_FALSE(w.menuAction("s_qtcy")->isEnabled());
}

TEST_F(MenuTest, RightsEnableOnlyGrantedItemsAndNeverCarryOver)
{
    // One granted right is enough to replace the designed states: N15, N18, N17 and N20 go off and
    // s_blxk alone is on. Top-level menus stay enabled whatever is granted.
    w.menu()->applyRights({QStringLiteral("s_blxk")});
    EXPECT_EQ(enabledFunctions(w), QStringList{"s_blxk"});
    for (const auto &top : MainMenuItems::tops()) EXPECT_TRUE(enabled(top.name)) << qPrintable(top.name);
    EXPECT_TRUE(enabled("N4")); // help is never governed

    // A later operator with no rows sees the designed menu, not the last one's.
    w.menu()->applyRights({});
    EXPECT_EQ(enabledFunctions(w), (QStringList{"N15", "N18", "N17", "N20"}));

    // Names that are not governed function items add nothing: a top-level name does not switch on
    // its children, and an unknown name is ignored. Of the four, s_qtcy alone counts.
    w.menu()->applyRights({QStringLiteral("s_qtcy"), QStringLiteral("m_kcgl"), QStringLiteral("N4"),
                           QStringLiteral("no_such_item")});
    EXPECT_EQ(enabledFunctions(w), QStringList{"s_qtcy"});
}

TEST_F(MenuTest, SideButtonsRefuseWhereTheItemIsDisabled)
{
    const struct {
        const char *button;
        const char *opens; // title, or nullptr when refused
    } designCases[] = {
        {"spSkinSpeedButton1", nullptr},
        {"spSkinSpeedButton2", nullptr},
        {"spSkinSpeedButton3", nullptr},
        {"spSkinSpeedButton4", "商品管理"},
        // Tests its top-level menu, always enabled, not the designer's own item (off).
        {"spSkinSpeedButton5", "电子病历模板设计"},
        {"spSkinSpeedButton8", nullptr},
        {"spSkinSpeedButton10", "辅助参数设置"},
    };
    for (const auto &c : designCases) {
        // Each case starts with no messages and no screens, so a result left by the previous
        // button cannot satisfy its checks.
        prompt->shown.clear();
        w.host()->closeOthers(ScreenHost::CloseKind::All);
        QAbstractButton *b = w.sideButton(c.button);
        ASSERT_TRUE(b) << c.button;
        // isHidden() is used because the window is not shown, and isVisible() would be false for
        // all its children.
        EXPECT_FALSE(b->isHidden()) << c.button;
        // click() does nothing on a disabled button, so the refusal message also shows that the
        // button stays enabled and that the right is tested in its handler.
        b->click();
        if (c.opens) {
            EXPECT_EQ(openTitles(w), QStringList{QString::fromUtf8(c.opens)}) << c.button;
            EXPECT_TRUE(prompt->shown.isEmpty());
        } else {
            EXPECT_EQ(prompt->messages(), QStringList{QStringLiteral("您没有此操作权限")}) << c.button;
        }
    }

    // A refusal closes nothing.
    w.host()->closeOthers(ScreenHost::CloseKind::All);
    w.sideButton("spSkinSpeedButton4")->click();
    // The right is tested before the close step: button 4 has opened 商品管理, button 3 is refused,
    // and 商品管理 must still be there.
    w.sideButton("spSkinSpeedButton3")->click();
    EXPECT_EQ(openTitles(w), QStringList{"商品管理"});

    // Granted only card issue: its button opens it and the goods button refuses.
    w.menu()->applyRights({QStringLiteral("s_blxk")});
    // The refusal just above left a message, and the check after the next refusal expects exactly
    // one.
    prompt->shown.clear();
    w.sideButton("spSkinSpeedButton3")->click();
    EXPECT_EQ(openTitles(w), QStringList{"办理新卡"});
    w.sideButton("spSkinSpeedButton4")->click();
    EXPECT_EQ(prompt->messages(), QStringList{QStringLiteral("您没有此操作权限")});
    EXPECT_EQ(openTitles(w), QStringList{"办理新卡"});

    EXPECT_TRUE(w.sideButton("spSkinSpeedButton7")->isHidden());
    EXPECT_TRUE(w.sideButton("BitBtn1")->isHidden());
}

TEST_F(MenuTest, EveryScreenItemOpensItsScreenOnce)
{
    grantEveryItem(w);
    int screens = 0;
    for (const auto &it : MainMenuItems::all()) {
        if (it.kind != MainMenuItems::Kind::Screen) continue;
        ++screens;
        w.menuAction(it.name)->trigger();
        // Exactly one title means that the screen of the previous turn was closed as well as this
        // one opened.
        EXPECT_EQ(openTitles(w), QStringList{it.title}) << qPrintable(it.name);
    }
    // Without a lower bound the test would pass even if the kind filter matched nothing and the
    // loop checked no screen.
    EXPECT_GT(screens, 50);
}

TEST_F(MenuTest, DispatchClosesOthersAndReopensAnew)
{
    ScreenRegistry::add(QStringLiteral("s_blxk"), [] { return new FakeCardIssue; });
    ScreenRegistry::add(QStringLiteral("TFormftgl"), [] { return new TableBoard; });
    FakeCardIssue::created = 0;
    w.menu()->applyRights({QStringLiteral("s_blxk"), QStringLiteral("s_czcx"), QStringLiteral("s_fyyecx"),
                           QStringLiteral("s_qtcy")});

    // The same item twice: closed by the close step, then created again.
    w.menuAction("s_blxk")->trigger();
    // QPointer turns null when its object is destroyed, so it proves that the first screen was
    // deleted and not merely hidden or reused. That needs settle() after the second trigger.
    QPointer<WorkScreen> first = w.host()->find(QStringLiteral("s_blxk"));
    w.menuAction("s_blxk")->trigger();
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(FakeCardIssue::created, 2);
    EXPECT_EQ(openTitles(w), QStringList{"办理新卡(真)"});

    // A screen closed by itself is opened anew next time.
    w.host()->find(QStringLiteral("s_blxk"))->close();
    settle();
    EXPECT_TRUE(openTitles(w).isEmpty());
    w.menuAction("s_blxk")->trigger();
    EXPECT_EQ(FakeCardIssue::created, 3);

    // "board" items keep the table board, "all" items close it.
    w.openScreen(QStringLiteral("TFormftgl"), QString(), ScreenHost::CloseKind::All);
    w.menuAction("s_czcx")->trigger();
    // The third card issue screen went when the board was opened with CloseKind::All. 充值查询 then
    // opens beside the board, and 余额查询 closes both.
    EXPECT_EQ(openTitles(w), (QStringList{"开台管理", "充值查询"}));
    w.menuAction("s_fyyecx")->trigger();
    EXPECT_EQ(openTitles(w), QStringList{"余额查询"});
}

TEST_F(MenuTest, HelpExitAndManual)
{
    QString aboutTitle;
    // The runner answers for the dialog at once, so the trigger returns without a user. It
    // captures a local by reference and must be removed before the test ends.
    setDialogRunner([&](QDialog &d) {
        aboutTitle = d.windowTitle();
        return int(QDialog::Accepted);
    });
    w.menuAction("N4")->trigger();
    setDialogRunner(nullptr);
    EXPECT_EQ(aboutTitle, QStringLiteral("关于本软件"));

    // F1 shows the manual's contents in the program's own help window, though
    // its item is hidden, and needs no browser of the desktop.
    UrlCatcher catcher;
    // A manual opened through the desktop as a file URL would land in the catcher, so an empty
    // list proves that none was. The handler is unset before the catcher goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTest::keyClick(&w, Qt::Key_F1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(catcher.urls.isEmpty());
    ASSERT_TRUE(Help::browser());
    EXPECT_TRUE(Help::browser()->isVisible());
    EXPECT_TRUE(Help::browser()->toPlainText().contains(Help::title(Help::topics().first())));
    // The help browser is reached through a static call and not owned by w, so its window is
    // closed here explicitly.
    Help::browser()->window()->close();

    CloseSpy spy;
    w.installEventFilter(&spy);
    w.menuAction("ifmessageboxhandlembiconquestionormbyesnoidyesthen1")->trigger();
    EXPECT_EQ(spy.closes, 1);
}

namespace {

// The main window over a migrated database, with the login dialog scripted.
class LoginFlowTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base comes first because the connector uses its data. The connector is set before a
        // window exists that could log in, and it ignores its argument and always connects to the
        // test server.
        DbTest::SetUp();
        Login::setConnector([this](const QString &) { data->connectServer(data->server().params()); });
        window = std::make_unique<MainWindow>();
        QObject::connect(window.get(), &MainWindow::runEnded, [this](int code) { ended = code; });
        window->setAfterLoginHandler([this](MainWindow &) { ++afterLogin; });
    }
    void TearDown() override
    {
        // Takes things down in reverse: the callbacks go first, since the connector captures this
        // fixture, and the window is destroyed before the base tears down its database.
        setDialogRunner(nullptr);
        Login::setConnector(nullptr);
        window.reset();
        DbTest::TearDown();
    }

    // Types each code and password into the login dialog and presses "登录"
    // until the dialog closes.
    void script(QList<std::pair<QString, QString>> attempts)
    {
        // The attempts are captured by value because the runner is called later, from Timer1Timer,
        // after script() has returned.
        setDialogRunner([attempts](QDialog &d) {
            // A cast to a reference throws if some other dialog is run, so an unexpected one fails
            // the test.
            auto &login = dynamic_cast<LoginDialog &>(d);
            bool closed = false;
            QObject::connect(&login, &QDialog::finished, [&closed] { closed = true; });
            for (const auto &[code, password] : attempts) {
                // Stops typing once a click has finished the dialog. If the attempts run out
                // first, result() is returned as it stands, which for an unfinished QDialog is
                // Rejected.
                if (closed) break;
                login.codeBox()->setText(code);
                login.passwordBox()->setText(password);
                login.loginButton()->click();
            }
            return login.result();
        });
    }

    QStringList logRows()
    {
        // The expected lists depend on this ordering by yhid. Each text is cut to its first five
        // characters, the length of "登录时间：" and "退出时间：", so the part that varies is not compared.
        db::Query q(server(), QStringLiteral("select sbsj from yhczrz order by yhid"));
        q.exec();
        QStringList out;
        while (q.next()) out << q.text(QStringLiteral("sbsj")).left(5);
        return out;
    }

    PromptScope prompt;
    std::unique_ptr<MainWindow> window;
    // -1 means runEnded was not emitted, which keeps a running program apart from one ended with
    // code 0.
    int ended = -1;
    int afterLogin = 0;
};

} // namespace

TEST_F(LoginFlowTest, AdminLoginOpensTheWholeMenu)
{
    // The script must be in place before Timer1Timer, which runs the login dialog inside the call.
    script({{"admin", "1"}});
    window->Timer1Timer();
    EXPECT_EQ(ended, -1);
    EXPECT_TRUE(Session::current().LoginSucceeded);
    EXPECT_EQ(afterLogin, 1);
    EXPECT_EQ(window->panel(1)->text(), Session::current().OperatorName);
    EXPECT_EQ(window->panel(3)->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    for (const auto &top : MainMenuItems::grantableTops()) {
        for (const auto &it : MainMenuItems::children(top.name)) {
            if (it.kind != MainMenuItems::Kind::Line) {
                EXPECT_TRUE(window->menu()->isEnabled(it.name)) << qPrintable(it.name);
            }
        }
    }

    // Closing writes the logout row once.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(logRows(), (QStringList{"登录时间：", "退出时间："}));
}

TEST_F(LoginFlowTest, OperatorWithoutRightsAfterAFailedAdminAttemptSeesTheDesignedMenu)
{
    // The clerk gets a password hash but no rights, so the designed menu is expected after login.
    // Had the failed admin attempt left rights behind, more items would be enabled.
    db::Query(server(), QStringLiteral("insert into userk(dm,loginuser,pd,userid,fdmc) values('clerk','小李',:pd,'002','所有')"))
        .bind(QStringLiteral("pd"), PasswordHash::hash(QStringLiteral("5")))
        .exec();
    script({{"admin", "9"}, {"clerk", "5"}});
    window->Timer1Timer();
    EXPECT_TRUE(Session::current().LoginSucceeded);
    EXPECT_EQ(Session::current().OperatorCode, QStringLiteral("clerk"));
    EXPECT_EQ(enabledFunctions(*window), (QStringList{"N15", "N18", "N17", "N20"}));
    // One message for two attempts: the wrong password is reported and the successful login adds
    // nothing.
    EXPECT_EQ(prompt->messages(), QStringList{QStringLiteral("口令错误!,请核对后重新输入！")});
}

TEST_F(LoginFlowTest, ThreeFailuresEndTheProgramAfterLoggingEachAttempt)
{
    script({{"admin", "7"}, {"admin", "8"}, {"admin", "9"}});
    CloseSpy spy;
    window->installEventFilter(&spy);
    window->Timer1Timer();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(spy.closes, 1);
    // The code existed, so the after-login pass still runs.
    EXPECT_EQ(afterLogin, 1);
    // Three wrong passwords write three login rows, and the close that follows adds the logout
    // row, four in all.
    EXPECT_EQ(logRows(), (QStringList{"登录时间：", "登录时间：", "登录时间：", "退出时间："}));
}

TEST_F(LoginFlowTest, LeavingTheDialogEndsTheProgramWithoutLogRows)
{
    // Rejects without entering a code, unlike three wrong passwords: the after-login handler is
    // not called and closing adds no logout row.
    setDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
    window->Timer1Timer();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(afterLogin, 0);
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(LoginFlowTest, FailedLogoutRowKeepsTheWindowOpen)
{
    script({{"admin", "1"}});
    window->Timer1Timer();
    // Dropped after the login, which needs the table for its own row, so that the logout row is
    // the write that fails.
    db::Query(server(), QStringLiteral("drop table yhczrz")).exec();
    EXPECT_FALSE(window->close());
    // The successful login showed no message, so this one comes from the failed close. Its text is
    // not fixed here, just that there is some.
    ASSERT_EQ(prompt->messages().size(), 1);
    EXPECT_FALSE(prompt->lastMessage().isEmpty());
}

#include "MainWindowTest.moc"
