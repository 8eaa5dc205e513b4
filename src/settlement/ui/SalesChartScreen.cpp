/*
 * Draws sales as bar charts, one by day and one by month, under a single set of controls. The mode
 * buttons decide which chart is shown, and the handlers ask active() at the moment of the event,
 * so a change of style, depth, paging or zoom goes to the shown chart while the other keeps its
 * own. query() replaces the points of that chart, and updatePaging() then carries the chart's
 * state back to the page label and buttons. The constructor connects the signals before it sets
 * the opening values, because those values reach the chart through the handlers.
 */
#include "settlement/ui/SalesChartScreen.h"

#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "settlement/ManagerQueries.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

SalesChartView::SalesChartView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(480, 300);
}

// The chart is drawn again from its current state at each repaint, fitted to the whole widget.
// Code that changes `chart` must therefore call update(), or the old picture stays on screen.
void SalesChartView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    chart.draw(p, QRectF(rect()));
}

namespace {

// Texts of one mode, held as UTF-8 bytes, so readers convert them with QString::fromUtf8().
// caption becomes the window title; title and foot go into the chart.
struct ModeTexts {
    const char *caption, *title, *foot;
};
const ModeTexts kDaily{"日销售图示", "销售日统计", "日期："};
const ModeTexts kMonthly{"销售月图示", "销售月统计", "月份："};

}

