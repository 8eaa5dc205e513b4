/*
 * Opens a registered WorkScreen in a MainWindow and marks it busy with a BusyScreen object, whose
 * lifetime is the busy time. Closing is refused inside that scope and works after it. The registry
 * and the session are reset at the end, so later tests do not inherit them.
 */
#include "app/EveryRight.h"
#include "app/ui/MainWindow.h"
#include "core/Session.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/WorkScreen.h"
#include "support/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

// While an export walks a screen's rows, neither the screen nor the main window closes.
TEST(BusyScreenClose, MainWindowStaysOpenUntilTheExportEnds)
{
    PromptScope prompt;
    ScreenRegistry::add(QStringLiteral("s_fkcx"), [] { return new WorkScreen(QStringLiteral("导出中")); });
    {
        MainWindow w;
        grantEveryItem(w);
        w.openScreen(QStringLiteral("s_fkcx"), QString(), ScreenHost::CloseKind::All);
        QPointer<WorkScreen> screen = w.host()->find(QStringLiteral("s_fkcx"));
        ASSERT_TRUE(screen);
        {
            BusyScreen busy(screen);
            EXPECT_FALSE(w.close());
            EXPECT_FALSE(w.host()->closeOthers(ScreenHost::CloseKind::All));
            // Delivers any pending deleteLater, so a screen wrongly scheduled for deletion would
            // be gone and its QPointer null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(screen);
        }
        EXPECT_TRUE(w.close());
    }
    ScreenRegistry::clear();
    Session::reset();
}
