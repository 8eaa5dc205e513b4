// From starting the program's process to what the user waits for, under a
// real X server of its own (Xvfb): the main window on screen (budget 300 ms),
// then the login dialog taking typing: mapped, holding the keyboard focus, and
// its event loop free, shown by its answer to a ping from the window system.
// Beside it a bare Qt program that shows a maximised main window and, a second
// after, a dialog of one line box. That second is the program's by design, not
// a delay to take out: Timer1 opens the login one second after the main window
// is shown. So the bare side waits it too, and the login's budget is the main
// window's plus that second.
// The program starts from a folder an earlier start already laid out, as on an
// ordinary morning, with its database filled at ten times a busy clinic (the
// small data with VELMORA_BENCH_SCALE=small). The bench sees the windows as a
// client of the same server. Usage: bench_StartupBench [PROGRAM] (default:
// velmora beside the build, or $VELMORA_PROGRAM).
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/DataModule.h"
#include "core/ProcessSetup.h"
#include "core/Settings.h"
#include "data/ClinicData.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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

// Whether the process has a file open whose path ends so.
bool holds(pid_t pid, const char *ending)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QString end = QString::fromLatin1(ending);
    for (const QFileInfo &f : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (f.symLinkTarget().endsWith(end)) return true;
    return false;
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
        // Maps of top-level windows, and the answers to pings sent to the root.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    ~PrivateX()
    {
        if (c) xcb_disconnect(c);
        endServer(pid);
    }

    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    std::string title(xcb_window_t w) const
    {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256), nullptr);
        std::string t;
        if (r) t.assign(static_cast<const char *>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
        free(r);
        return t;
    }

    bool focused(xcb_window_t w) const
    {
        xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const bool yes = r && r->focus == w;
        free(r);
        return yes;
    }

    // What a window manager asks to see that a window's program still
    // handles its events; the toolkit answers on the root window.
    void ping(xcb_window_t w, uint32_t stamp) const
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("_NET_WM_PING");
        e.data.data32[1] = stamp;
        e.data.data32[2] = w;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
        xcb_flush(c);
    }

    struct Start {
        double mainWindow = -1, login = -1;
        bool localOpenAtMap = false;
    };

    // Milliseconds from the spawn to the first ordinary top-level window the
    // server maps, and to the login dialog taking typing; the process is
    // ended after.
    Start timeToLogin(const std::vector<std::string> &args, const std::string &cwd)
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) free(e);
        // The toolkit adds the program's name to the title.
        const std::string loginTitle = QStringLiteral("用户登录").toStdString();
        const xcb_atom_t pingAtom = atom("_NET_WM_PING");
        QElapsedTimer t;
        t.start();
        const pid_t child = spawn(args, display, cwd);
        if (child < 0) throw std::runtime_error("cannot start " + args[0]);
        Start s;
        xcb_window_t login = XCB_WINDOW_NONE;
        uint32_t pinged = 0;
        while (s.login < 0 && t.elapsed() < 20000) {
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&p, 1, login == XCB_WINDOW_NONE ? 100 : 2);
            while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
                const uint8_t type = e->response_type & 0x7f;
                if (type == XCB_MAP_NOTIFY) {
                    auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
                    if (!m->override_redirect) {
                        if (s.mainWindow < 0) {
                            s.mainWindow = double(t.nsecsElapsed()) / 1e6;
                            s.localOpenAtMap = holds(child, "/dat/pdxvo.db");
                        }
                        else if (login == XCB_WINDOW_NONE && title(m->window).rfind(loginTitle, 0) == 0) login = m->window;
                    }
                } else if (type == XCB_CLIENT_MESSAGE) {
                    auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                    if (m->data.data32[0] == pingAtom && m->data.data32[2] == login && pinged && m->data.data32[1] == pinged)
                        s.login = double(t.nsecsElapsed()) / 1e6;
                }
                free(e);
            }
            // The keyboard is the dialog's once the program gave it the focus;
            // a ping sent then is answered when the events before it are done.
            if (login != XCB_WINDOW_NONE && !pinged && focused(login)) ping(login, pinged = uint32_t(t.elapsed() + 1));
            if (s.login < 0 && waitpid(child, nullptr, WNOHANG) == child)
                throw std::runtime_error(args[0] + " ended before its login dialog took typing");
        }
        end(child);
        if (s.mainWindow < 0) throw std::runtime_error(args[0] + " showed no window in 20 s");
        if (login == XCB_WINDOW_NONE) throw std::runtime_error(args[0] + " showed no login dialog in 20 s");
        if (s.login < 0) throw std::runtime_error(args[0] + "'s login dialog took no typing in 20 s");
        return s;
    }
};

