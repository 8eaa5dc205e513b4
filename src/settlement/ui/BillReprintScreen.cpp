/*
 * Finds settled bills by number and date range and previews a chosen one for printing again.
 * search() checks the dates, asks BillPrint for the bills and fills the grid; reprint() takes the
 * bill's number from the current grid row and lets BillPrint load the bill and choose its layout.
 * Both use the same server connection, and the grid row is all that links them, so a reprint needs
 * an earlier search that found something.
 */
#include "settlement/ui/BillReprintScreen.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/report/RowSource.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "settlement/BillPrint.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

BillReprintScreen::BillReprintScreen(QWidget *parent) : WorkScreen(QStringLiteral("帐单补打印"), parent)
{
    // Set before the grid is made, because DataGrid::make() takes this list and search() passes
    // the same one to each fill.
    columns_ = {{QStringLiteral("fjh"), QStringLiteral("餐台号")},
                {QStringLiteral("djsj"), QStringLiteral("就餐时间")},
                {QStringLiteral("jzsj"), QStringLiteral("结帐时间")},
                {QStringLiteral("zkhje"), QStringLiteral("总金额"), true, true},
                {QStringLiteral("btje"), QStringLiteral("吧台金额"), true, true},
                {QStringLiteral("cbje"), QStringLiteral("厨部金额"), true, true},
                {QStringLiteral("qtje"), QStringLiteral("其它金额"), true, true},
                {QStringLiteral("rs"), QStringLiteral("人数"), true},
                {QStringLiteral("fpje"), QStringLiteral("发票金额"), true, true},
                {QStringLiteral("zdlsh"), QStringLiteral("结帐单号")},
                {QStringLiteral("jzfs"), QStringLiteral("结帐方式")},
                {QStringLiteral("zjje"), QStringLiteral("赠卷金额"), true, true},
                {QStringLiteral("sgsryhje"), QStringLiteral("其它优惠金额"), true, true},
                {QStringLiteral("sgdh"), QStringLiteral("手工单号")}};
    auto *conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    number_ = new QLineEdit(conditions);
    from_ = new DateBox(conditions);
    to_ = new DateBox(conditions);
    from_->setDate(QDate::currentDate());
    to_->setDate(QDate::currentDate());
    auto *c = new QHBoxLayout(conditions);
    c->addWidget(new QLabel(QStringLiteral("结帐单号"), conditions));
    c->addWidget(number_);
    c->addWidget(new QLabel(QStringLiteral("消费日期从"), conditions));
    c->addWidget(from_);
    c->addWidget(new QLabel(QStringLiteral("到"), conditions));
    c->addWidget(to_);
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    auto *print = new QPushButton(QStringLiteral("补打印"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    grid_ = DataGrid::make(this, columns_);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(find);
    buttons->addWidget(print);
    buttons->addWidget(back);
    buttons->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addWidget(conditions);
    v->addLayout(buttons);
    v->addWidget(grid_);

    connect(from_, &DateBox::picked, this, [this] { to_->edit()->setFocus(); });
    connect(find, &QPushButton::clicked, this, [this] { guarded(this, [this] { search(); }); });
    connect(print, &QPushButton::clicked, this, [this] { guarded(this, [this] { reprint(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
}

void BillReprintScreen::search()
{
    // Both start as null dates, and a bound stays null when its box is empty.
    QDate bounds[2];
    DateBox *boxes[2] = {from_, to_};
    for (int i = 0; i < 2; ++i) {
        const QString text = boxes[i]->text().trimmed();
        // An empty box is allowed; only text that gives no valid date is refused.
        if (text.isEmpty()) continue;
        bounds[i] = boxes[i]->date();
        if (!bounds[i].isValid()) {
            Prompt::warn(this, QStringLiteral("'%1' 不是有效的日期").arg(text));
            // Leaves before the query, so the grid still shows the previous result.
            return;
        }
    }
    const report::RecordRows rows = BillPrint::settledBills(server(), number_->text(), bounds[0], bounds[1]);
    // Filled before the count is tested, so an empty result reaches the grid too.
    DataGrid::fill(grid_, columns_, rows.maps());
    if (rows.rowCount() == 0) Prompt::info(this, QStringLiteral("没有找到您需要的数据！"));
    else grid_->selectRow(0);
}

void BillReprintScreen::reprint()
{
    if (grid_->rowCount() == 0) return;
    // currentRow() is -1 when no row is current; the first row is then taken.
    const int r = grid_->currentRow() < 0 ? 0 : grid_->currentRow();
    // `reallsh` is not among columns_, so this relies on rowAt() returning fields beyond the shown
    // ones.
    const QString bill = DataGrid::rowAt(grid_, r).value(QStringLiteral("reallsh")).toString();
    const QString setting = Settings::instance().PrintLeftMargin;
    // The setting is free text and may not give a margin. It is tested before the bill is loaded,
    // and `*margin` below is valid only because of that test.
    const auto margin = BillPrint::leftMargin(setting);
    if (!margin) {
        Prompt::warn(this, QStringLiteral("'%1' 不是有效的整数值").arg(setting));
        return;
    }
    const BillPrint::Reprint p = BillPrint::reprint(server(), bill, BillPrint::company(server()), *margin);
    report::ReportOutput::preview(this, *BillPrint::layout(p));
}
