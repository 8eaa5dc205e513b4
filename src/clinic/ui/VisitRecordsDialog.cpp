/*
 * Shows the visit lines of one record number and card with their gross and net totals. The
 * constructor reads no data. load() fetches without dates and returns false when there is nothing,
 * which tells the caller whether the dialog has anything to show; query() repeats the fetch for
 * the dates in the boxes. Both pass their result to showLines(), which numbers the rows, fills the
 * grid and sets the totals.
 */
#include "clinic/ui/VisitRecordsDialog.h"

#include "clinic/MedicalRecord.h"
#include "clinic/VisitHistory.h"
#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/DataGrid.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The _n field is filled in by showLines() as a running number.
const QList<DataGrid::Column> kVisitColumns{
    {QStringLiteral("_n"), QStringLiteral("序号")},           {QStringLiteral("xmmc"), QStringLiteral("项目名称")},
    {QStringLiteral("cpbz"), QStringLiteral("项目类别")},     {QStringLiteral("sl"), QStringLiteral("消费数量"), true},
    {QStringLiteral("dj"), QStringLiteral("单价"), true},           {QStringLiteral("xhje"), QStringLiteral("消费金额"), true, true},
    {QStringLiteral("yhje"), QStringLiteral("优惠金额"), true, true},     {QStringLiteral("yhhje"), QStringLiteral("折扣后金额"), true, true},
    {QStringLiteral("kzk"), QStringLiteral("打几折"), true},        {QStringLiteral("khkh"), QStringLiteral("会员卡号/病历号")},
    {QStringLiteral("khmc"), QStringLiteral("姓名")},         {QStringLiteral("dxhrq"), QStringLiteral("消费日期")},
    {QStringLiteral("jsr"), QStringLiteral("操作员")},        {QStringLiteral("klx"), QStringLiteral("卡类型")},
    {QStringLiteral("sfcsk"), QStringLiteral("是否次数卡")},  {QStringLiteral("jsbh"), QStringLiteral("技师编号")},
    {QStringLiteral("jsxm"), QStringLiteral("技师姓名")},     {QStringLiteral("xhpzh"), QStringLiteral("自动流水号")}};

} // namespace

VisitRecordsDialog::VisitRecordsDialog(const QString &recordNumber, const CardHistory::Holder &card, QWidget *parent)
    : QDialog(parent), recordNumber_(recordNumber), card_(card)
{
    setWindowTitle(QStringLiteral("就诊记录信息"));
    from = new DateBox(this);
    to = new DateBox(this);
    // A preset for query(); load() doesn't look at these boxes.
    QueryPanel::setLastDays(from, to, 90);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    grid = DataGrid::make(this, kVisitColumns);
    for (QPushButton *b : {findButton, exportButton, backButton}) b->setAutoDefault(false);
    auto *top = QueryPanel::line(this, {{QStringLiteral("日期从"), from}, {QStringLiteral("到"), to}},
                                 {findButton, exportButton, backButton});
    auto *bar = new QStatusBar(this);
    // The labels are taken in the order of the captions, index 0 for gross and 1 for net, so
    // reordering the captions means changing both lines below.
    const QList<QLabel *> values = StatusPairs::add(bar, {QStringLiteral("消费金额合计："), QStringLiteral("折扣后金额合计：")}, Money().shown());
    gross = values.value(0);
    net = values.value(1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(grid, 1);
    all->addWidget(bar);
    resize(1000, 560);
    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // The first column is the running number _n, which is left out of the export. An empty
        // grid isn't exported.
        if (grid->rowCount() > 0) ExportGridToXlsSkipFirstColumn(grid);
    });
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this, EnterKeys::Nothing);
}

namespace {

// lines is taken by value because the loop adds _n to its rows, and the caller's copy stays as it
// was. Three rows get the numbers 1, 2 and 3 from i = 0, 1 and 2.
void showLines(QTableWidget *grid, QLabel *gross, QLabel *net, VisitHistory::Lines lines)
{
    for (int i = 0; i < lines.rows.size(); ++i) lines.rows[i].insert(QStringLiteral("_n"), i + 1);
    DataGrid::fill(grid, kVisitColumns, lines.rows);
    gross->setText(lines.gross.toString(2));
    net->setText(lines.net.toString(2));
}

} // namespace

bool VisitRecordsDialog::load()
{
    // Nothing is caught here, unlike in query(), so a RecordError goes on to the caller.
    VisitHistory::Lines lines = VisitHistory::visits(DataModule::instance().server(), recordNumber_, card_);
    if (lines.rows.isEmpty()) {
        // The message belongs to the parent window, because this dialog may not be on screen yet.
        Prompt::info(parentWidget(), QStringLiteral("没有查询到您需要的记录！"));
        return false;
    }
    showLines(grid, gross, net, lines);
    return true;
}

void VisitRecordsDialog::query()
{
    // Emptied first, so a fetch that fails leaves no rows of the previous range behind.
    grid->setRowCount(0);
    try {
        showLines(grid, gross, net,
                  VisitHistory::visits(DataModule::instance().server(), recordNumber_, card_, from->text(), to->text()));
    } catch (const RecordError &e) {
        Prompt::info(this, e.message());
    }
}
