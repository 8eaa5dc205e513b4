/*
 * Finds a settled bill by its number, shows its lines and payment details, and after a
 * confirmation has Reopening turn it back into an unsettled one. The number is typed or comes from
 * the picker dialog, which lists settled lines between two dates and hands back the bill number of
 * one row. A successful search keeps the number in shown_, and reopening works on shown_ and the
 * displayed texts, so a search has to come first. A search without a result and a successful
 * reopening both empty shown_ and the grid, which blocks a further reopening. Closing the screen
 * refreshes the board.
 */
#include "settlement/ui/ReopenBillScreen.h"

#include "core/DataModule.h"
#include "core/report/RowSource.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/FocusButton.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "frontdesk/BoardRefresh.h"
#include "settlement/Reopening.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QLineEdit *reopenReadOnly(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

}

ReopenBillScreen::ReopenBillScreen(QWidget *parent) : WorkScreen(QStringLiteral("已结帐单置未结帐"), parent)
{
    columns_ = {{QStringLiteral("xh"), QStringLiteral("序号")},
                {QStringLiteral("xmmc"), QStringLiteral("消费项目名称")},
                {QStringLiteral("sl"), QStringLiteral("数量"), true},
                {QStringLiteral("yfhdj"), QStringLiteral("销售价"), true, false, true},
                {QStringLiteral("xsje"), QStringLiteral("消费金额"), true, true},
                {QStringLiteral("zkd"), QStringLiteral("打几折"), true},
                {QStringLiteral("zkhje"), QStringLiteral("打折后金额"), true, true},
                {QStringLiteral("jzsj"), QStringLiteral("记帐时间")}};
    number_ = new QLineEdit(this);
    pickButton_ = new QPushButton(QStringLiteral(">>>"), this);
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    auto *reopenButton = new QPushButton(QStringLiteral("置未结帐状态"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    table_ = new QLabel(this);
    amount_ = new QLabel(this);
    method_ = reopenReadOnly(this);
    discount_ = reopenReadOnly(this);
    card_ = reopenReadOnly(this);
    voucher_ = reopenReadOnly(this);
    topUp_ = reopenReadOnly(this);
    invoice_ = reopenReadOnly(this);
    balance_ = reopenReadOnly(this);
    cardCaption_ = new QLabel(QStringLiteral("会员卡号"), this);
    topUpCaption_ = new QLabel(this);
    balanceCaption_ = new QLabel(QStringLiteral("会员余额"), this);
    grid_ = DataGrid::make(this, columns_);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("结帐单号"), this));
    top->addWidget(number_);
    top->addWidget(pickButton_);
    top->addWidget(find);
    top->addWidget(reopenButton);
    top->addWidget(back);
    top->addStretch();
    auto *boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("餐台号："), this), 0, 0);
    boxes->addWidget(table_, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("实收金额："), this), 0, 2);
    boxes->addWidget(amount_, 0, 3);
    boxes->addWidget(new QLabel(QStringLiteral("记帐方式："), this), 1, 0);
    boxes->addWidget(method_, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("优惠金额"), this), 1, 2);
    boxes->addWidget(discount_, 1, 3);
    boxes->addWidget(cardCaption_, 2, 0);
    boxes->addWidget(card_, 2, 1);
    boxes->addWidget(new QLabel(QStringLiteral("赠卷金额"), this), 2, 2);
    boxes->addWidget(voucher_, 2, 3);
    boxes->addWidget(new QLabel(QStringLiteral("发票金额"), this), 3, 0);
    boxes->addWidget(invoice_, 3, 1);
    boxes->addWidget(balanceCaption_, 3, 2);
    boxes->addWidget(balance_, 3, 3);
    boxes->addWidget(topUpCaption_, 4, 0);
    boxes->addWidget(topUp_, 4, 1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(boxes);
    v->addWidget(grid_);

    // The picker button belongs to the number box, since its only result is text for that box.
    showWhileFocused(number_, pickButton_);
    connect(pickButton_, &QPushButton::clicked, this, [this] { guarded(this, [this] { pick(); }); });
    connect(find, &QPushButton::clicked, this, [this] { guarded(this, [this] { search(); }); });
    // A typed number is looked up at once; reopening stays a button of its own.
    connect(number_, &QLineEdit::returnPressed, this, [this] { guarded(this, [this] { search(); }); });
    connect(reopenButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { reopen(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    // Also needed at the start: the top-up caption has no text until a search gives it one, so its
    // row begins hidden.
    clearBoxes();
}

// The base class decides first whether the screen may close; if it refuses, the event is not
// accepted and the board is left alone.
void ReopenBillScreen::closeEvent(QCloseEvent *e)
{
    WorkScreen::closeEvent(e);
    if (!e->isAccepted()) return;
    // The board shows the reopened tables; its refresh failing is no reason
    // to keep this screen.
    try {
        BoardRefresh::run();
    } catch (...) {
    }
}

// Resets the payment boxes only. The number box, the table and amount labels, the grid and shown_
// are not touched here, and the balance row stays as visible as the last search left it.
void ReopenBillScreen::clearBoxes()
{
    for (QLineEdit *e : {method_, discount_, card_, voucher_, invoice_, balance_}) e->clear();
    topUp_->setText(QStringLiteral("0"));
    topUp_->hide();
    topUpCaption_->hide();
}

// Only fills in the number. Setting the text does not emit returnPressed, so the bill is not
// looked up until the user searches; a cancelled picker or an empty choice keeps what was typed.
void ReopenBillScreen::pick()
{
    SettledBillPicker p(this);
    if (runDialog(p) == QDialog::Accepted && !p.chosen().isEmpty()) number_->setText(p.chosen());
}

void ReopenBillScreen::search()
{
    // A number of blanks only counts as empty, and the trimmed form is what goes into shown_.
    const QString number = number_->text().trimmed();
    if (number.isEmpty()) {
        refuseAt(this, number_, QStringLiteral("结帐单号不能为空！"));
        return;
    }
    topUp_->setText(QStringLiteral("0"));
    // If the lookup throws, the lines below do not run, so shown_ and the grid still describe the
    // same earlier bill.
    const std::optional<Reopening::Shown> s = Reopening::show(server(), number);
    if (!s) {
        // With shown_ and the grid both empty, reopen() returns at once, so the bill shown before
        // cannot be reopened after a search that found nothing.
        shown_.clear();
        DataGrid::fill(grid_, columns_, {});
        table_->clear();
        amount_->clear();
        Prompt::info(this, QStringLiteral("没有找到您需要的数据！"));
        return;
    }
    // Set only once the bill is found, so that shown_ names the bill whose lines fill the grid.
    shown_ = number;
    DataGrid::fill(grid_, columns_, s->lines->maps());
    table_->setText(s->table);
    // This text is more than display: reopen() parses it back into Money, so its format must stay
    // one that Money::parse reads.
    amount_->setText(s->received.shown());
    method_->setText(s->method);
    discount_->setText(s->discount);
    card_->setText(s->card);
    cardCaption_->setText(s->cardCaption);
    voucher_->setText(s->voucher);
    invoice_->setText(s->invoice);
    balance_->setText(s->balance);
    // Box and caption switch together, here and for the top-up row below, since each pair depends
    // on the bill found.
    balance_->setVisible(s->balanceShown);
    balanceCaption_->setVisible(s->balanceShown);
    topUp_->setText(s->topUp);
    topUp_->setVisible(s->topUpShown);
    topUpCaption_->setVisible(s->topUpShown);
    topUpCaption_->setText(s->topUpCaption);
}

// Reopens the bill last found, whatever the number box holds by now: after finding 1001 and typing
// 1002 without a search, the question and the reopening both name 1001.
void ReopenBillScreen::reopen()
{
    // A bill that was found but has no lines is not reopened either.
    if (shown_.isEmpty() || grid_->rowCount() == 0) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要把结帐号为：") + shown_ + QStringLiteral("单据置成未结帐状态吗？")))
        return;
    try {
        // The method and the amount are passed as the search displayed them, not read again here.
        Reopening::reopen(server(), shown_, CheckoutContext::current(), method_->text(), Money::parse(amount_->text()));
    } catch (const CheckoutRefused &r) {
        Prompt::warn(this, r.message());
        return;
    }
    // Runs only after success; emptying the grid and shown_ makes a second click do nothing.
    DataGrid::fill(grid_, columns_, {});
    shown_.clear();
    clearBoxes();
    Prompt::info(this, QStringLiteral("转换成功！"));
}

SettledBillPicker::SettledBillPicker(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查询结帐单信息"));
    // The key "reallsh" must stay, because take() reads the bill number of the chosen row by it.
    columns_ = {{QStringLiteral("reallsh"), QStringLiteral("结帐单号")},
                {QStringLiteral("fjh"), QStringLiteral("餐台编号")},
                {QStringLiteral("fjmc"), QStringLiteral("餐台名称")},
                {QStringLiteral("xmmc"), QStringLiteral("消费项目名称")},
                {QStringLiteral("sl"), QStringLiteral("数量"), true},
                {QStringLiteral("yfhdj"), QStringLiteral("销售价"), true, false, true},
                {QStringLiteral("xsje"), QStringLiteral("消费金额"), true, true},
                {QStringLiteral("zkd"), QStringLiteral("打几折"), true},
                {QStringLiteral("zkhje"), QStringLiteral("打折后金额"), true, true},
                {QStringLiteral("jzsj"), QStringLiteral("记帐时间")}};
    auto *conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    from_ = new DateBox(conditions);
    to_ = new DateBox(conditions);
    // Both ends count from today: opened on the 10th, the boxes read the 7th and the 10th.
    from_->setDate(QDate::currentDate().addDays(-3));
    to_->setDate(QDate::currentDate());
    auto *c = new QHBoxLayout(conditions);
    c->addWidget(new QLabel(QStringLiteral("消费日期从"), conditions));
    c->addWidget(from_);
    c->addWidget(new QLabel(QStringLiteral("到"), conditions));
    c->addWidget(to_);
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    grid_ = DataGrid::make(this, columns_);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(find);
    buttons->addWidget(ok);
    buttons->addWidget(back);
    buttons->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addWidget(conditions);
    v->addLayout(buttons);
    v->addWidget(grid_);
    resize(760, 480);

    // Picking the first date moves on to the second, so a range can be entered in one go.
    connect(from_, &DateBox::picked, this, [this] { to_->edit()->setFocus(); });
    connect(find, &QPushButton::clicked, this, [this] { guarded(this, [this] { search(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { take(); });
    // A double click on a row does the same as "确定", and both go through take().
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { take(); });
    enterActsAsDoubleClick(grid_);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this, EnterKeys::Nothing);
}

// Each box is checked on its own and the first bad date ends the search, leaving the rows of the
// previous one in the grid. The order of the two dates is not checked here.
void SettledBillPicker::search()
{
    // Both start as null dates. A box left empty is skipped below, so its null date goes to
    // settledLines as that bound.
    QDate bounds[2];
    DateBox *boxes[2] = {from_, to_};
    for (int i = 0; i < 2; ++i) {
        const QString text = boxes[i]->text().trimmed();
        if (text.isEmpty()) continue;
        bounds[i] = boxes[i]->date();
        // Only text that was entered can be refused, since an empty box never gets here.
        if (!bounds[i].isValid()) {
            Prompt::warn(this, QStringLiteral("'%1' 不是有效的日期").arg(text));
            return;
        }
    }
    DataGrid::fill(grid_, columns_, Reopening::settledLines(DataModule::instance().server(), bounds[0], bounds[1]).maps());
}

// Rows are lines, not bills, so one bill can fill several rows and any of them yields its number.
// Without rows the dialog stays open.
void SettledBillPicker::take()
{
    if (grid_->rowCount() == 0) return;
    // With no current row the first one is taken, so "确定" right after a search works without a
    // click.
    const int r = grid_->currentRow() < 0 ? 0 : grid_->currentRow();
    // Stored before accept(), because pick() reads chosen() once the dialog has returned.
    chosen_ = DataGrid::rowAt(grid_, r).value(QStringLiteral("reallsh")).toString();
    accept();
}
