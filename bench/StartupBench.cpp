// How long a start takes to show the main window, and the login dialog that
// its one-second timer brings, from the first line of main(). A start happens
// once per process, so this runs the start as the program does, once, in a
// program folder that an earlier start already laid out.
#include "app/AllMigrations.h"
#include "app/ui/AllScreens.h"
#include "app/ui/MainWindow.h"
#include "core/DataModule.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/ui/DataGrid.h"
#include "core/ui/Translations.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

void report(const char *what, double ms, double budget)
{
    std::printf("%-44s %8.1f ms   budget %6.0f ms   %s\n", what, ms, budget, ms < budget ? "holds" : "EXCEEDS");
}

}

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));

    // An earlier start made the folder and the workstation's own file; what
    // follows is the time of an ordinary morning's start.
    TempProgramFolder folder;
    {
        QCoreApplication warm(argc, argv);
        Settings settings;
        Settings::setInstance(&settings);
        registerAllMigrations();
        DataModule data;
        data.openLocal();
        Settings::setInstance(nullptr);
    }
    sinceStart.restart();

    QApplication app(argc, argv);
    installChineseTranslations();
    DataGrid::keepEveryGridSized(app);
    ProgramFolder::ensureWorkingFolders();
    auto settings = std::make_unique<Settings>();
    Settings::setInstance(settings.get());
    registerAllMigrations();
    registerAllScreens();
    double windowShown = -1, loginShown = -1;
    {
        DataModule data;
        MainWindow window;
        window.setLoginHandler([&](MainWindow &w) {
            QTimer::singleShot(0, &w, [&] {
                loginShown = double(sinceStart.nsecsElapsed()) / 1e6;
                if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->reject();
            });
            w.runLoginDialog();
        });
        QObject::connect(&window, &MainWindow::runEnded, &app, &QCoreApplication::exit, Qt::QueuedConnection);
        window.showMaximized();
        QTimer::singleShot(0, &window, [&] { windowShown = double(sinceStart.nsecsElapsed()) / 1e6; });
        QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(1); });
        app.exec();
    }
    Settings::setInstance(nullptr);
    report("main window shown (from the start of main)", windowShown, 300);
    // The dialog waits a second by design; what it adds beyond that is ours.
    report("login dialog shown (its timer gives 1 s)", loginShown, 1300);
    return windowShown >= 0 && loginShown >= 0 ? 0 : 1;
}
