#include "app/ui/MainMenu.h"
#include "app/ui/MainWindow.h"
#include "app/ui/NavigationBar.h"
#include "core/IniFile.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/WorkScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolBox>
#include <QAction>
#include <QCoreApplication>

namespace {

class Board : public WorkScreen {
public:
    Board() : WorkScreen(QStringLiteral("开台管理")) {}
    bool isTableBoard() const override { return true; }
};

// A screen with a box to type into.
class Typing : public WorkScreen {
public:
    Typing() : WorkScreen(QStringLiteral("套餐设置")), box(new QLineEdit(this)) {}
    QLineEdit *box;
};

class NavigationBarTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ScreenRegistry::clear();
        Session::reset();
    }
    QStringList open()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList out;
        for (WorkScreen *s : w.host()->openScreens()) out << s->windowTitle();
        return out;
    }
    void click(const char *caption)
    {
        QAbstractButton *b = w.navigationBar()->button(QString::fromUtf8(caption));
        ASSERT_TRUE(b) << caption;
        b->click();
    }
    static void registerTitled(const QString &key, const QString &title)
    {
        ScreenRegistry::add(key, [title] { return new WorkScreen(title); });
    }
    void showWindow()
    {
        w.showHiddenFunctions(true);
        w.resize(1024, 768);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    static void press(QKeyCombination key)
    {
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    }
    MainWindow w;
    PromptScope prompt;
};

} // namespace

TEST_F(NavigationBarTest, HiddenUntilTheSettingShowsItWithEveryHiddenItem)
{
    // Other stock-out, report header, drug catalogue settings, backup, operator
    // log, manager queries; the points-redemption side button.
    const char *items[] = {"s_cpck", "N20", "N5", "s_sjbf", "s_czrz", "m_jlcx"};
    const auto check = [&](bool shown) {
        EXPECT_EQ(w.navigationBar()->isHidden(), !shown);
        for (const char *item : items) EXPECT_EQ(w.menuAction(item)->isVisible(), shown) << item;
        EXPECT_EQ(!w.sideButton(QStringLiteral("spSkinSpeedButton7"))->isHidden(), shown);
        // A button without a command never shows; a shown item keeps its rights.
        EXPECT_TRUE(w.sideButton(QStringLiteral("spSkinSpeedButton9"))->isHidden());
        EXPECT_FALSE(w.menuAction("N5")->isEnabled());
    };
    check(false);
    w.showHiddenFunctions(true);
    check(true);
    w.showHiddenFunctions(false);
    check(false);

    TempProgramFolder folder;
    const struct {
        const char *value;
        bool shown;
    } cases[] = {{nullptr, false}, {"shown", true}, {" Shown ", true}, {"hidden", false}, {"1", false}};
    for (const auto &c : cases) {
        IniFile ini;
        if (c.value) ini.writeSection(QStringLiteral("program"), {{QStringLiteral("hidden_functions"), QString::fromUtf8(c.value)}});
        ini.save(folder.file(QStringLiteral("velmora.ini")));
        Settings s;
        EXPECT_EQ(s.ShowHiddenFunctions, c.shown) << (c.value ? c.value : "(none)");
    }
}

TEST_F(NavigationBarTest, ButtonsTestTheirMenuItemsRights)
{
    for (const auto &group : NavigationBar::groups())
        for (const auto &b : group.buttons) registerTitled(b.opens, b.caption);
    // A screen without a menu item of its own goes with the item of its work:
    // the front desk's with treatment charging, its master data with the other
    // parameters, its waiters with the technicians.
    const struct {
        const char *button;
        const char *item; // the right it tests
    } cases[] = {
        {"前台收银", "s_qtcy"},   {"积分兑换", "s_jfdh"},   {"服务员设置", "s_fwydj"},     {"其它参数维护", "s_qtcs"},
        {"办理新卡", "s_blxk"},   {"退卡管理", "s_tkgl"},   {"日营业查询", "s_ryycx"},     {"积分兑换查询", "s_jfdhcx"},
        {"合并餐台", "s_qtcy"},   {"欠款补交", "s_qtcy"},   {"已结帐单置未结帐", "s_qtcy"}, {"帐单补打印", "s_qtcy"},
        {"餐台设置", "s_qtcs"},   {"套餐设置", "s_qtcs"},   {"收费项目价格调整", "s_qtcs"}, {"收费项目查询", "s_qtcs"},
    };
    for (const auto &c : cases) {
        w.menu()->applyRights({QStringLiteral("N4")}); // something granted: every governed item off
        w.host()->closeOthers(ScreenHost::CloseKind::All);
        prompt->shown.clear();
        click(c.button);
        EXPECT_EQ(prompt->messages(), QStringList{QStringLiteral("您没有此操作权限")}) << c.button;
        EXPECT_TRUE(open().isEmpty()) << c.button;
        w.menu()->applyRights({QString::fromLatin1(c.item)});
        click(c.button);
        EXPECT_EQ(open(), QStringList{QString::fromUtf8(c.button)}) << c.button;
    }
}