SalesChartScreen::SalesChartScreen(QWidget *parent) : WorkScreen(QStringLiteral("销售分析图示"), parent)
{
    auto *conditions = new QGroupBox(this);
    auto *g = new QGridLayout(conditions);
    from = new DateBox(conditions);
    to = new DateBox(conditions);
    byDay = new QRadioButton(QStringLiteral("按日期"), conditions);
    byMonth = new QRadioButton(QStringLiteral("按月份"), conditions);
    // The group is exclusive by default: one mode goes off when the other goes on. active() and
    // showMode() rely on this when they test byMonth alone.
    auto *modes = new QButtonGroup(this);
    modes->addButton(byDay);
    modes->addButton(byMonth);
    findButton = new QPushButton(QStringLiteral("查询统计"), conditions);
    backButton = new QPushButton(QStringLiteral("返回"), conditions);
    QueryPanel::putDateRange(g, from, to, 0, 0);
    g->addWidget(byDay, 0, 4);
    g->addWidget(byMonth, 0, 5);
    g->addWidget(findButton, 0, 6);
    g->addWidget(backButton, 0, 7);

    style = new QComboBox(conditions);
    style->addItems(SalesChart::styleNames());
    view3d = new QCheckBox(QStringLiteral("立体"), conditions);
    depth = new QScrollBar(Qt::Horizontal, conditions);
    depth->setRange(1, 100);
    marks = new QCheckBox(QStringLiteral("标示1"), conditions);
    scaleLastPage = new QCheckBox(QStringLiteral("最后页自动处理"), conditions);
    QueryPanel::put(g, QStringLiteral("图形风格："), style, 1, 0);
    g->addWidget(view3d, 1, 2);
    auto *depthRow = new QHBoxLayout;
    depthRow->addWidget(new QLabel(QStringLiteral("平面"), conditions));
    depthRow->addWidget(depth, 1);
    depthRow->addWidget(new QLabel(QStringLiteral("立体"), conditions));
    g->addLayout(depthRow, 1, 3, 1, 2);
    g->addWidget(marks, 1, 5);
    g->addWidget(scaleLastPage, 1, 6, 1, 2);

    auto *perPageBox = new QGroupBox(QStringLiteral("页面记录数"), conditions);
    auto *pp = new QHBoxLayout(perPageBox);
    allPoints = new QRadioButton(QStringLiteral("全部"), perPageBox);
    somePoints = new QRadioButton(QStringLiteral("部分"), perPageBox);
    perPage = new QSpinBox(perPageBox);
    // 0 is the value the 全部 button sets, so the range has to include it.
    perPage->setRange(0, 100000);
    pp->addWidget(allPoints);
    pp->addWidget(somePoints);
    pp->addWidget(perPage);
    g->addWidget(perPageBox, 2, 0, 1, 3);
    pageLabel = new QLabel(conditions);
    firstButton = new QPushButton(QStringLiteral("最前页"), conditions);
    backPageButton = new QPushButton(QStringLiteral("前一页"), conditions);
    nextButton = new QPushButton(QStringLiteral("后一页"), conditions);
    lastButton = new QPushButton(QStringLiteral("最尾页"), conditions);
    zoomInButton = new QPushButton(QStringLiteral("放 大"), conditions);
    zoomOutButton = new QPushButton(QStringLiteral("缩 小"), conditions);
    resetButton = new QPushButton(QStringLiteral("重 设"), conditions);
    saveButton = new QPushButton(QStringLiteral("保存&S"), conditions);
    // Paging beside the page size, the view's buttons on a line below: in one
    // line they would not fit beside the navigation bar of a 1024-wide screen.
    auto *paging = new QHBoxLayout;
    paging->addWidget(new QLabel(QStringLiteral("页面位置："), conditions));
    paging->addWidget(pageLabel);
    for (QPushButton *b : {firstButton, backPageButton, nextButton, lastButton}) paging->addWidget(b);
    g->addLayout(paging, 2, 3, 1, 5);
    auto *view = new QHBoxLayout;
    for (QPushButton *b : {zoomInButton, zoomOutButton, resetButton, saveButton}) view->addWidget(b);
    view->addStretch();
    g->addLayout(view, 3, 3, 1, 5);

    dailyChart = new SalesChartView(this);
    monthlyChart = new SalesChartView(this);
    // The `view` bound here is the chart widget of the pair and hides the button layout of the
    // same name above.
    for (auto [view, texts] : {std::pair{dailyChart, kDaily}, std::pair{monthlyChart, kMonthly}}) {
        view->chart.title = QString::fromUtf8(texts.title);
        view->chart.foot = QString::fromUtf8(texts.foot);
    }
    auto *v = new QVBoxLayout(this);
    v->addWidget(conditions);
    // Both charts are placed with the same stretch, but showMode() hides one of them and the
    // layout gives a hidden widget no room, so the shown one fills the area.
    v->addWidget(dailyChart, 1);
    v->addWidget(monthlyChart, 1);

    // Wraps a change to one chart setting as a signal handler. active() is called when the signal
    // arrives, not when the connection is made, so the same control serves both charts.
    auto withChart = [this](auto change) {
        return [this, change](auto value) {
            change(active()->chart, value);
            active()->update();
        };
    };
    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    // One connection is enough, as byDay toggles on a switch in either direction. By the time it
    // signals, byMonth already has its new state.
    connect(byDay, &QRadioButton::toggled, this, [this] { showMode(); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    // Inside a parent, the parent is what gets closed; the screen closes itself only when it
    // stands as its own window.
    connect(backButton, &QPushButton::clicked, this, [this] { parentWidget() ? parentWidget()->close() : close(); });
    // The index is cast straight to SalesChart::Style, so styleNames() must list the names in the
    // order of the enum. An empty selection arrives as -1 and becomes 0. The items were added
    // before this connection, so filling the box changes no chart.
    connect(style, &QComboBox::currentIndexChanged, this,
            withChart([](SalesChart &c, int i) { c.style = SalesChart::Style(std::max(0, i)); }));
    // Written out instead of using withChart because the depth bar has to follow: it can be moved
    // only while the 3D view is on.
    connect(view3d, &QCheckBox::toggled, this, [this](bool on) {
        active()->chart.view3d = on;
        depth->setEnabled(on);
        active()->update();
    });
    connect(depth, &QScrollBar::valueChanged, this, withChart([](SalesChart &c, int d) { c.depth = d; }));
    connect(marks, &QCheckBox::toggled, this, withChart([](SalesChart &c, bool on) { c.marks = on; }));
    connect(scaleLastPage, &QCheckBox::toggled, this, withChart([](SalesChart &c, bool on) { c.scaleLastPage = on; }));
    // toggled also fires when the button goes off, hence the early return. Setting 0 passes
    // through the perPage handler below, which hands it to the chart and refreshes the paging.
    connect(allPoints, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        perPage->setValue(0);
        perPage->hide();
    });
    // After 全部 the box comes back holding 0, so the page size changes only when another number is
    // entered.
    connect(somePoints, &QRadioButton::toggled, this, [this](bool on) {
        if (on) perPage->show();
    });
    connect(perPage, &QSpinBox::valueChanged, this, [this](int n) {
        active()->chart.setPointsPerPage(n);
        updatePaging();
    });
    // move gets the shown chart and returns the page wanted, counted from 1: on page 3, 前一页 asks
    // for 2 and 后一页 for 4. updatePaging() then sets the buttons for the new page and repaints.
    auto paging2 = [this](auto move) {
        return [this, move] {
            SalesChart &c = active()->chart;
            c.setPage(move(c));
            updatePaging();
        };
    };
    connect(firstButton, &QPushButton::clicked, this, paging2([](SalesChart &) { return 1; }));
    connect(backPageButton, &QPushButton::clicked, this, paging2([](SalesChart &c) { return c.page() - 1; }));
    connect(nextButton, &QPushButton::clicked, this, paging2([](SalesChart &c) { return c.page() + 1; }));
    connect(lastButton, &QPushButton::clicked, this, paging2([](SalesChart &c) { return c.pageCount(); }));
    auto zoom = [this](double factor) {
        return [this, factor] {
            active()->chart.zoomBy(factor);
            resetButton->setEnabled(true);
            active()->update();
        };
    };
    connect(zoomInButton, &QPushButton::clicked, this, zoom(1.2));
    connect(zoomOutButton, &QPushButton::clicked, this, zoom(0.8));
    connect(resetButton, &QPushButton::clicked, this, [this] {
        active()->chart.undoZoom();
        resetButton->setEnabled(false);
        active()->update();
    });
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { save(); }); });

    // Opening: 6 points a page for the daily chart only; the monthly chart
    // keeps all its points until the box changes while it is shown.
    byDay->setChecked(true);
    // The boxes start unchecked and the numbers start at other values, so each setting here fires
    // its signal and is written into the chart by the handlers above. Moved before the
    // connections, these lines would change the controls but not the chart.
    view3d->setChecked(true);
    depth->setValue(15);
    marks->setChecked(true);
    scaleLastPage->setChecked(true);
    somePoints->setChecked(true);
    resetButton->setEnabled(false);
    perPage->setValue(6);
    showMode();
    QueryPanel::setLastDays(from, to, 0);
}

