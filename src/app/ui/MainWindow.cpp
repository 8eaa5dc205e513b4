#include "app/ui/MainWindow.h"

#include "admin/MainMenuItems.h"
#include "admin/ui/LoginDialog.h"
#include "app/ScreenRights.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/MainMenu.h"
#include "app/ui/NavigationBar.h"
#include "core/ui/ProgramIcon.h"
#include "core/ui/TextFit.h"
#include "core/DataModule.h"
#include "core/Dates.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/ui/Help.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QWindow>

namespace {

// The client-area picture: drawn, so that it stretches with the frame.
class PictureArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QMdiArea::resizeEvent(e);
        const QSize s = viewport()->size();
        if (s.isEmpty()) return;
        QPixmap pm(s);
        QPainter p(&pm);
        QLinearGradient g(0, 0, s.width(), s.height());
        g.setColorAt(0, QColor(0xE8, 0xF1, 0xE4));
        g.setColorAt(1, QColor(0xB9, 0xD3, 0xC0));
        p.fillRect(pm.rect(), g);
        const QString title = QStringLiteral("Velmora 中医推拿馆管理系统");
        QFont f = font();
        f.setPointSize(qMax(18, s.height() / 14));
        f.setBold(true);
        p.setFont(TextFit::fitting(f, title, s));
        p.setPen(QColor(0x2E, 0x5E, 0x4E, 160));
        p.drawText(pm.rect(), Qt::AlignCenter, title);
        p.end();
        setBackground(pm);
    }
};

using CloseKind = ScreenHost::CloseKind;

struct SideButton {
    const char *name;
    const char *caption;
    CloseKind close;
    const char *opens;  // menu item whose screen it opens, or its own registry key
    const char *title;  // placeholder title when `opens` is not a menu item
    bool hidden;
    // The menu item whose enabled state it tests instead of its screen's own right.
    const char *tests = nullptr;
};

// The left panel, top to bottom. The two hidden buttons without `opens` have
// no command. Each opens its screen through the dispatch, which tests the
// screen's right, or the item the button names: the template designer's
// tests its top-level menu, always enabled, and so opens for every operator.
const SideButton kSideButtons[] = {
    {"spSkinSpeedButton1", "电子病历管理", CloseKind::All, "s_ftyd", nullptr, false},
    {"spSkinSpeedButton2", "治疗收费管理", CloseKind::All, "s_qtcy", nullptr, false},
    {"spSkinSpeedButton3", "办理新卡", CloseKind::All, "s_blxk", nullptr, false},
    {"spSkinSpeedButton4", "商品(治疗项目)", CloseKind::All, "N18", nullptr, false},
    {"spSkinSpeedButton5", "门诊病历模板管理", CloseKind::All, "N6", nullptr, false, "m_jcsjgl"},
    {"spSkinSpeedButton8", "营业查询", CloseKind::KeepTableBoard, "s_fyxhcx", nullptr, false},
    {"spSkinSpeedButton7", "积分兑换", CloseKind::KeepTableBoard, "s_jfdh", nullptr, true},
    // Not a menu item: the auxiliary-parameters screen registers under the
    // button's own name.
    {"spSkinSpeedButton10", "辅助参数设置", CloseKind::All, "spSkinSpeedButton10", "辅助参数设置", false},
    {"spSkinSpeedButton6", "每笔结帐明细查询", CloseKind::All, nullptr, nullptr, true},
    {"spSkinSpeedButton9", "帐单补打印", CloseKind::All, nullptr, nullptr, true},
};