TEST_F(NavigationBarTest, ScreensNotYetInTheProgramAreAnnouncedAndAppearOnceRegistered)
{
    for (const char *caption : {"合并餐台", "换餐台", "签单补交", "已结帐单置未结帐", "帐单补打印", "欠款补交", "前台收银"}) {
        w.menu()->applyRights({QStringLiteral("s_qtcy")});
        prompt->shown.clear();
        click(caption);
        EXPECT_EQ(prompt->messages(), QStringList{QStringLiteral("“%1”功能尚未提供！").arg(QString::fromUtf8(caption))});
        EXPECT_TRUE(open().isEmpty());
    }
    registerTitled(QStringLiteral("TFormhbzh"), QStringLiteral("合并餐台"));
    click("合并餐台");
    EXPECT_EQ(open(), QStringList{"合并餐台"});
}

TEST_F(NavigationBarTest, TheBoardOpensBesideOthersAndBoardButtonsKeepIt)
{
    ScreenRegistry::add(QStringLiteral("TFormftgl"), [] { return new Board; });
    registerTitled(QStringLiteral("TFormhct"), QStringLiteral("换餐台"));
    registerTitled(QStringLiteral("TFormtcsz"), QStringLiteral("套餐设置"));
    registerTitled(QStringLiteral("s_fylx"), QStringLiteral("会员类型设置"));
    w.menu()->applyRights({QStringLiteral("s_fylx"), QStringLiteral("s_qtcy"), QStringLiteral("s_qtcs")});

    click("套餐设置");
    click("开台"); // closes nothing
    EXPECT_EQ(open(), (QStringList{"套餐设置", "开台管理"}));
    click("开台"); // an open board is left as it is
    EXPECT_EQ(open(), (QStringList{"套餐设置", "开台管理"}));
    click("换餐台"); // board kind
    EXPECT_EQ(open(), (QStringList{"开台管理", "换餐台"}));
    click("会员类型设置"); // all kind
    EXPECT_EQ(open(), QStringList{"会员类型设置"});
}

// From an open screen F6 goes to the side buttons, then to the bar, then back
// to the box the screen had the focus in; Shift+F6 goes the other way.
TEST_F(NavigationBarTest, F6ReachesTheSideButtonsAndTheBarFromAnOpenScreen)
{
    ScreenRegistry::add(QStringLiteral("TFormtcsz"), [] { return new Typing; });
    registerTitled(QStringLiteral("TFormhct"), QStringLiteral("换餐台"));
    w.menu()->applyRights({QStringLiteral("s_qtcs"), QStringLiteral("s_qtcy")});
    showWindow();
    click("套餐设置");
    auto *screen = dynamic_cast<Typing *>(w.host()->find(QStringLiteral("TFormtcsz")));
    ASSERT_TRUE(screen);
    screen->box->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), screen->box);

    const auto in = [](QWidget *pane) { return pane->isAncestorOf(QApplication::focusWidget()); };
    press(Qt::Key_F6);
    EXPECT_TRUE(in(w.sidePanel()));
    press(Qt::Key_F6);
    EXPECT_TRUE(in(w.navigationBar()));
    press(Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), screen->box);
    press(Qt::SHIFT | Qt::Key_F6);
    ASSERT_TRUE(in(w.navigationBar()));
    // From there a bar button is Tab and Enter away.
    QAbstractButton *move = w.navigationBar()->button(QStringLiteral("换餐台"));
    while (QApplication::focusWidget() != move && in(w.navigationBar())) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), move);
    press(Qt::Key_Return);
    EXPECT_EQ(open(), QStringList{QStringLiteral("换餐台")});
    press(Qt::SHIFT | Qt::Key_F6);
    EXPECT_TRUE(in(w.sidePanel()));
}