// Daily is the fallback: with neither button checked, as while the screen is being built, the
// daily chart is returned.
SalesChartView *SalesChartScreen::active() const
{
    return byMonth->isChecked() ? monthlyChart : dailyChart;
}

// Runs on a mode change, at opening and after a successful query. The paging refresh belongs here
// because each chart has its own page and zoom, and the buttons would otherwise still describe the
// chart just hidden.
void SalesChartScreen::showMode()
{
    const bool daily = !byMonth->isChecked();
    dailyChart->setVisible(daily);
    monthlyChart->setVisible(!daily);
    setWindowTitle(QString::fromUtf8((daily ? kDaily : kMonthly).caption));
    updatePaging();
}

// Reads the state from the chart instead of tracking it in the screen. 最尾页 follows 后一页 and 最前页
// follows 前一页, so on the first of three pages both backward buttons are off and both forward ones
// on. It ends with a repaint, which spares callers their own update().
void SalesChartScreen::updatePaging()
{
    const SalesChart &c = active()->chart;
    pageLabel->setText(c.pageLabel());
    backPageButton->setEnabled(c.canGoBack());
    nextButton->setEnabled(c.canGoOn());
    lastButton->setEnabled(nextButton->isEnabled());
    firstButton->setEnabled(backPageButton->isEnabled());
    resetButton->setEnabled(c.isZoomed());
    active()->update();
}

void SalesChartScreen::query()
{
    const auto [first, last] = ManagerQueries::dateRange(from->text(), to->text());
    const bool daily = !byMonth->isChecked();
    auto &server = DataModule::instance().server();
    const QList<SalesChart::Point> points =
        daily ? SalesChart::daily(server, first, last) : SalesChart::monthly(server, first, last);
    // An empty result returns before the chart is touched, so the points of the last successful
    // search stay on screen.
    if (points.isEmpty()) {
        Prompt::info(this, QStringLiteral("没有找到您需要的数据！"));
        return;
    }
    showMode();
    active()->chart.setPoints(points);
    // showMode() refreshed the paging while the old points were still in place, so the label and
    // buttons have to be read again after setPoints().
    updatePaging();
}

void SalesChartScreen::save()
{
    QString file = Prompt::get().saveFileName(this, QStringLiteral("保存图象文件"), QStringLiteral("ts.bmp"),
                                              QStringLiteral("Bitmaps (*.bmp)"));
    // An empty name means the chooser was cancelled. A name without a suffix gets one: "sales" is
    // saved as "sales.bmp".
    if (file.isEmpty()) return;
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".bmp");
    QString error;
    // The picture takes the size the chart has on screen at this moment, so a larger window gives
    // a larger bitmap. A failure is shown as a warning; success is silent.
    if (!active()->chart.saveBitmap(file, active()->size(), &error)) Prompt::warn(this, error);
}
