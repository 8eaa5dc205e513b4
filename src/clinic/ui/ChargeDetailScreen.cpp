/*
 * Searches charged treatment lines by date, card, technician, branch and record state, and shows
 * them with their totals. The constructor sets the starting filter but does not call query().
 * query() fills the rows model, and exportList() and reprint() work from what that model holds,
 * doing nothing while it is empty. Reprinting goes through the local database, where the receipt
 * is prepared before its document is built.
 */
#include "clinic/ui/ChargeDetailScreen.h"

#include "clinic/ChargeDetailQuery.h"
#include "clinic/TreatmentCharge.h"
#include "clinic/TreatmentReceipt.h"
#include "core/DataModule.h"
#include "core/db/Query.h"
#include "core/db/RowsModel.h"
#include "core/ui/ListView.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/LookupBoxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
using C = db::RowsModel::Column;
}

ChargeDetailScreen::ChargeDetailScreen(QWidget *parent) : WorkScreen(QStringLiteral("收费明细查询"), parent)
{
    from = new DateBox(this);
    to = new DateBox(this);
    card = new QLineEdit(this);
    technician = new QLineEdit(this);
    branch = new QComboBox(this);
    state = new QComboBox(this);
    state->addItems({QStringLiteral("所有"), QStringLiteral("正常消费"), QStringLiteral("冲正消费")});
    allKinds = new QRadioButton(QStringLiteral("所有"), this);
    storedValue = new QRadioButton(QStringLiteral("储值卡"), this);
    countCard = new QRadioButton(QStringLiteral("次数卡"), this);
    walkIn = new QRadioButton(QStringLiteral("非会员"), this);
    // Radio buttons under one parent exclude each other, so one kind is checked from the start and
    // query() can rely on it.
    allKinds->setChecked(true);
    QGridLayout *g = nullptr;
    auto *box = QueryPanel::conditions(this,
                                       {{QStringLiteral("日期从"), from},
                                        {QStringLiteral("到"), to},
                                        {QStringLiteral("卡号"), card},
                                        {QStringLiteral("技师姓名"), technician},
                                        {QStringLiteral("分店名称"), branch},
                                        {QStringLiteral("记录状态"), state}},
                                       3, &g);
    auto *kinds = new QHBoxLayout;
    for (QRadioButton *r : {allKinds, storedValue, countCard, walkIn}) kinds->addWidget(r);
    // Six conditions at three to a line take grid rows 0 and 1, so the kinds go into row 2 across
    // all six columns, three captions and three boxes.
    g->addLayout(kinds, 2, 0, 1, 6);
    // Choosing a kind of card replaces a typed card.
    for (QRadioButton *r : {allKinds, storedValue, countCard})
        connect(r, &QRadioButton::clicked, this, [this] { card->clear(); });

    findButton = new QPushButton(QStringLiteral("查询"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    reprintButton = new QPushButton(QStringLiteral("重打印"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons =
        QueryPanel::buttons(this, {findButton, exportButton, reprintButton, backButton}, QueryPanel::clickQueryFirst());

    // iid must stay the first column, because column 0 is hidden below. The keys are also the
    // names under which reprint() reads a row.
    const QList<C> columns{C{"iid", "iid"},          C{"xhpzh", "自动流水号"},   C{"spbh", "项目编号"},    C{"xmmc", "项目名称"},
                C{"xhgg", "规格"},        C{"dw", "单位"},            C{"sl", "消费数量", true},      C{"dj", "单价", true, true, true},
                C{"xhje", "消费金额", true, true},    C{"yhje", "优惠金额", true, true},      C{"yhhje", "折扣后金额", true, true}, C{"kzk", "打几折", true},
                C{"khkh", "会员卡号/病历号"}, C{"khmc", "名称"},       C{"dxhrq", "消费日期"},   C{"jsr", "操作员"},
                C{"klx", "卡类型"},       C{"sfcsk", "是否次数卡"},   C{"jsbh", "技师编号"},    C{"jsxm", "技师姓名"},
                C{"fdmc", "分店名称"},    C{"xhzt", "记录状态"}};
    rows = new db::RowsModel(columns, this);
    grid = makeListView(this, rows);
    grid->setColumnHidden(0, true);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The value labels are taken by position, so the order of the captions decides which total
    // each of them shows.
    const auto values = StatusPairs::add(
        status, {QStringLiteral("消费金额合计："), QStringLiteral("折扣后金额合计："), QStringLiteral("总次数(数量)")});
    gross = values[0];
    net = values[1];
    quantity = values[2];
    // Shows a zero amount in the usual money format before the first query.
    for (QLabel *amount : {gross, net}) amount->setText(Money().shown());
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(grid, 1);
    v->addWidget(status);

    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { exportList(); }); });
    connect(reprintButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { reprint(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { close(); });
    connect(from->edit(), &QLineEdit::returnPressed, this, [this] { to->edit()->setFocus(); });
    connect(to->edit(), &QLineEdit::returnPressed, this, [this] { card->setFocus(); });

    QueryPanel::setLastDays(from, to, 7);
    guarded(this, [&] { LookupBoxes::fillBranches(branch, server(), true); });
    state->setCurrentText(QStringLiteral("所有"));
}

// Reads the filter from the boxes, runs it and shows rows and totals. It is the one place here
// that fills the list.
void ChargeDetailScreen::query()
{
    using K = ChargeDetailQuery::CardKind;
    // Walk-in charges are searched under card 0000. The text stays in the box until one of the
    // other kinds is clicked, which clears it.
    if (walkIn->isChecked()) card->setText(QStringLiteral("0000"));
    ChargeDetailQuery::Filter f;
    f.from = from->text();
    f.to = to->text();
    f.card = card->text();
    // Anything but the three named kinds falls through to all cards, which covers the first
    // button.
    f.kind = storedValue->isChecked() ? K::StoredValue
             : countCard->isChecked() ? K::CountCard
             : walkIn->isChecked()    ? K::WalkIn
                                      : K::All;
    f.technician = technician->text();
    f.branch = branch->currentText();
    f.state = state->currentText();
    // Declared outside the try because it is used after it. A refused query shows its message and
    // returns before the list or the totals are touched.
    ChargeDetailQuery::Open r;
    try {
        r = ChargeDetailQuery::open(server(), f);
    } catch (const ChargeRefused &e) {
        Prompt::info(this, e.message());
        return;
    }
    // Replaced before the check for rows, so a search without a result also empties the grid.
    rows->show(r.rows);
    if (rows->rowCount() == 0) {
        Prompt::info(this, QStringLiteral("没有查询到您需要的数据！"));
        return;
    }
    listFilled(grid);
    // The totals come with the query result and are not added up from the model's rows.
    gross->setText(r.totals.gross.shown());
    net->setText(r.totals.net.shown());
    // The quantity is a plain number and passes through Money only to become text.
    quantity->setText(Money::fromDouble(r.totals.quantity).toPlainString());
}

void ChargeDetailScreen::exportList()
{
    if (rows->rowCount() > 0) ExportGridToXls(grid);
}

// Prints the receipt of the current line again. It needs a current row, since a filled list alone
// does not say which receipt is meant.
void ChargeDetailScreen::reprint()
{
    if (rows->rowCount() == 0 || !grid->currentIndex().isValid()) return;
    // The grid's row number is used directly as the model's, so a sorting proxy between the two
    // would need its index mapped first.
    const Row row = rows->row(grid->currentIndex().row());
    db::Database &local = DataModule::instance().local();
    // Must come first: it is given the local database, from which the document below is then
    // built. Without a document there is no preview.
    ChargeDetailQuery::fillReceipt(server(), local, row.value(QStringLiteral("xhpzh")),
                                   row.value(QStringLiteral("sfcsk")), ChargeContext::current());
    if (const auto doc = TreatmentReceipt::document(local, TreatmentReceipt::memberTemplate()))
        report::ReportOutput::preview(this, *doc);
}