// The bare side: Qt, one maximised main window and, a second after, a modal
// dialog of one line box under the login's title, nothing else.
int bareStart(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.showMaximized();
    QTimer::singleShot(1000, &w, [&w] {
        QDialog d(&w);
        d.setWindowTitle(QStringLiteral("用户登录"));
        auto *box = new QLineEdit(&d);
        (new QVBoxLayout(&d))->addWidget(box);
        box->setFocus();
        d.exec();
    });
    return app.exec();
}

// The folder's server database, filled as the benchmarks fill theirs.
void fillDatabase(const QString &folder)
{
    TempProgramFolder scratch; // where a migration would put its backup
    Settings settings;
    Settings::setInstance(&settings);
    registerAllMigrations();
    {
        DataModule data;
        db::ConnectParams p;
        p.engine = db::Engine::SQLite;
        p.sqliteFile = QDir(folder).filePath(QStringLiteral("dat/hqlndb.db"));
        data.connectServer(p);
        QElapsedTimer t;
        t.start();
        ClinicData::fill(data.server(), bare::small() ? ClinicData::Scale::small() : ClinicData::Scale::full());
        std::printf("generated in %.1f s\n", double(t.elapsed()) / 1000);
    }
    Settings::setInstance(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    if (argc > 1 && std::string(argv[1]) == "--bare-start") return bareStart(argc, argv);
    QCoreApplication app(argc, argv);
    QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("VELMORA_PROGRAM");
    if (program.isEmpty()) program = QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora/velmora");
    // Five on the small data: the median of three starts beside other work
    // came within 4 % of the bound.
    const int runs = bare::small() ? 5 : 11;
    // In CI, beside other work on two cores, only a start gone badly wrong fails.
    const double mainBudget = bare::budget(300, 1500);
    const bare::Bound mainBound(mainBudget, 2,
                                "before its window the program reads its settings and the Chinese translations and builds its "
                                "menu tree, side buttons and status bar; the bare window is empty");
    const double partSecond = 1000;
    const char *mainLine = "start to main window on screen (real X)";
    const char *loginLine = "start to login dialog taking typing (real X)";
    // What the time of a start on the small data cannot tell: whether the
    // window waits for the local database. Seen from outside when the window
    // is mapped, a healthy start opens it a paint later, so the bench, late to
    // look, may see it open now and then; a start that opens it first, always.
    const char *openLine = "  starts with the local database open as the window went up (count)";
    const bare::Bound openBound(runs);
    try {
        if (!QFileInfo(program).isExecutable()) throw std::runtime_error("no program at " + program.toStdString());
        // The program keeps its files beside itself: a copy in a folder of its own.
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("velmora"));
        if (!QFile::copy(program, copy)) throw std::runtime_error("cannot copy the program");
        QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
        PrivateX x;
        const std::vector<std::string> own{copy.toStdString()};
        const std::vector<std::string> bareArgs{QCoreApplication::applicationFilePath().toStdString(), "--bare-start"};
        x.timeToLogin(own, folder.path().toStdString()); // the first start lays the folder out
        fillDatabase(folder.path());
        x.timeToLogin(bareArgs, folder.path().toStdString());
        bare::lines() << bare::againOnce([&] {
            std::vector<double> ownMain, bareMain, ownLogin, bareLogin;
            int openAtMap = 0;
            for (int i = 0; i < runs; ++i) {
                const PrivateX::Start o = x.timeToLogin(own, folder.path().toStdString());
                openAtMap += o.localOpenAtMap;
                const PrivateX::Start b = x.timeToLogin(bareArgs, folder.path().toStdString());
                ownMain.push_back(o.mainWindow);
                ownLogin.push_back(o.login);
                bareMain.push_back(b.mainWindow);
                bareLogin.push_back(b.login);
            }
            return QList<bare::Line>{{mainLine, bare::median(ownMain), bare::median(bareMain), mainBound, {},
                                      bare::best(ownMain), bare::best(bareMain)},
                                     {loginLine, bare::median(ownLogin), bare::median(bareLogin), mainBudget + partSecond, {},
                                      bare::best(ownLogin), bare::best(bareLogin)},
                                     {openLine, double(openAtMap), 0, openBound, {}}};
        });
    } catch (const std::exception &e) {
        bare::lines().append({mainLine, 0, 0, mainBound, e.what()});
        bare::lines().append({loginLine, 0, 0, mainBudget + partSecond, e.what()});
        bare::lines().append({openLine, 0, 0, openBound, e.what()});
    }
    return bare::finish();
}
