/*
 * Builds a form of search conditions with a list and three totals beneath it. query() checks the
 * two dates, copies the boxes into a filter, gives the rows found to the model and then shows the
 * totals that came with them. exportList() works on what the model holds at that moment, so its
 * content follows the last query and not conditions changed since.
 */
#include "inventory/ui/GoodsConsumptionScreen.h"

#include "core/DataModule.h"
#include "core/db/Query.h"
#include "core/db/RowsModel.h"
#include "core/ui/ListView.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/RefusedBox.h"
#include "inventory/StockDocument.h"
#include "inventory/StockQueries.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
using RC = db::RowsModel::Column;
}

GoodsConsumptionScreen::GoodsConsumptionScreen(QWidget *parent) : WorkScreen(QStringLiteral("商品消费出库查询"), parent)
{
    from = new DateBox(this);
    to = new DateBox(this);
    // Made in the order the screen reads, which Tab follows.
    product = new QLineEdit(this);
    branch = new QComboBox(this);
    state = new QComboBox(this);
    card = new QLineEdit(this);
    // Editable, so a state may also be typed. query() passes on the text and not an index, so
    // these captions are themselves the filter values.
    state->setEditable(true);
    state->addItems({QStringLiteral("所有"), QStringLiteral("正常消费"), QStringLiteral("冲正消费")});
    auto *box = QueryPanel::conditions(this,
                                       {{QStringLiteral("日期从"), from},
                                        {QStringLiteral("到"), to},
                                        {QStringLiteral("产品名称"), product},
                                        {QStringLiteral("分店名称"), branch},
                                        {QStringLiteral("记录状态"), state},
                                        {QStringLiteral("会员卡号"), card}},
                                       3);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = QueryPanel::buttons(this, {findButton, exportButton, backButton}, QueryPanel::clickQueryFirst());

    // Each entry starts with the field name and its heading. iid has to stay first, because the
    // grid hides it by position.
    const QList<RC> columns{RC{"iid", "iid"},          RC{"xhpzh", "自动流水号"}, RC{"spbh", "项目编号"},   RC{"xmmc", "项目名称"},
                RC{"xhgg", "规格"},        RC{"dw", "单位"},          RC{"sl", "消费数量", true},     RC{"dj", "单价", true, true, true},
                RC{"xhje", "消费金额", true, true},    RC{"yhje", "优惠金额", true, true},    RC{"yhhje", "折扣后金额", true, true}, RC{"kzk", "打几折", true},
                RC{"khkh", "会员卡号/病历号"}, RC{"khmc", "姓名"},    RC{"dxhrq", "消费日期"},  RC{"jsr", "操作员"},
                RC{"klx", "卡类型"},       RC{"sfcsk", "是否次数卡"}, RC{"fdmc", "分店名称"},   RC{"xhzt", "记录状态"}};
    rows = new db::RowsModel(columns, this);
    grid = makeListView(this, rows);
    grid->setColumnHidden(0, true);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The value labels are taken by index below, so the order of these captions decides which
    // total lands in which label.
    const auto values = StatusPairs::add(
        status, {QStringLiteral("消费金额合计："), QStringLiteral("折扣后金额合计："), QStringLiteral("总次数(数量)")});
    gross = values[0];
    net = values[1];
    quantity = values[2];
    // Shows a default amount in the same format that query() uses later, so that the two labels
    // are not blank before the first query.
    for (QLabel *amount : {gross, net}) amount->setText(Money().shown());
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(grid, 1);
    v->addWidget(status);

    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { exportList(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    // Enter in the first date goes straight on to the second.
    connect(from->edit(), &QLineEdit::returnPressed, this, [this] { to->edit()->setFocus(); });

    // Both dates get a value here, so the check for empty dates in query() concerns dates the user
    // has cleared.
    QueryPanel::setLastDays(from, to, 7);
    guarded(this, [&] { LookupBoxes::fillBranches(branch, server(), true); });
    state->setCurrentText(QStringLiteral("所有"));
}

void GoodsConsumptionScreen::query()
{
    if (from->text().trimmed().isEmpty() || to->text().trimmed().isEmpty()) {
        // When both dates are empty the first one is named; when only one is, the user is sent to
        // that one.
        refuseAt(this, from->text().trimmed().isEmpty() ? from : to, QStringLiteral("日期不能为空！"));
        return;
    }
    StockQueries::ConsumptionFilter f;
    // The conditions go over as they stand in the boxes; trimming is used only to test whether a
    // date is empty.
    f.from = from->text();
    f.to = to->text();
    f.product = product->text();
    f.branch = branch->currentText();
    f.state = state->currentText();
    f.card = card->text();
    StockQueries::OpenConsumption l = StockQueries::openConsumption(server(), f);
    // Only the rows member is moved into the model; the totals in the same result stay usable for
    // the labels below. Rows and totals come from one call, so they belong to the same filter.
    rows->show(std::move(l.rows));
    if (rows->rowCount() == 0) {
        Prompt::info(this, QStringLiteral("没有查询到您需要的数据！"));
        return;
    }
    listFilled(grid);
    gross->setText(l.totals.gross.shown());
    net->setText(l.totals.net.shown());
    quantity->setText(quantityText(l.totals.quantity));
}

void GoodsConsumptionScreen::exportList()
{
    // With an empty list nothing is written and no message appears.
    if (rows->rowCount() > 0) ExportGridToXls(grid);
}