// Enter on a focused side or bar button presses it, before any screen was
// opened; Enter on a group's caption opens the group.
TEST_F(NavigationBarTest, EnterOnAFocusedSideOrBarButtonPressesIt)
{
    registerTitled(QStringLiteral("TFormhct"), QStringLiteral("换餐台"));
    registerTitled(QStringLiteral("s_fyxhcx"), QStringLiteral("营业查询"));
    w.menu()->applyRights({QStringLiteral("s_qtcy"), QStringLiteral("s_fyxhcx")});
    showWindow();
    w.sideButton(QStringLiteral("spSkinSpeedButton8"))->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(open(), QStringList{QStringLiteral("营业查询")});
    w.host()->closeOthers(ScreenHost::CloseKind::All);
    w.navigationBar()->button(QStringLiteral("换餐台"))->setFocus();
    press(Qt::Key_Enter);
    EXPECT_EQ(open(), QStringList{QStringLiteral("换餐台")});

    QAbstractButton *cards = nullptr;
    for (QAbstractButton *b : w.navigationBar()->findChildren<QAbstractButton *>())
        if (b->inherits("QToolBoxButton") && b->text() == QStringLiteral("会员卡管理")) cards = b;
    ASSERT_TRUE(cards);
    cards->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), cards);
    press(Qt::Key_Return);
    EXPECT_EQ(w.navigationBar()->itemText(w.navigationBar()->currentIndex()), QStringLiteral("会员卡管理"));
}

// By keyboard the bar reads in order: a group's caption, its buttons, the next
// caption; no invisible stop between them, and a focused caption looks focused.
TEST_F(NavigationBarTest, TabGoesCaptionThenItsButtonsThenTheNextCaptionAndTheFocusShows)
{
    showWindow();
    QList<QAbstractButton *> captions;
    for (QAbstractButton *b : w.navigationBar()->findChildren<QAbstractButton *>())
        if (b->inherits("QToolBoxButton")) captions << b;
    ASSERT_EQ(captions.size(), NavigationBar::groups().size());
    for (int g = 0; g + 1 < captions.size(); ++g) {
        SCOPED_TRACE(g);
        QAbstractButton *caption = captions[g];
        caption->setFocus(Qt::TabFocusReason);
        const QImage focused = caption->grab().toImage();
        press(Qt::Key_Return); // opens the group
        ASSERT_EQ(w.navigationBar()->currentIndex(), g);
        for (const NavigationBar::Button &b : NavigationBar::groups()[g].buttons) {
            press(Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            ASSERT_TRUE(now);
            EXPECT_EQ(now->objectName(), b.caption) << now->metaObject()->className();
        }
        const QImage unfocused = caption->grab().toImage();
        EXPECT_NE(focused, unfocused);
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), captions[g + 1]);
    }
}

// A screen closed by its 返回 or by Escape gives the focus back to the button
// that opened it, from the bar or the side, where the next key belongs.
TEST_F(NavigationBarTest, AClosedScreenGivesTheFocusBackToItsButton)
{
    ScreenRegistry::add(QStringLiteral("TFormhct"), [] { return new Typing; });
    registerTitled(QStringLiteral("s_fyxhcx"), QStringLiteral("营业查询"));
    w.menu()->applyRights({QStringLiteral("s_qtcy"), QStringLiteral("s_fyxhcx")});
    showWindow();
    QAbstractButton *openers[] = {w.navigationBar()->button(QStringLiteral("换餐台")),
                                  w.sideButton(QStringLiteral("spSkinSpeedButton8"))};
    for (QAbstractButton *opener : openers) {
        ASSERT_TRUE(opener);
        opener->setFocus();
        press(Qt::Key_Return);
        ASSERT_EQ(open().size(), 1);
        WorkScreen *screen = w.host()->openScreens().first();
        if (auto *typing = dynamic_cast<Typing *>(screen)) typing->box->setFocus();
        else screen->setFocus();
        ASSERT_NE(QApplication::focusWidget(), opener);
        screen->closeScreen();
        EXPECT_TRUE(open().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), opener) << opener->text().toStdString();
    }
}
