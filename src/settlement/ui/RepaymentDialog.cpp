/*
 * Takes the payment for one bill left as a debt or signed to a credit unit. Choosing a method runs
 * methodChanged, which decides the boxes shown; typed amounts update the change, and leaving the
 * card box looks the card up. "确定" gathers the boxes into a form, has Repayment store it and then
 * prints. repaid_ divides these two stages: once it is set the bill is stored, a further "确定" only
 * prints, and "返回" accepts instead of rejecting.
 */
#include "settlement/ui/RepaymentDialog.h"

#include "core/DataModule.h"
#include "core/Workstation.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "core/ui/PasswordDialogs.h"
#include "settlement/BillPrint.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "settlement/ui/CardPaymentPanel.h"
#include "settlement/ui/PaymentBoxes.h"
#include "settlement/ui/PaymentMethodBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

namespace PM = PaymentMethod;

}

RepaymentDialog::RepaymentDialog(RepaymentKind kind, const Bill &bill, QWidget *parent)
    : QDialog(parent), kind_(kind), bill_(bill)
{
    const bool debt = kind == RepaymentKind::Debt;
    setWindowTitle(debt ? QStringLiteral("欠款补交") : QStringLiteral("签单补交"));
    // These flags give a title bar without a close button, so leaving goes through the dialog's
    // own handling.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    boxes_ = new PaymentBoxes(this, Repayment::methods(kind), QStringLiteral("消费金额合计"), bill.total);
    // Done before the signals are connected, so emptying the choice runs no handler.
    boxes_->methodBox->setCurrentIndex(-1);
    boxes_->card->setStoredValue(true);
    boxes_->layOut();

    // The credit dialog starts on cash.
    timer_ = new QTimer(this);
    // Started by showEvent for the credit kind only; half a second later it fires once.
    timer_->setSingleShot(true);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { selectMethod(PM::Cash); });
    // The row i only tells whether an entry is chosen. The method number comes from method(),
    // because the gaps of the list make rows and methods differ.
    connect(boxes_->methodBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) methodChanged(method());
    });
    connect(boxes_->unit, &QComboBox::activated, this, [this] { unitChosen(); });
    // Both boxes feed the change, so an edit of either one recalculates it.
    connect(boxes_->received, &QLineEdit::textChanged, this, [this] { receivedChanged(); });
    connect(boxes_->discount, &QLineEdit::textChanged, this, [this] { receivedChanged(); });
    connect(boxes_->ok, &QPushButton::clicked, this, [this] { guarded(this, [this] { repay(); }); });
    // After a stored repayment whose print failed, leaving still reports success to the caller.
    connect(boxes_->back, &QPushButton::clicked, this, [this] { repaid() ? accept() : reject(); });
    for (QLineEdit *e : {boxes_->discount, boxes_->received}) installNumericKeyFilter(e);
    setUpEnterKeys(this);
    connect(boxes_->card, &CardPaymentPanel::cardLeft, this, [this] { guarded(this, [this] { lookUpCard(); }); });
}

// These accessors hand out the live widgets, so setting a text through them runs the same handlers
// as typing does.
QComboBox *RepaymentDialog::methodBox() const { return boxes_->methodBox; }
QLineEdit *RepaymentDialog::totalBox() const { return boxes_->total; }
QLabel *RepaymentDialog::discountLabel() const { return boxes_->discountLabel; }
QLineEdit *RepaymentDialog::discountBox() const { return boxes_->discount; }
QLineEdit *RepaymentDialog::receivedBox() const { return boxes_->received; }
QLineEdit *RepaymentDialog::changeBox() const { return boxes_->change; }
QCheckBox *RepaymentDialog::invoiceCheck() const { return boxes_->invoice; }
QLineEdit *RepaymentDialog::invoiceBox() const { return boxes_->invoiceAmount; }
QWidget *RepaymentDialog::creditPanel() const { return boxes_->creditPanel; }
QComboBox *RepaymentDialog::unitBox() const { return boxes_->unit; }
QWidget *RepaymentDialog::cardPanel() const { return boxes_->card; }
QLineEdit *RepaymentDialog::cardBox() const { return boxes_->card->cardBox(); }
QLineEdit *RepaymentDialog::passwordBox() const { return boxes_->card->passwordBox(); }
QLineEdit *RepaymentDialog::memberNameBox() const { return boxes_->card->memberNameBox(); }
QLineEdit *RepaymentDialog::cardAmountBox() const { return boxes_->card->amountBox(); }
QLineEdit *RepaymentDialog::cardTotalBox() const { return boxes_->card->totalBox(); }
QLineEdit *RepaymentDialog::cardChangeBox() const { return boxes_->card->changeBox(); }
QPushButton *RepaymentDialog::okButton() const { return boxes_->ok; }

void RepaymentDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // This fires receivedChanged, which returns at once as long as nothing has been received.
    boxes_->discount->setText(QStringLiteral("0"));
    boxes_->showDiscount(true);
    if (kind_ == RepaymentKind::CreditAccount) timer_->start();
}

int RepaymentDialog::method() const
{
    return boxes_->method();
}

// Choosing the entry that is already current emits no signal, so methodChanged is called directly
// in that case. A method not on offer leaves none chosen, and methodChanged does not run.
void RepaymentDialog::selectMethod(int index)
{
    if (method() == index) methodChanged(index);
    else PaymentMethodBox::choose(boxes_->methodBox, index);
}

// Sets the boxes for the method. The credit kind is dealt with first and returns early, so the
// card panel, the unit list and the reset of the amount given off belong to the debt kind alone.
void RepaymentDialog::methodChanged(int index)
{
    PaymentBoxes &b = *boxes_;
    if (kind_ == RepaymentKind::CreditAccount) {
        b.creditPanel->hide();
        if (index == PM::Cash || index == PM::CashAndVoucher) {
            b.showReceived(true);
            b.discountLabel->setText(index == PM::Cash ? QStringLiteral("优惠金额") : QStringLiteral("其中赠卷金额"));
        } else if (index != PM::StoredValueCard && index != PM::SecondGap && index != PM::CreditAccount) {
            b.showReceived(false);
            b.discountLabel->setText(QStringLiteral("优惠金额"));
        }
        return;
    }
    if (index == PM::SecondGap) return;
    switch (index) {
    case PM::Cash:
    case PM::CashAndVoucher:
        b.showReceived(true);
        b.discountLabel->setText(index == PM::Cash ? QStringLiteral("优惠金额") : QStringLiteral("其中赠卷金额"));
        b.creditPanel->hide();
        b.card->hide();
        break;
    case PM::CreditAccount:
        b.discountLabel->setText(QStringLiteral("优惠金额"));
        b.creditPanel->show();
        b.card->hide();
        // The units are read anew each time this method is chosen, and none is preselected, so the
        // total stays empty until the user picks one.
        b.unit->clear();
        guarded(this, [&b] { b.unit->addItems(CheckoutWork::creditUnitItems(server())); });
        b.unit->setCurrentIndex(-1);
        b.creditTotal->clear();
        break;
    case PM::StoredValueCard:
        b.discountLabel->setText(QStringLiteral("优惠金额"));
        b.creditPanel->hide();
        b.card->show();
        b.card->setStoredValue(true);
        break;
    case PM::OtherCard:
        b.card->show();
        b.card->setStoredValue(false);
        break;
    default:
        b.showReceived(false);
        b.discountLabel->setText(QStringLiteral("优惠金额"));
        b.creditPanel->hide();
        b.card->hide();
        break;
    }
    b.showDiscount(index != PM::FirstGap && index != PM::CreditAccount);
    // An amount given off under one method must not carry over to the next.
    b.discount->setText(QStringLiteral("0"));
}

// An empty received box leaves the change untouched. Filling an empty amount given off changes its
// text and so enters this method again; that inner pass finds the box filled and ends.
void RepaymentDialog::receivedChanged()
{
    if (boxes_->received->text().isEmpty()) return;
    // Must come before showChange, which shows nothing when one of the boxes is no amount.
    boxes_->fillEmptyAmounts();
    boxes_->showChange(boxes_->total->text());
}

