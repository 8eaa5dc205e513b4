#include "app/ui/MainWindow.h"

#include "core/DataModule.h"
#include "core/Dates.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QStatusBar>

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
        QFont f = font();
        f.setPointSize(qMax(18, s.height() / 14));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x2E, 0x5E, 0x4E, 160));
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Velmora 中医推拿馆管理系统"));
        p.end();
        setBackground(pm);
    }
};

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
    side_->setFixedWidth(140);
    sideLayout_ = new QVBoxLayout(side_);
    sideLayout_->setContentsMargins(4, 4, 4, 4);
    area_ = new PictureArea(central);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(side_);
    row->addWidget(area_, 1);
    setCentralWidget(central);

    const char *captions[4] = {"当前操作员：", "", "日期：", ""};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(QString::fromUtf8(captions[i]), this);
        panels_[i]->setFixedWidth(160);
        if (i % 2 == 0) panels_[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(panels_[i]);
    }
    host_ = new ScreenHost(area_, this);

    timer1_.setSingleShot(true);
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &MainWindow::Timer1Timer);
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (shown_) return;
    shown_ = true;
    if (startRun()) timer1_.start();
}

bool MainWindow::startRun()
{
    try {
        DataModule::instance().openLocal();
    } catch (const std::exception &) {
        Prompt::get().message(this, QStringLiteral("提示"), QStringLiteral("bddata error"), Prompt::Icon::Critical);
        emit runEnded(1);
        return false;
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
    if (afterLogin_) afterLogin_(*this);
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
