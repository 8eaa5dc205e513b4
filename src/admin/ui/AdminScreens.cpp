#include "admin/ui/AdminScreens.h"

#include "admin/ui/BackupScreen.h"
#include "admin/ui/BasicParametersDialog.h"
#include "admin/ui/OperatorLogScreen.h"
#include "admin/ui/OperatorScreen.h"
#include "admin/ui/OtherParametersScreen.h"
#include "admin/ui/RightsScreen.h"
#include "admin/ui/StockPhrasesScreen.h"
#include "admin/ui/SystemInitialisationScreen.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenRegistry.h"

#include <QApplication>
#include <QTimer>

namespace {

// The basic-parameter dialog is modal: the dispatch gets a screen that
// closes itself as soon as it appears, after the dialog has run.
class ModalDone : public WorkScreen {
public:
    ModalDone() : WorkScreen(QStringLiteral("基础参数设置"))
    {
        // A zero timer fires when control is back in the event loop. Closing directly in the
        // constructor would come before the dispatch has received the screen.
        QTimer::singleShot(0, this, [this] { closeScreen(); });
    }
    bool opensMaximized() const override { return false; }
};

}

void registerAdminScreens()
{
    ScreenRegistry::add(QStringLiteral("s_czygl"), [] { return new OperatorScreen; });
    ScreenRegistry::add(QStringLiteral("s_sqgl"), [] { return new RightsScreen; });
    ScreenRegistry::add(QStringLiteral("s_qtcs"), [] { return new OtherParametersScreen; });
    ScreenRegistry::add(QStringLiteral("N15"), [] { return new SectionTitlesScreen; });
    ScreenRegistry::add(QStringLiteral("spSkinSpeedButton10"), [] { return new StockPhrasesScreen; });
    ScreenRegistry::add(QStringLiteral("s_czrz"), [] { return new OperatorLogScreen; });
    ScreenRegistry::add(QStringLiteral("s_sjbf"), [] { return new BackupScreen; });
    ScreenRegistry::add(QStringLiteral("s_csh"), [] { return new SystemInitialisationScreen; });
    ScreenRegistry::add(QStringLiteral("N20"), []() -> WorkScreen * {
        guarded(QApplication::activeWindow(), [] {
            BasicParametersDialog dialog(QApplication::activeWindow());
            runDialog(dialog);
        });
        // Returned whatever the outcome of the dialog, since its result is not looked at; the
        // caller still gets a screen.
        return new ModalDone;
    });
}
