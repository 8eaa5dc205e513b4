#include "admin/MainMenuItems.h"
#include "app/ScreenRights.h"
#include "app/ui/AllScreens.h"
#include "app/ui/MainMenu.h"
#include "app/ui/MainWindow.h"
#include "app/ui/NavigationBar.h"
#include "app/ui/ReminderNotices.h"
#include "core/Session.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/WorkScreen.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

using MainMenuItems::Item;
using MainMenuItems::Kind;

struct Road {
    QString name;
    std::function<void()> take;
    QString tests = QString(); // the item it tests in place of the screen's right
};

class ScreenRightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every screen of the program, each a bare screen titled by its key.
        registerAllScreens();
        for (const QString &key : ScreenRegistry::names())
            ScreenRegistry::add(key, [key] { return new WorkScreen(key); });
        // A screen is only reached with the hidden functions shown too.
        w.showHiddenFunctions(true);
    }
    void TearDown() override
    {
        ScreenRegistry::clear();
        Session::reset();
    }
    QStringList openKeys()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList out;
        for (WorkScreen *s : w.host()->openScreens()) out << s->windowTitle();
        return out;
    }
    // Every road to a screen: the menu, the side buttons, the navigation bar
    // and the two start-up notices.
    QList<Road> roads()
    {
        QList<Road> out;
        for (const Item &it : MainMenuItems::all())
            if (it.kind == Kind::Screen) {
                QAction *a = w.menuAction(it.name);
                out.append({QStringLiteral("menu ") + it.name, [a] { a->trigger(); }});
            }
        for (QPushButton *b : w.sidePanel()->findChildren<QPushButton *>())
            if (b->objectName() != QStringLiteral("BitBtn1")) // reconnects, opens nothing
                out.append({QStringLiteral("side ") + b->text(), [b] { b->click(); },
                            MainWindow::sideButtonTests(b->objectName())});
        for (QPushButton *b : w.navigationBar()->findChildren<QPushButton *>())
            out.append({QStringLiteral("bar ") + b->text(), [b] { b->click(); }});
        out.append({QStringLiteral("生日提醒"), [this] { notices.openBirthdays(); }});
        out.append({QStringLiteral("今天预约提示"), [this] { notices.openAppointments(); }});
        return out;
    }

    PromptScope prompt;
    MainWindow w;
    ReminderNotices notices{w};
};

} // namespace

// An operator granted one menu item, and one granted nothing (the menu as
// designed), open from no road a screen whose right they lack; a road that
// does not open refuses with the rights message.
TEST_F(ScreenRightsTest, NoRoadOpensAScreenTheMenuRefuses)
{
    for (const QString &key : ScreenRegistry::names()) EXPECT_FALSE(ScreenRights::itemsFor(key).isEmpty()) << qPrintable(key);

    QList<QStringList> operators{{}};
    for (const Item &top : MainMenuItems::grantableTops())
        for (const Item &it : MainMenuItems::children(top.name))
            if (it.kind == Kind::Screen) operators.append({it.name});
    const QList<Road> all = roads();
    ASSERT_GT(all.size(), 90);
    int opened = 0, refused = 0;
    for (const QStringList &granted : operators) {
        w.menu()->applyRights(granted);
        const QString who = granted.isEmpty() ? QStringLiteral("(none)") : granted.first();
        for (const Road &road : all) {
            w.host()->closeOthers(ScreenHost::CloseKind::All);
            prompt->shown.clear();
            road.take();
            const QStringList keys = openKeys();
            for (const QString &key : keys) {
                bool allowed = false;
                const QStringList items = road.tests.isEmpty() ? ScreenRights::itemsFor(key) : QStringList{road.tests};
                for (const QString &item : items) allowed = allowed || w.menu()->isEnabled(item);
                EXPECT_TRUE(allowed) << qPrintable(who) << " opened " << qPrintable(key) << " by " << qPrintable(road.name);
            }
            if (!keys.isEmpty()) {
                ++opened;
                EXPECT_TRUE(prompt->shown.isEmpty()) << qPrintable(who) << " " << qPrintable(road.name);
            } else if (!prompt->shown.isEmpty()) {
                ++refused;
                EXPECT_EQ(prompt->messages(), QStringList{QStringLiteral("您没有此操作权限")})
                    << qPrintable(who) << " " << qPrintable(road.name);
            }
        }
    }
    EXPECT_GT(opened, 100);
    EXPECT_GT(refused, 1000);
}

// The appointment notice without 预约管理 and the bar's repayment and price
// change for an operator granted nothing refuse; the side button of the
// template designer tests its top-level menu, and opens for every operator.
TEST_F(ScreenRightsTest, NoticesAndButtonsTestTheScreensOwnItem)
{
    const auto refuses = [&](const std::function<void()> &road) {
        w.host()->closeOthers(ScreenHost::CloseKind::All);
        prompt->shown.clear();
        road();
        return openKeys().isEmpty() && prompt->messages() == QStringList{QStringLiteral("您没有此操作权限")};
    };
    w.menu()->applyRights({QStringLiteral("s_qtcy"), QStringLiteral("s_fycz")});
    EXPECT_TRUE(refuses([&] { notices.openAppointments(); }));
    EXPECT_TRUE(refuses([&] { notices.openBirthdays(); }));
    w.host()->closeOthers(ScreenHost::CloseKind::All);
    prompt->shown.clear();
    w.sideButton(QStringLiteral("spSkinSpeedButton5"))->click();
    EXPECT_EQ(openKeys(), QStringList{"N6"});
    EXPECT_FALSE(w.menu()->isEnabled(QStringLiteral("N6")));
    EXPECT_TRUE(prompt->shown.isEmpty());
    w.menu()->applyRights({});
    EXPECT_TRUE(refuses([&] { w.navigationBar()->button(QStringLiteral("欠款补交"))->click(); }));
    EXPECT_TRUE(refuses([&] { w.navigationBar()->button(QStringLiteral("收费项目价格调整"))->click(); }));

    w.menu()->applyRights({QStringLiteral("N14"), QStringLiteral("N6")});
    notices.openAppointments();
    EXPECT_EQ(openKeys(), QStringList{"N14"});
    w.sideButton(QStringLiteral("spSkinSpeedButton5"))->click();
    EXPECT_EQ(openKeys(), QStringList{"N6"});
    EXPECT_TRUE(refuses([&] { w.sideButton(QStringLiteral("spSkinSpeedButton10"))->click(); }));

    // The stock phrases go with the record section titles, the one item beside them.
    w.menu()->applyRights({QStringLiteral("N15")});
    w.sideButton(QStringLiteral("spSkinSpeedButton10"))->click();
    EXPECT_EQ(openKeys(), QStringList{"spSkinSpeedButton10"});
}