// A display only: "签单" is refused on "确定".
void RepaymentDialog::unitChosen()
{
    QLineEdit *total = boxes_->creditTotal;
    // Cleared first, so that a failing query leaves no total of the unit chosen before.
    total->clear();
    if (boxes_->unit->currentIndex() < 0) {
        Prompt::info(this, QStringLiteral("请先选择签单单位"));
        return;
    }
    guarded(this, [this, total] {
        CheckoutWork::Rates rates;
        // A unit without a rate is priced with 10.
        rates.unit = CheckoutWork::creditUnitRate(server(), CheckoutWork::creditUnitCode(boxes_->unit->currentText()))
                         .value_or(10);
        // Prices the stored bill again by its number with this unit's rate, then passes it through
        // due() as the lists do for their totals.
        total->setText(
            CheckoutWork::due(Repayment::pricedTotal(server(), bill_.number, PM::CreditAccount, rates)).shown());
    });
}

// The method goes along because the preview depends on it as well as on the card. A refused card
// is cleared from the box; an empty box asks nothing.
void RepaymentDialog::lookUpCard()
{
    if (cardBox()->text().trimmed().isEmpty()) return;
    const Repayment::CardPreview p =
        Repayment::previewCard(server(), bill_.number, cardBox()->text(), method());
    if (!p.refusal.isEmpty()) {
        Prompt::info(this, p.refusal);
        cardBox()->clear();
        return;
    }
    // Without a discount both the total and the rate are passed as absent rather than as zero.
    boxes_->card->showCard(p.card, p.name, p.balance,
                         p.discounted ? std::optional<Money>(CheckoutWork::due(p.discountedTotal)) : std::nullopt,
                         p.discounted ? p.rate : std::nullopt);
}

void RepaymentDialog::repay()
{
    // Stored already (its print failed): only the print is tried again.
    if (repaid_) {
        print();
        return;
    }
    const int chosen = method();
    // In the credit dialog "确定" without a method is a cancel; in the debt dialog -1 goes on to the
    // refusal check.
    if (kind_ == RepaymentKind::CreditAccount && chosen < 0) {
        reject();
        return;
    }
    const QString refused = Repayment::refusal(kind_, chosen);
    if (!refused.isEmpty()) {
        Prompt::info(this, refused);
        return;
    }
    // Fills empty amounts once more before the form reads them.
    receivedChanged();

    RepaymentForm f;
    f.kind = kind_;
    f.workstation = Workstation::id();
    f.bill = bill_.number;
    f.method = chosen;
    f.tableNumber = bill_.tableNumber;
    f.tableName = bill_.tableName;
    f.total = boxes_->total->text();
    f.discount = boxes_->discount->text();
    f.invoice = boxes_->invoice->isChecked();
    f.invoiceAmount = boxes_->invoiceAmount->text();
    // The typed number travels with the card last looked up and its rate, so Repayment receives
    // both.
    f.card = cardBox()->text();
    f.cardLookedUp = boxes_->card->lookedUpCard();
    f.cardRate = boxes_->card->lookedUpRate();
    f.password = passwordBox()->text();
    // This is the unit the bill was signed to, from the credit list, not the one picked in this
    // dialog.
    f.creditUnit = bill_.creditUnit;
    try {
        // repaid_ is assigned only when this returns. A refusal leaves it empty, so the next "确定"
        // goes through the whole repayment again.
        repaid_ = Repayment::repay(server(), f, CheckoutContext::current());
    } catch (const CheckoutRefused &r) {
        using Then = CheckoutRefused::Then;
        // The refusal says where the focus goes: the invoice box, the amount given off, or no box.
        refuseAt(this,
                 r.then == Then::FocusInvoice    ? invoiceBox()
                 : r.then == Then::FocusDiscount ? discountBox()
                                                 : nullptr,
                 r.message(), QStringLiteral("提示"), Prompt::Icon::Warning);
        return;
    }
    print();
}

// Works from the stored result, not from the boxes, so a method changed after storing does not
// alter the print.
void RepaymentDialog::print()
{
    const QString failure = boxes_->printStored(repaid_->method, [this](int margin) {
        return BillPrint::repaymentLayout(kind_, *repaid_, BillPrint::company(server()), margin);
    });
    if (!failure.isEmpty()) {
        // The dialog stays open with repaid_ set, so "确定" can try the print again without storing
        // twice.
        Prompt::warn(this, QStringLiteral("补交已完成，但帐单打印失败：") + failure +
                               QStringLiteral("\n可以从帐单补打印中重新打印。按“返回”关闭。"));
        return;
    }
    accept();
}