CloseKind closeKind(MainMenuItems::Close c)
{
    return c == MainMenuItems::Close::KeepTableBoard ? CloseKind::KeepTableBoard : CloseKind::All;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Velmora网络版"));
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    side_ = new QWidget(central);
    side_->setObjectName(QStringLiteral("sidePanel"));
    // Narrow enough that beside the navigation bar a 1024-wide screen keeps
    // room for the work screens; the longest caption still reads whole.
    side_->setFixedWidth(124);
    sideLayout_ = new QVBoxLayout(side_);
    sideLayout_->setContentsMargins(4, 4, 4, 4);
    area_ = new PictureArea(central);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(side_);
    row->addWidget(area_, 1);
    row_ = row;
    setCentralWidget(central);

    const char *captions[4] = {"当前操作员：", "", "日期：", ""};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(QString::fromUtf8(captions[i]), this);
        panels_[i]->setFixedWidth(160);
        if (i % 2 == 0) panels_[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(panels_[i]);
    }
    host_ = new ScreenHost(area_, this);

    menu_ = new MainMenu(menuBar(), this);
    connect(menu_, &MainMenu::chosen, this, &MainWindow::choose);
    // The help item is never shown: F1 shows help in every window.
    Help::installF1Key();
    // From any open screen the keyboard reaches the side buttons and the
    // navigation bar: F6 goes on to the next pane, Shift+F6 back.
    auto *f6 = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(f6, &QShortcut::activated, this, [this] { focusNextPane(1); });
    auto *shiftF6 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(shiftF6, &QShortcut::activated, this, [this] { focusNextPane(-1); });
    installButtonEnterKeys();
    buildSideButtons();
    login_ = [](MainWindow &w) { w.runLoginDialog(); };

    timer1_.setSingleShot(true);
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &MainWindow::Timer1Timer);
}

MainWindow::~MainWindow() = default;

void MainWindow::showFillingScreen()
{
    // Without a window manager nothing acts on the maximised state and the
    // window keeps its own size, too small for the work screens.
    if (QScreen *s = screen()) setGeometry(s->availableGeometry());
    showMaximized();
}

void MainWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (shown_) return;
    shown_ = true;
    // The window goes up before the local database is opened and checked: that
    // waits until the window is on screen and painted. Nothing typed or
    // clicked is handled before it, since it is queued ahead of any input made
    // after the window appeared.
    if (QWindow *w = windowHandle()) w->installEventFilter(this);
    else startRunSoon();
    // A window the desktop never exposes (started minimised) still runs.
    QTimer::singleShot(1000, this, &MainWindow::startRunSoon);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) startRunSoon();
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::startRunSoon()
{
    if (runStarted_) return;
    runStarted_ = true;
    if (QWindow *w = windowHandle()) w->removeEventFilter(this);
    // After the expose that paints the window has been handled. The icon is
    // painted text: the frame shows it a moment later.
    QTimer::singleShot(0, this, [this] {
        setWindowIcon(programIcon());
        if (startRun()) timer1_.start();
    });
}

bool MainWindow::startRun()
{
    const auto end = [this](const QString &message) {
        Prompt::get().message(this, QStringLiteral("提示"), message, Prompt::Icon::Critical);
        emit runEnded(1);
        return false;
    };
    // A mistyped engine or port would log in on another database than the
    // clinic's, or on none: the run ends before any database is opened or made.
    if (const QString problem = Settings::instance().databaseProblem(); !problem.isEmpty()) return end(problem);
    try {
        DataModule::instance().openLocal();
    } catch (const std::exception &e) {
        const auto *refusal = dynamic_cast<const db::DbError *>(&e);
        if (refusal && refusal->kind() == db::DbError::Kind::Left) {
            emit runEnded(0);
            return false;
        }
        return end(refusal && refusal->refusesTheDatabase() ? refusal->message() : QStringLiteral("bddata error"));
    }
    Session &s = Session::current();
    s.ChildFormTop = 0;
    s.ChildFormLeft = 0;
    s.BusinessDate = QDate::currentDate();
    s.DeductStockAtCheckout = QStringLiteral("是");
    Settings &g = Settings::instance();
    g.FullHourMinutes = QStringLiteral("45");
    g.HalfHourMinutes = QStringLiteral("30");
    g.StockDocLinesPerPage = QStringLiteral("200");
    return true;
}

void MainWindow::Timer1Timer()
{
    timer1_.stop();
    if (login_) login_(*this);
    Session &s = Session::current();
    if (!s.LoginSucceeded) {
        close();
        emit runEnded(0);
    }
    s.BusinessDate = QDate::currentDate();
    if (s.OperatorRowFound && afterLogin_) afterLogin_(*this);
}

