/*
 * Opens the registered screens of the main menu one after another in a single main window, clicks
 * each one's back button and checks that the MDI area is left without subwindows.
 */
#include "admin/MainMenuItems.h"
#include "app/EveryRight.h"
#include "app/ui/AllScreens.h"
#include "app/ui/MainMenu.h"
#include "app/ui/MainWindow.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/WorkScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMdiArea>
#include <QPushButton>

namespace {

class ScreenCloseTest : public DbTest {
protected:
    void TearDown() override
    {
        // The registry is reached statically, so entries left here would still be there for later
        // tests in the same process.
        ScreenRegistry::clear();
        DbTest::TearDown();
    }
};

// Returns the first button whose caption starts with one of three closing words, or null when the
// screen has none.
QPushButton *backButton(QWidget *screen)
{
    for (QPushButton *b : screen->findChildren<QPushButton *>()) {
        QString t = b->text();
        // A mnemonic marker in front, as in "&返回", would defeat the prefix match.
        t.remove(u'&');
        if (t.startsWith(QStringLiteral("返回")) || t.startsWith(QStringLiteral("退出")) ||
            t.startsWith(QStringLiteral("关闭")))
            return b;
    }
    return nullptr;
}

} // namespace

// "返回" of every screen closes the screen and its frame: no empty window stays.
TEST_F(ScreenCloseTest, BackButtonOfEveryScreenLeavesNoWindow)
{
    PromptScope prompt;
    // Dialogs that a screen runs on opening are cancelled.
    setDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
    registerAllScreens();
    MainWindow w;
    grantEveryItem(w);
    int pressed = 0;
    for (const auto &it : MainMenuItems::all()) {
        if (it.kind != MainMenuItems::Kind::Screen || !ScreenRegistry::find(it.screenKey)) continue;
        SCOPED_TRACE(it.name.toStdString());
        w.openScreen(it.screenKey, it.title, ScreenHost::CloseKind::All);
        WorkScreen *screen = w.host()->find(it.screenKey);
        ASSERT_TRUE(screen) << qPrintable(it.name);
        QPushButton *back = backButton(screen);
        if (!back) continue;
        back->click();
        // No event loop runs here, so widgets released with deleteLater() go only when their
        // deferred deletions are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.area()->subWindowList().isEmpty()) << qPrintable(it.name) << " " << qPrintable(it.title);
        w.host()->closeOthers(ScreenHost::CloseKind::All);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++pressed;
    }
    setDialogRunner(nullptr);
    // Screens without a back button are skipped, so this keeps the test from passing with hardly
    // any clicked.
    EXPECT_GT(pressed, 20);
}
