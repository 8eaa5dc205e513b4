/*
 * Lists the bills still to be paid, one screen by debt bill number and the other by credit unit,
 * and opens RepaymentDialog for one of them. Choosing an entry in the drop-down fills the grid
 * from the server, and the current grid row supplies the bill handed to the dialog. The debt
 * screen reloads its numbers after each dialog, while the credit screen empties its grid only when
 * the bill was repaid. The debt screen can also preview a bill as it stands, without repaying it.
 */
#include "settlement/ui/RepaymentScreens.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/report/RowSource.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "settlement/BillPrint.h"
#include "settlement/CheckoutWork.h"
#include "settlement/Repayment.h"
#include "settlement/ui/RepaymentDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Both screens share this layout. For debts the time caption differs and the discounted amount
// comes from zhsxsje instead of zkhje. The row values are later read by these keys, so they have
// to match the queries.
QList<DataGrid::Column> headerColumns(bool debt)
{
    return {{QStringLiteral("fjh"), QStringLiteral("餐台号")},
            {QStringLiteral("djsj"), QStringLiteral("就餐时间")},
            {QStringLiteral("jzsj"), debt ? QStringLiteral("欠款时间") : QStringLiteral("挂帐时间")},
            {QStringLiteral("xsje"), QStringLiteral("消费金额"), true, true},
            {debt ? QStringLiteral("zhsxsje") : QStringLiteral("zkhje"), QStringLiteral("打折后金额"), true, true},
            {QStringLiteral("btje"), QStringLiteral("吧台金额"), true, true},
            {QStringLiteral("cbje"), QStringLiteral("厨部金额"), true, true},
            {QStringLiteral("qtje"), QStringLiteral("其它金额"), true, true},
            {QStringLiteral("rs"), QStringLiteral("人数"), true},
            {QStringLiteral("fpje"), QStringLiteral("发票金额"), true, true},
            {QStringLiteral("reallsh"), QStringLiteral("结帐单号")},
            {QStringLiteral("sgdh"), QStringLiteral("手工单号")}};
}

// Falls back to the first row when none is current: with three rows and no current one it reads
// row 0. An empty grid would pass -1 on, so the callers check for rows first.
QVariantMap currentRow(QTableWidget *grid)
{
    return DataGrid::rowAt(grid, grid->currentRow() < 0 && grid->rowCount() ? 0 : grid->currentRow());
}

}