void MainWindow::runLoginDialog()
{
    Login::Hooks hooks;
    hooks.applyRights = [this](const QStringList &granted) { menu_->applyRights(granted); };
    hooks.showOperator = [this](const QString &name, const QString &date) {
        panels_[1]->setText(name);
        panels_[3]->setText(date);
    };
    LoginDialog dialog(std::move(hooks), this);
    runDialog(dialog);
}

QAction *MainWindow::menuAction(const QString &itemName) const
{
    return menu_->action(itemName);
}

QAbstractButton *MainWindow::sideButton(const QString &name) const
{
    return side_->findChild<QAbstractButton *>(name);
}

QString MainWindow::sideButtonTests(const QString &name)
{
    for (const SideButton &b : kSideButtons)
        if (name == QLatin1String(b.name)) return QString::fromLatin1(b.tests);
    return {};
}

void MainWindow::buildSideButtons()
{
    for (const SideButton &b : kSideButtons) {
        auto *button = new QPushButton(QString::fromUtf8(b.caption), side_);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setMinimumHeight(48);
        button->setVisible(!b.hidden);
        sideLayout_->addWidget(button);
        if (!b.opens) continue;
        connect(button, &QPushButton::clicked, this, [this, &b] {
            guarded(this, [this, &b] {
                const QString key = QString::fromLatin1(b.opens);
                const MainMenuItems::Item *item = MainMenuItems::find(key);
                openScreen(item ? item->screenKey : key, item ? item->title : QString::fromUtf8(b.title), b.close,
                           QString::fromLatin1(b.tests));
            });
        });
    }
    // Hidden: reconnects the server database.
    auto *reconnect = new QPushButton(QStringLiteral("重新连接"), side_);
    reconnect->setObjectName(QStringLiteral("BitBtn1"));
    reconnect->setVisible(false);
    sideLayout_->addWidget(reconnect);
    connect(reconnect, &QPushButton::clicked, this, [] { DataModule::instance().reconnectServer(); });
    sideLayout_->addStretch();
}

void MainWindow::choose(const QString &itemName)
{
    const MainMenuItems::Item *item = MainMenuItems::find(itemName);
    if (!item) return;
    guarded(this, [this, item] {
        switch (item->kind) {
        case MainMenuItems::Kind::Screen:
            openScreen(item->screenKey, item->title, closeKind(item->close));
            break;
        case MainMenuItems::Kind::Manual:
            openManual();
            break;
        case MainMenuItems::Kind::About: {
            AboutDialog about(this);
            runDialog(about);
            break;
        }
        case MainMenuItems::Kind::Exit:
            close();
            break;
        default:
            break;
        }
    });
}

bool MainWindow::mayOpen(const QString &key) const
{
    return ScreenRights::mayOpen(key, [this](const QString &item) { return menu_->isEnabled(item); });
}

void MainWindow::openScreen(const QString &key, const QString &title, ScreenHost::CloseKind kind, const QString &tested)
{
    // Every road comes through here: a refusal closes nothing.
    if (tested.isEmpty() ? !mayOpen(key) : !menu_->isEnabled(tested)) {
        Prompt::info(this, ScreenRights::refusal());
        return;
    }
    // Closing first also closes this screen when it is open, so choosing an
    // item again opens it anew.
    host_->closeOthers(kind);
    const ScreenRegistry::Factory factory = ScreenRegistry::find(key);
    host_->open(key, kind, factory ? factory : [title]() -> WorkScreen * { return new PlaceholderScreen(title); });
}

NavigationBar *MainWindow::navigationBar()
{
    // Made when first wanted: it is hidden by default, and its forty buttons
    // would hold up the window's first appearance.
    if (!nav_) {
        nav_ = new NavigationBar(
            [this](const NavigationBar::Button &b) { chooseFromBar(b.caption, b.opens, b.close); },
            centralWidget());
        nav_->setVisible(false);
        row_->insertWidget(1, nav_);
    }
    return nav_;
}

