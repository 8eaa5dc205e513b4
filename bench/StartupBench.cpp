// From starting the program's process to its main window on screen, under a
// real X server of its own (Xvfb), beside a bare Qt program that only shows a
// maximised main window (budget: 300 ms). The program starts from a folder an
// earlier start already laid out, as on an ordinary morning. The window is on
// screen when the server maps it; the bench sees that as a client of the same
// server. Usage: bench_StartupBench [PROGRAM] (default: velmora beside the
// build, or $VELMORA_PROGRAM).
#include "BareBeside.h"
#include "core/ProcessSetup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char **environ;

namespace {

pid_t spawn(const std::vector<std::string> &args, const std::string &display, const std::string &cwd = {})
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string s(*e);
        if (s.rfind("DISPLAY=", 0) != 0 && s.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(s);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    std::vector<char *> argv, envp;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) return -1;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

void end(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// An X server ended by SIGKILL leaves its lock file behind, and every run
// would then cost the machine a display: ask it to stop, kill it only if not.
void endServer(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        QThread::msleep(20);
    }
    end(pid);
}

// A lock whose server is gone does not hold the display: Xvfb takes it over.
bool displayTaken(int n)
{
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
    if (!lock.open(QIODevice::ReadOnly)) return QFileInfo::exists(lock.fileName());
    bool ok = false;
    const pid_t owner = lock.readAll().trimmed().toInt(&ok);
    return !ok || owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH;
}

// A private X server on a free display; its process id is kept to end it.
struct PrivateX {
    pid_t pid = -1;
    std::string display;
    xcb_connection_t *c = nullptr;
    PrivateX()
    {
        for (int n = 140; n < 200 && display.empty(); ++n)
            if (!displayTaken(n))
                display = ":" + std::to_string(n);
        if (display.empty()) throw std::runtime_error("no free display");
        pid = spawn({"/usr/bin/Xvfb", display, "-screen", "0", "1366x768x24", "-nolisten", "tcp"}, ":0");
        for (int i = 0; i < 100 && !c; ++i) {
            QThread::msleep(50);
            xcb_connection_t *t = xcb_connect(display.c_str(), nullptr);
            if (xcb_connection_has_error(t)) xcb_disconnect(t);
            else c = t;
        }
        if (!c) throw std::runtime_error("Xvfb did not start");
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    ~PrivateX()
    {
        if (c) xcb_disconnect(c);
        endServer(pid);
    }

    // Milliseconds from the spawn to the first ordinary top-level window the
    // server maps; the process is ended after.
    double timeToWindow(const std::vector<std::string> &args, const std::string &cwd)
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) free(e);
        QElapsedTimer t;
        t.start();
        const pid_t child = spawn(args, display, cwd);
        if (child < 0) throw std::runtime_error("cannot start " + args[0]);
        double ms = -1;
        while (ms < 0 && t.elapsed() < 20000) {
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&p, 1, 100);
            while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && ms < 0) {
                    auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
                    if (!m->override_redirect) ms = double(t.nsecsElapsed()) / 1e6;
                }
                free(e);
            }
            if (ms < 0 && waitpid(child, nullptr, WNOHANG) == child)
                throw std::runtime_error(args[0] + " ended before showing a window");
        }
        end(child);
        if (ms < 0) throw std::runtime_error(args[0] + " showed no window in 20 s");
        return ms;
    }
};

// The bare side: Qt and one maximised main window, nothing else.
int bareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.showMaximized();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    if (argc > 1 && std::string(argv[1]) == "--bare-window") return bareWindow(argc, argv);
    QCoreApplication app(argc, argv);
    QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("VELMORA_PROGRAM");
    if (program.isEmpty()) program = QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora/velmora");
    const int runs = bare::small() ? 3 : 11;
    // In CI, beside other work on two cores, only a start gone badly wrong fails.
    const double budget = bare::budget(300, 1500);
    try {
        if (!QFileInfo(program).isExecutable()) throw std::runtime_error("no program at " + program.toStdString());
        // The program keeps its files beside itself: a copy in a folder of its own.
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("velmora"));
        if (!QFile::copy(program, copy)) throw std::runtime_error("cannot copy the program");
        QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
        PrivateX x;
        const std::vector<std::string> own{copy.toStdString()};
        const std::vector<std::string> bareArgs{QCoreApplication::applicationFilePath().toStdString(), "--bare-window"};
        x.timeToWindow(own, folder.path().toStdString()); // the first start lays the folder out
        x.timeToWindow(bareArgs, folder.path().toStdString());
        std::vector<double> ownMs, bareMs;
        for (int i = 0; i < runs; ++i) {
            ownMs.push_back(x.timeToWindow(own, folder.path().toStdString()));
            bareMs.push_back(x.timeToWindow(bareArgs, folder.path().toStdString()));
        }
        bare::lines().append({"start to main window on screen (real X)", bare::median(ownMs), bare::median(bareMs), budget, {}});
    } catch (const std::exception &e) {
        bare::lines().append({"start to main window on screen (real X)", 0, 0, budget, e.what()});
    }
    return bare::finish();
}
