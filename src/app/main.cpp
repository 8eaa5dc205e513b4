/*
 * Starts the workstation program: settings, registries, connections and main window are built in
 * that order, then the event loop takes over. The local database is opened and the login shown
 * only from inside that loop, by MainWindow's timers. The exit code is 1 when the run lock is not
 * obtained, otherwise whatever the loop returns.
 */
#include "app/AllMigrations.h"
#include "app/ui/AllScreens.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ReminderNotices.h"
#include "core/DataModule.h"
#include "core/ProcessSetup.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/ui/DataGrid.h"
#include "core/ui/TextFit.h"
#include "core/ui/GuardedApplication.h"
#include "core/ui/ProgramIcon.h"
#include "core/ui/Prompt.h"
#include "core/ui/Translations.h"
#include "core/ui/UpgradeWaitNotice.h"

#include <QApplication>
#include <QLockFile>
#include <memory>

int main(int argc, char *argv[])
{
    ProcessSetup::apply();
    GuardedApplication app(argc, argv);
    installChineseTranslations();
    DataGrid::keepEveryGridSized(app);
    TextFit::keepPickListsInRoom(app);
    ProgramFolder::ensureWorkingFolders();
    const std::unique_ptr<QLockFile> running = ProgramFolder::lockRun();
    if (!running) {
        // MainWindow sets the icon in a normal run; this path ends before one exists, so the
        // warning needs its own.
        QApplication::setWindowIcon(programIcon());
        Prompt::warn(nullptr, ProgramFolder::alreadyRunningMessage());
        return 1;
    }

    // Created first and freed last: its destructor writes the settings file.
    auto settings = std::make_unique<Settings>();
    Settings::setInstance(settings.get());
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));

    registerAllMigrations();
    registerAllScreens();
    int code = 0;
    {
        // The connections outlive the window: screens still holding a list's
        // statement give it back to its connection when they close.
        DataModule data;
        // Must be in place before app.exec(): the window opens the local database from the loop.
        data.setUpgradeWait(upgradeWaitNotice());
        MainWindow window;
        ReminderNotices::install(window);
        window.showHiddenFunctions(settings->ShowHiddenFunctions);
        // Queued, so the slot that emits runEnded finishes its remaining lines before the loop is
        // told to exit.
        QObject::connect(&window, &MainWindow::runEnded, &app, &QCoreApplication::exit, Qt::QueuedConnection);
        window.showFillingScreen();
        code = app.exec();
    }
    settings.reset();
    return code;
}
