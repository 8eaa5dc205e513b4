/*
 * Runs a dated query and shows its rows and totals, with a subclass supplying the query itself.
 * The constructor builds the screen from the setup; query() turns the two date texts into a range,
 * calls the subclass's run() and keeps the answer in result, which preview and export consult
 * before doing anything. Filling and exporting go through shownGrid(), so a subclass can swap the
 * table without touching this flow. Optional buttons stay null when the setup leaves them out.
 */
#include "settlement/ui/ManagerQueryScreen.h"

#include "core/DataModule.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

ManagerQueryScreen::ManagerQueryScreen(const Setup &setup, QWidget *parent)
    : WorkScreen(setup.caption, parent), setup_(setup)
{
    conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    conditionGrid = new QGridLayout(conditions);
    from = new DateBox(conditions);
    to = new DateBox(conditions);
    QueryPanel::putDateRange(conditionGrid, from, to, 0, 0, QStringLiteral("结帐日期从"));

    buttons = new QHBoxLayout;
    findButton = new QPushButton(QStringLiteral("查询"), this);
    buttons->addWidget(findButton);
    // Decided by the setup and not by layoutKind(): a virtual called in this constructor would not
    // reach a subclass's override. A subclass that overrides layoutKind() still needs a layout in
    // its setup to get the button.
    if (setup.layout) {
        previewButton = new QPushButton(QStringLiteral("打印预览"), this);
        buttons->addWidget(previewButton);
        connect(previewButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { previewList(); }); });
    }
    if (setup.exportable) {
        exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
        buttons->addWidget(exportButton);
        connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { exportList(); }); });
    }
    backButton = new QPushButton(QStringLiteral("返回"), this);
    buttons->addWidget(backButton);
    buttons->addStretch();

    grid = DataGrid::make(this, setup.columns);
    status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    if (!setup.totals.isEmpty()) {
        QStringList captions;
        for (const auto &t : setup.totals) captions << t.first;
        const QList<QLabel *> labels = StatusPairs::add(status, captions);
        for (int i = 0; i < labels.size(); ++i) totals_.insert(captions[i], labels[i]);
    }

    auto *v = new QVBoxLayout(this);
    v->addWidget(conditions);
    v->addLayout(buttons);
    v->addWidget(grid, 1);
    v->addWidget(status);

    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { close_(); });
    from->setDate(QDate::currentDate().addDays(-setup.daysBack));
    to->setDate(QDate::currentDate());
}

void ManagerQueryScreen::close_()
{
    // Inside a host widget the direct parent is closed, not just this screen; without one the
    // screen closes itself.
    parentWidget() ? parentWidget()->close() : close();
}

void ManagerQueryScreen::focusAfterDates(QWidget *w)
{
    connect(to, &DateBox::picked, w, [w] { w->setFocus(); });
}

void ManagerQueryScreen::buttonsAfter(QWidget *lastCondition)
{
    QWidget *last = lastCondition;
    // Buttons the setup left out are null and skipped, so the chain stays unbroken: without export
    // it runs condition, query, preview, back.
    for (QWidget *b : {findButton, previewButton, exportButton, backButton})
        if (b) {
            setTabOrder(last, b);
            last = b;
        }
}

QString ManagerQueryScreen::totalText(const QString &caption) const
{
    const QLabel *l = totals_.value(caption);
    return l ? l->text() : QString();
}

void ManagerQueryScreen::query()
{
    const auto [first, last] = ManagerQueries::dateRange(from->text(), to->text(), setup_.dateMessage);
    // run() may throw Refused; result is replaced only after it returns, so a refused query leaves
    // the former rows and totals on screen.
    const ManagerQueries::Result r = run(first, last);
    if (r.isEmpty()) {
        result = {};
        show(result);
        for (const auto &t : setup_.totals) {
            // Keep matches neither test, so the totals of the previous query stay.
            if (setup_.emptyTotals == EmptyTotals::Clear) totals_[t.first]->clear();
            if (setup_.emptyTotals == EmptyTotals::Zero) totals_[t.first]->setText(Money().shown());
        }
        Prompt::info(this, setup_.emptyMessage);
        return;
    }
    result = r;
    show(result);
    for (const auto &t : setup_.totals) totals_[t.first]->setText(r.total(t.second));
}

void ManagerQueryScreen::show(const ManagerQueries::Result &r)
{
    QTableWidget *g = shownGrid();
    DataGrid::fill(g, shownColumns(), r.rows ? r.rows->maps() : QList<QVariantMap>());
    // Makes the first row current, so code that reads currentRow(), such as the bill details,
    // works without a click first.
    if (g->rowCount() > 0) g->setCurrentCell(0, 0);
}

void ManagerQueryScreen::previewList()
{
    const auto kind = layoutKind();
    if (result.isEmpty() || !kind) return;
    report::ReportOutput::preview(this, ManagerReportLayout(*kind, result.rows, printedTotals()));
}

void ManagerQueryScreen::exportList()
{
    if (result.isEmpty()) return;
    ExportGridViaExcel(shownGrid());
}
