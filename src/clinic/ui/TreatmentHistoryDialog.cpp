/*
 * Lists the charged treatment lines of one card holder between two dates and exports them to
 * Excel. The constructor builds the widgets, sets a default range and runs query() once, so the
 * first list is fetched before the dialog is shown. query() reads both date boxes as text, gets
 * the rows from the server and puts them into the model behind the grid. The holder is copied at
 * construction and doesn't change afterwards.
 */
#include "clinic/ui/TreatmentHistoryDialog.h"

#include "clinic/MedicalRecord.h"
#include "clinic/VisitHistory.h"
#include "core/DataModule.h"
#include "core/db/Query.h"
#include "core/db/RowsModel.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/ListView.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QList<db::RowsModel::Column> kHistoryColumns{
    {QStringLiteral("xmmc"), QStringLiteral("项目名称")}, {QStringLiteral("cpbz"), QStringLiteral("项目类别")},
    {QStringLiteral("sl"), QStringLiteral("消费数量"), true},   {QStringLiteral("dj"), QStringLiteral("单价"), true, true, true},
    {QStringLiteral("xhje"), QStringLiteral("消费金额"), true, true}, {QStringLiteral("yhje"), QStringLiteral("优惠金额"), true, true},
    {QStringLiteral("yhhje"), QStringLiteral("折扣后金额"), true, true}, {QStringLiteral("kzk"), QStringLiteral("打几折"), true},
    {QStringLiteral("khmc"), QStringLiteral("会员名称")}, {QStringLiteral("xhrq"), QStringLiteral("日期")}};

} // namespace

TreatmentHistoryDialog::TreatmentHistoryDialog(const CardHistory::Holder &holder, QWidget *parent)
    : QDialog(parent), holder_(holder)
{
    setWindowTitle(QStringLiteral("历史治疗项目查询"));
    // The default range reaches 400 days back from today. Both boxes hold plain text, which
    // query() passes on unchanged.
    from = new QLineEdit(QDate::currentDate().addDays(-400).toString(QStringLiteral("yyyy-MM-dd")), this);
    to = new QLineEdit(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), this);
    card = new QLineEdit(holder.number, this);
    // Read-only because query() searches by holder_; text typed here would have no effect.
    card->setReadOnly(true);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    rows = new db::RowsModel(kHistoryColumns, this);
    grid = makeListView(this, rows);
    // Buttons in a QDialog are auto-default, so Enter in a date box could otherwise press one of
    // them.
    for (QPushButton *b : {findButton, exportButton, backButton}) b->setAutoDefault(false);
    auto *top = QueryPanel::line(
        this, {{QStringLiteral("日期从"), from}, {QStringLiteral("到"), to}, {QStringLiteral("卡号"), card}},
        {findButton, exportButton, backButton});
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(grid, 1);
    resize(900, 500);
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (rows->rowCount() > 0) ExportGridViaExcel(grid);
    });
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    // Must come after rows and grid are created, since query() uses both.
    guarded(this, [&] { query(); });
    setUpEnterKeys(this);
}

void TreatmentHistoryDialog::query()
{
    try {
        // If openHistory() throws, show() is not reached and the rows listed before stay in place.
        rows->show(VisitHistory::openHistory(DataModule::instance().server(), holder_, from->text(), to->text()));
        listFilled(grid);
    } catch (const RecordError &e) {
        Prompt::info(this, e.message());
    }
}