namespace {

// The control a pane's focus goes to: the one it had last, else its first
// that takes the focus.
QWidget *focusTarget(QWidget *pane)
{
    const auto takes = [pane](QWidget *w) {
        return w && w != pane && pane->isAncestorOf(w) && w->isVisible() && w->isEnabled()
               && (w->focusPolicy() & Qt::TabFocus);
    };
    if (QWidget *last = pane->focusWidget(); takes(last)) return last;
    for (QWidget *w = pane->nextInFocusChain(); w && w != pane; w = w->nextInFocusChain())
        if (takes(w)) return w;
    return nullptr;
}

} // namespace

void MainWindow::focusNextPane(int step)
{
    // The open screen, the side buttons, the navigation bar, as they stand on screen.
    QList<QWidget *> panes;
    QMdiSubWindow *sub = area_->activeSubWindow() ? area_->activeSubWindow() : area_->currentSubWindow();
    if (!sub && !area_->subWindowList().isEmpty()) sub = area_->subWindowList().last();
    if (sub && sub->widget() && sub->isVisible()) panes << sub->widget();
    panes << side_;
    if (nav_ && nav_->isVisible()) panes << nav_;
    QWidget *now = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < panes.size(); ++i)
        if (now && (now == panes[i] || panes[i]->isAncestorOf(now))) at = i;
    // From outside every pane (the menu bar, nothing) F6 starts at the side buttons.
    if (at < 0) at = panes.indexOf(side_) - step;
    for (qsizetype n = 1; n <= panes.size(); ++n) {
        QWidget *pane = panes[((at + n * step) % panes.size() + panes.size()) % panes.size()];
        if (pane == now || pane->isAncestorOf(now)) break;
        if (QWidget *target = focusTarget(pane)) {
            if (sub && pane == sub->widget()) area_->setActiveSubWindow(sub);
            target->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

void MainWindow::showHiddenFunctions(bool shown)
{
    if (shown || nav_) navigationBar()->setVisible(shown);
    // Rights stay with the menu: a shown item the operator lacks stays disabled.
    for (const MainMenuItems::Item &it : MainMenuItems::all())
        if (it.hidden())
            if (QAction *a = menu_->action(it.name)) a->setVisible(shown);
    // A hidden side button without a command stays hidden: it would do nothing.
    for (const SideButton &b : kSideButtons)
        if (b.hidden && b.opens)
            if (QAbstractButton *button = sideButton(QString::fromLatin1(b.name))) button->setVisible(shown);
}

void MainWindow::chooseFromBar(const QString &caption, const QString &key, ScreenHost::CloseKind kind)
{
    guarded(this, [&] {
        // Announced only to an operator who may open it.
        if (!ScreenRegistry::find(key) && mayOpen(key)) {
            Prompt::info(this, QStringLiteral("“%1”功能尚未提供！").arg(caption));
            return;
        }
        openScreen(key, caption, kind);
    });
}

void MainWindow::openManual()
{
    // Shown inside the program, from the contents page: a workstation may have
    // no browser. The manual file in the program folder is there to print.
    Help::showTopic(this, 0);
}

bool MainWindow::FormCloseQuery()
{
    Session &s = Session::current();
    if (!s.LoggedIn) return true;
    try {
        const QString stamp = QStringLiteral("退出时间：") + Dates::clockText(QTime::currentTime());
        db::Query(DataModule::instance().server(),
                  QStringLiteral("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:yhmc,:sbsj,:xbsj,:drq)"))
            .bind(QStringLiteral("yhmc"), s.OperatorName)
            .bind(QStringLiteral("sbsj"), stamp)
            .bind(QStringLiteral("xbsj"), stamp)
            .bind(QStringLiteral("drq"), QDate::currentDate())
            .exec();
    } catch (const std::exception &e) {
        Prompt::get().message(this, QStringLiteral("提示"), QString::fromUtf8(e.what()), Prompt::Icon::Critical);
        return false;
    }
    s.LoggedIn = false; // one logout row, even if closing is asked twice
    return true;
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // An export still walking a screen's rows would lose its grid under it.
    for (WorkScreen *s : host_->openScreens())
        if (s->isBusy()) {
            e->ignore();
            return;
        }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    host_->closeOthers(ScreenHost::CloseKind::All);
    e->accept();
}