DebtRepaymentScreen::DebtRepaymentScreen(QWidget *parent) : WorkScreen(QStringLiteral("欠款补交"), parent)
{
    columns_ = headerColumns(true);
    bills_ = new QComboBox(this);
    bills_->setMaxVisibleItems(25);
    bills_->setMinimumWidth(180);
    auto *repayButton = new QPushButton(QStringLiteral("补款"), this);
    auto *previewButton = new QPushButton(QStringLiteral("预览"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    grid_ = DataGrid::make(this, columns_);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("欠款流水号"), this));
    top->addWidget(bills_);
    top->addWidget(repayButton);
    top->addWidget(previewButton);
    top->addWidget(back);
    top->addWidget(Help::button(this, 17, QStringLiteral("帮助&H")));
    top->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(grid_);

    // activated comes from the user's choice only, so refilling or resetting the list in code
    // starts no query.
    connect(bills_, &QComboBox::activated, this,
            [this] { guarded(this, [this] { choose(bills_->currentText()); }); });
    connect(repayButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { repay(); }); });
    connect(previewButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { preview(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    guarded(this, [this] { refill(); });
}

// Returns the screen to its starting state: fresh numbers, none chosen, no header shown.
void DebtRepaymentScreen::refill()
{
    bills_->clear();
    bills_->addItems(Repayment::openDebtBills(server()));
    // Adding entries to an empty combo box makes the first one current. Without this reset a
    // number would seem chosen while the grid is empty.
    bills_->setCurrentIndex(-1);
    DataGrid::fill(grid_, columns_, {});
}

void DebtRepaymentScreen::choose(const QString &number)
{
    DataGrid::fill(grid_, columns_, Repayment::debtHeader(server(), number).maps());
    // Selecting the row also makes it current, which is where repay() and preview() look.
    if (grid_->rowCount()) grid_->selectRow(0);
}

// Needs a chosen number and a header row. The second check covers a number whose query returned
// nothing.
void DebtRepaymentScreen::repay()
{
    if (bills_->currentIndex() < 0) {
        Prompt::info(this, QStringLiteral("请先选择欠款流水号！"));
        return;
    }
    if (grid_->rowCount() == 0) {
        Prompt::info(this, QStringLiteral("没有欠款单！"));
        return;
    }
    const QVariantMap h = currentRow(grid_);
    RepaymentDialog::Bill bill;
    // Taken from the grid row, so the bill repaid is the one on display.
    bill.number = h.value(QStringLiteral("reallsh")).toString();
    bill.tableNumber = h.value(QStringLiteral("fjh")).toString();
    bill.tableName = Repayment::tableName(server(), bill.tableNumber);
    // A debt is handed over with its xsje amount, whereas the credit screen passes zkhje.
    bill.total = CheckoutWork::due(Money::fromDbText(h.value(QStringLiteral("xsje")).toString())).shown();
    {
        RepaymentDialog d(RepaymentKind::Debt, bill, this);
        runDialog(d);
    }
    // Runs after a cancelled dialog too, so the number has to be chosen again in either case.
    refill();
}

// Starts from the reprint of the bill and then replaces the labels that have to show the debt
// rather than a payment.
void DebtRepaymentScreen::preview()
{
    if (grid_->rowCount() == 0) return;
    const QString number = currentRow(grid_).value(QStringLiteral("reallsh")).toString();
    const QString setting = Settings::instance().PrintLeftMargin;
    // No value means the setting is not a whole number; the preview then stops before any query.
    const auto margin = BillPrint::leftMargin(setting);
    if (!margin) {
        Prompt::warn(this, QStringLiteral("'%1' 不是有效的整数值").arg(setting));
        return;
    }
    BillPrint::Reprint r = BillPrint::reprint(server(), number, BillPrint::company(server()), *margin);
    // The debt bill as it stands: its header's method and total.
    const report::RecordRows header = Repayment::debtHeader(server(), number);
    // The member part is switched off and the card line emptied, whatever the reprint put there.
    r.member = false;
    r.labels.cardLine.clear();
    r.labels.status = header.value(0, QStringLiteral("jzfs")).toString();
    // The number printed comes from the first line's zdlsh, not from the reallsh used for the
    // query; a bill without lines prints none.
    r.labels.billNumber = r.lines->rowCount() ? r.lines->value(0, QStringLiteral("zdlsh")).toString() : QString();
    r.labels.totalAmount = Money::fromDbText(header.value(0, QStringLiteral("xsje")).toString()).shown();
    // With xsje 100, sgsryhje 5 and zkhje 95 the bill shows 100, then 5 off, then 95. The last
    // figure is read from its field, not calculated from the other two.
    const Money manual = Money::fromDbText(header.value(0, QStringLiteral("sgsryhje")).toString());
    if (!manual.isZero()) {
        r.labels.discountAmount = manual.shown();
        r.labels.discountCaption = QStringLiteral("优惠金额：");
        r.labels.afterCaption = QStringLiteral("优惠后总金额:");
        r.labels.afterAmount = Money::fromDbText(header.value(0, QStringLiteral("zkhje")).toString()).shown();
    } else {
        // All four labels are emptied, so nothing the reprint may have set for a discount remains.
        r.labels.discountAmount.clear();
        r.labels.discountCaption = QString();
        r.labels.afterCaption = QString();
        r.labels.afterAmount.clear();
    }
    report::ReportOutput::preview(this, *BillPrint::layout(r));
}

CreditRepaymentScreen::CreditRepaymentScreen(QWidget *parent) : WorkScreen(QStringLiteral("签单补交"), parent)
{
    columns_ = headerColumns(false);
    units_ = new QComboBox(this);
    units_->setMaxVisibleItems(20);
    units_->setMinimumWidth(200);
    auto *repayButton = new QPushButton(QStringLiteral("补款"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    grid_ = DataGrid::make(this, columns_);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("挂帐单位"), this));
    top->addWidget(units_);
    top->addWidget(repayButton);
    top->addWidget(back);
    top->addWidget(Help::button(this, 16, QStringLiteral("帮助&H")));
    top->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(grid_);

    connect(units_, &QComboBox::activated, this, [this] { guarded(this, [this] { chooseUnit(); }); });
    connect(repayButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { repay(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    // The units are loaded once, when the screen is built. The reset to -1 makes repay() ask for a
    // unit until one is picked.
    guarded(this, [this] {
        units_->addItems(CheckoutWork::creditUnitItems(server()));
        units_->setCurrentIndex(-1);
    });
}

// An entry's text holds more than the query needs, so the unit's code is taken out of it first. A
// unit without bills leaves the grid empty.
void CreditRepaymentScreen::chooseUnit()
{
    const QString unit = CheckoutWork::creditUnitCode(units_->currentText());
    DataGrid::fill(grid_, columns_, Repayment::creditBills(server(), unit).maps());
    if (grid_->rowCount()) grid_->selectRow(0);
}

void CreditRepaymentScreen::repay()
{
    if (units_->currentIndex() < 0) {
        refuseAt(this, units_, QStringLiteral("请选择挂帐单位！"));
        return;
    }
    // A unit is chosen but has no bills to repay, or its grid was emptied after a repayment.
    if (grid_->rowCount() == 0) return;
    const QVariantMap h = currentRow(grid_);
    RepaymentDialog::Bill bill;
    bill.number = h.value(QStringLiteral("reallsh")).toString();
    // Asked before the table name is queried; a "no" leaves the list and the chosen row as they
    // were.
    if (!Prompt::ask(this, QStringLiteral("您确定要补款流水号为") + bill.number)) return;
    bill.tableNumber = h.value(QStringLiteral("fjh")).toString();
    bill.tableName = Repayment::tableName(server(), bill.tableNumber);
    bill.total = CheckoutWork::due(Money::fromDbText(h.value(QStringLiteral("zkhje")).toString())).shown();
    // Trimmed because this code goes into the repayment form as the bill's credit unit.
    bill.creditUnit = CheckoutWork::creditUnitCode(units_->currentText()).trimmed();
    bool repaid = false;
    {
        RepaymentDialog d(RepaymentKind::CreditAccount, bill, this);
        runDialog(d);
        // Copied out before the dialog is destroyed. It asks whether the bill was stored, not how
        // the dialog closed, so a failed print still counts as repaid.
        repaid = d.repaid();
    }
    // A repaid bill leaves the list until a unit is chosen again.
    if (repaid) DataGrid::fill(grid_, columns_, {});
}
