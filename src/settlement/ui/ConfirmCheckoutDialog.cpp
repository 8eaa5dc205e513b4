/*
 * Runs the checkout dialog from the choice of method to the stored and printed bill. Each choice
 * of method, card, credit unit or manual rate goes to CheckoutWork, which prices the lines of this
 * workstation on the server; the totals that come back fill the boxes, and showChange works from
 * those texts. settle() gathers the boxes into a CheckoutForm and hands it to Checkout::settle. A
 * refusal leaves the dialog open for another try, while success fills settled_, the mark by which
 * the later steps know that the bill is stored and must not be settled again.
 */
#include "settlement/ui/ConfirmCheckoutDialog.h"

#include "admin/OtherParameters.h"
#include "core/DataModule.h"
#include "core/TypedNumber.h"
#include "core/ui/Help.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/Prompt.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/SmallDialogs.h"
#include "core/ui/RefusedBox.h"
#include "members/ui/CardUi.h"
#include "settlement/BillPrint.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "settlement/ui/CardPaymentPanel.h"
#include "settlement/ui/PaymentBoxes.h"
#include "settlement/ui/PaymentMethodBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizePolicy>
#include <QTimer>

namespace {

// Both texts pass through the manualTotal_ label, which showChange reads back as data: it strips
// this caption to get at the amount, so rateChanged has to write exactly the same one.
const QString ManualTotalCaption = QStringLiteral("打折后金额:");
const QString NoManualTotal = QStringLiteral("000000000000");

}

ConfirmCheckoutDialog::ConfirmCheckoutDialog(const CheckoutHandOver &bill, QWidget *parent) : QDialog(parent), bill_(bill)
{
    setWindowTitle(QStringLiteral("消费结帐"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    boxes_ = new PaymentBoxes(this, PaymentMethod::texts(), QStringLiteral("金额合计"), bill.total.shown());
    manual_ = new QCheckBox(QStringLiteral("手动折扣"));
    rate_ = new QLineEdit(QStringLiteral("0"));
    rateHint_ = new QLabel(QStringLiteral("(折扣如7.5等，10为不打折)"));
    manualTotal_ = new QLabel;

    // Rows 5 and 6 of the shared grid hold the manual discount, so the rows PaymentBoxes uses
    // itself must stay clear of them.
    QGridLayout *g = boxes_->grid();
    g->addWidget(manual_, 5, 0);
    // The hint takes the width it needs beside the rate without widening a
    // column of the boxes above, and the row keeps its room while hidden, so
    // ticking the box squeezes nothing.
    for (QWidget *w : {static_cast<QWidget *>(rate_), static_cast<QWidget *>(rateHint_)}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
        w->hide();
    }
    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(rate_, 1);
    rateRow->addWidget(rateHint_);
    g->addLayout(rateRow, 5, 1, 1, 3);
    g->addWidget(manualTotal_, 6, 1, 1, 3);
    boxes_->layOut(Help::button(this, 13, QStringLiteral("帮助&H")));

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(500);
    // Half a second after the dialog shows, cash becomes the method. Emptying the choice first
    // makes cash a real change of index, which is what sets off methodChanged and the first
    // pricing.
    connect(timer_, &QTimer::timeout, this, [this] {
        boxes_->methodBox->setCurrentIndex(-1);
        selectMethod(PaymentMethod::Cash);
    });
    // An index of -1 means that the list was emptied of its choice; there is no method to price
    // for then.
    connect(boxes_->methodBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) methodChanged(method());
    });
    // activated comes from the operator's own pick, also of the same unit again, and not from the
    // refill in methodChanged.
    connect(boxes_->unit, &QComboBox::activated, this, [this] { unitChosen(); });
    // clicked, unlike toggled, stays silent on setChecked, so untickManual can clear the tick
    // without coming back into manualClicked.
    connect(manual_, &QCheckBox::clicked, this, [this](bool ticked) { manualClicked(ticked); });
    connect(rate_, &QLineEdit::textChanged, this, [this] { rateChanged(); });
    connect(boxes_->received, &QLineEdit::textChanged, this, [this] { receivedChanged(); });
    connect(boxes_->discount, &QLineEdit::textChanged, this, [this] { showChange(false); });
    connect(boxes_->ok, &QPushButton::clicked, this, [this] { settle(); });
    // Once the bill is stored, going back must not look like a cancelled checkout.
    connect(boxes_->back, &QPushButton::clicked, this, [this] { settled() ? accept() : reject(); });
    // ".", the digits, backspace and escape; anything else is dropped with a beep.
    new KeyCharFilter(rate_, [](QChar &c) {
        if (c.isDigit() || c == u'.' || c == QChar(0x08) || c == QChar(0x1B)) return;
        c = QChar();
        Prompt::get().beep();
    });
    // Enter moves on from box to box; the card box's own Enter, installed
    // after it, is seen first.
    setUpEnterKeys(this);
    cardBox()->installEventFilter(this);
    // Leaving the box by Enter, Tab or mouse comes through here, so this one connection serves
    // them all.
    connect(boxes_->card, &CardPaymentPanel::cardLeft, this, [this] {
        if (!cardBox()->text().isEmpty()) guarded(this, [this] { lookUpCard(); });
    });
}

// The boxes belong to PaymentBoxes and its card panel; these accessors pass on their pointers,
// which last no longer than the dialog.
QComboBox *ConfirmCheckoutDialog::methodBox() const { return boxes_->methodBox; }
QLineEdit *ConfirmCheckoutDialog::totalBox() const { return boxes_->total; }
QLabel *ConfirmCheckoutDialog::totalLabel() const { return boxes_->totalLabel; }
QLineEdit *ConfirmCheckoutDialog::discountBox() const { return boxes_->discount; }
QLabel *ConfirmCheckoutDialog::discountLabel() const { return boxes_->discountLabel; }
QLineEdit *ConfirmCheckoutDialog::receivedBox() const { return boxes_->received; }
QLineEdit *ConfirmCheckoutDialog::changeBox() const { return boxes_->change; }
QCheckBox *ConfirmCheckoutDialog::invoiceCheck() const { return boxes_->invoice; }
QLineEdit *ConfirmCheckoutDialog::invoiceBox() const { return boxes_->invoiceAmount; }
QWidget *ConfirmCheckoutDialog::creditPanel() const { return boxes_->creditPanel; }
QComboBox *ConfirmCheckoutDialog::unitBox() const { return boxes_->unit; }
QLineEdit *ConfirmCheckoutDialog::creditTotalBox() const { return boxes_->creditTotal; }
QWidget *ConfirmCheckoutDialog::cardPanel() const { return boxes_->card; }
QLineEdit *ConfirmCheckoutDialog::cardBox() const { return boxes_->card->cardBox(); }
QLineEdit *ConfirmCheckoutDialog::memberNameBox() const { return boxes_->card->memberNameBox(); }
QLineEdit *ConfirmCheckoutDialog::passwordBox() const { return boxes_->card->passwordBox(); }
QLabel *ConfirmCheckoutDialog::cardAmountLabel() const { return boxes_->card->amountLabel(); }
QLineEdit *ConfirmCheckoutDialog::cardAmountBox() const { return boxes_->card->amountBox(); }
QLineEdit *ConfirmCheckoutDialog::cardTotalBox() const { return boxes_->card->totalBox(); }
QLineEdit *ConfirmCheckoutDialog::cardChangeBox() const { return boxes_->card->changeBox(); }
QPushButton *ConfirmCheckoutDialog::okButton() const { return boxes_->ok; }
QPushButton *ConfirmCheckoutDialog::backButton() const { return boxes_->back; }

CheckoutOutcome ConfirmCheckoutDialog::run(QWidget *owner, const CheckoutHandOver &bill)
{
    ConfirmCheckoutDialog d(bill, owner);
    runDialog(d);
    // The answer rests on the stored bill and not on the dialog's own result code, so a dialog
    // closed by Escape after a failed print still reports Settled.
    return d.settled() ? CheckoutOutcome::Settled : CheckoutOutcome::Cancelled;
}

void ConfirmCheckoutDialog::registerWithCashier()
{
    setCheckoutDialog(&ConfirmCheckoutDialog::run);
}

void ConfirmCheckoutDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    boxes_->discount->setText(QStringLiteral("0"));
    boxes_->showDiscount(true);
    // Each show event starts the wait afresh, so the method is set to cash again on a second
    // showing too.
    timer_->start();
}

bool ConfirmCheckoutDialog::eventFilter(QObject *o, QEvent *e)
{
    if (o == cardBox() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Moving the focus makes the card box lose it, and that starts the look-up through
            // cardLeft. The key is swallowed even when the box is empty, so it reaches neither the
            // Enter handling of the dialog nor its default button.
            if (!cardBox()->text().isEmpty()) passwordBox()->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

int ConfirmCheckoutDialog::method() const
{
    return boxes_->method();
}

void ConfirmCheckoutDialog::selectMethod(int index)
{
    // Choosing the index the list already has emits no change signal, so the work is called
    // directly; otherwise the signal brings methodChanged.
    if (method() == index) methodChanged(index);
    else PaymentMethodBox::choose(boxes_->methodBox, index);
}

void ConfirmCheckoutDialog::methodChanged(int index)
{
    // The total and its caption stay in sight whatever the method: the
    // panels of the card and credit methods are laid out below them.
    try {
        PaymentBoxes &b = *boxes_;
        // Money given off under the previous method does not carry over to this one.
        b.discount->setText(QStringLiteral("0"));
        const bool card = index == PaymentMethod::StoredValueCard || index == PaymentMethod::OtherCard;
        if (index != PaymentMethod::OtherCard) {
            b.showReceived(index == PaymentMethod::Cash || index == PaymentMethod::CashAndVoucher);
            b.creditPanel->setVisible(index == PaymentMethod::CreditAccount);
            b.discountLabel->setText(index == PaymentMethod::CashAndVoucher ? QStringLiteral("其中赠卷金额")
                                                                            : QStringLiteral("优惠金额"));
        }
        b.card->setVisible(card);
        b.showDiscount(index != PaymentMethod::FirstGap && index != PaymentMethod::CreditAccount);
        if (card) b.card->setStoredValue(index == PaymentMethod::StoredValueCard);
        if (index == PaymentMethod::CreditAccount) {
            const QSignalBlocker block(b.unit);
            b.unit->clear();
            b.unit->addItems(CheckoutWork::creditUnitItems(server()));
            // Filling an empty combo box selects its first item. Taking that back leaves the
            // choice to the operator, and priceForMethod then finds no unit to price for.
            b.unit->setCurrentIndex(-1);
            b.creditTotal->clear();
        }
        // Comes last, since it reads the method, the card box and the unit list as set up above.
        priceForMethod();
    } catch (...) {
    }
}

void ConfirmCheckoutDialog::priceForMethod()
{
    const int m = method();
    // The first case that fits wins. A card method with an empty card box, or credit without a
    // unit, falls through to the later cases and ends at the plain price of the method unless a
    // manual rate is allowed.
    if (PaymentMethod::isCard(m) && !cardBox()->text().trimmed().isEmpty()) lookUpCard();
    else if (m == PaymentMethod::CreditAccount && boxes_->unit->currentIndex() >= 0) unitChosen();
    else if (PaymentMethod::takesManualDiscount(m)) rateChanged();
    else CheckoutWork::price(server(), bill_.workstation, m, {});
}

void ConfirmCheckoutDialog::lookUpCard()
{
    const CheckoutWork::CardLookup r =
        CheckoutWork::lookUpCard(server(), bill_.workstation, cardBox()->text(), method());
    // Here the number itself is of no use, so it is erased. Any other refusal still shows the
    // holder and balance below, with its message after them.
    if (r.clearCard) {
        Prompt::info(this, r.refusal);
        cardBox()->clear();
        return;
    }
    // Total and rate go to the panel together or not at all, so the form can't carry a rate for a
    // total that this look-up did not give.
    const bool total = r.refusal.isEmpty() && r.discounted;
    boxes_->card->showCard(r.card, r.name, r.balance, total ? std::optional<Money>(CheckoutWork::due(r.discountedTotal)) : std::nullopt,
                         total ? r.rate : std::nullopt);
    if (!r.refusal.isEmpty()) Prompt::info(this, r.refusal);
}

void ConfirmCheckoutDialog::unitChosen()
{
    if (boxes_->unit->currentIndex() < 0) {
        Prompt::info(this, QStringLiteral("请先选择签单单位"));
        boxes_->creditTotal->clear();
        return;
    }
    // The total is written after the server has answered; if the call fails, the box keeps its
    // text.
    guarded(this, [this] {
        boxes_->creditTotal->setText(CheckoutWork::due(CheckoutWork::chooseCreditUnit(server(), bill_.workstation,
                                                                                       boxes_->unit->currentText()))
                                         .shown());
    });
}

void ConfirmCheckoutDialog::untickManual()
{
    // Changes the dialog alone and leaves the lines on the server as they are; a caller that has
    // to undo a rate calls rateChanged afterwards. With the tick gone, showChange counts from the
    // gross total again.
    manual_->setChecked(false);
    manualTotal_->clear();
    rate_->hide();
    rateHint_->hide();
    showChange(false);
}

void ConfirmCheckoutDialog::manualClicked(bool ticked)
{
    if (!ticked) {
        untickManual();
        // The lines go back to the method's own price.
        rateChanged();
        return;
    }
    // An empty answer counts as giving up, so no password is checked and no message follows.
    const QString typed = DiscountPasswordDialog::ask(this);
    if (typed.isEmpty()) {
        untickManual();
        return;
    }
    // A connection lost here leaves the discount off and says why.
    std::optional<bool> right;
    // Three outcomes: no value when the call failed, false for a wrong password, true for the
    // right one. Testing for the missing value first keeps a lost connection from being reported
    // as a wrong password.
    guarded(this, [&] { right = OtherParameters::verifyDiscountPassword(server(), typed); });
    if (!right) {
        untickManual();
        return;
    }
    if (!*right) {
        Prompt::info(this, QStringLiteral("密码不对！"));
        untickManual();
        return;
    }
    rate_->show();
    rateHint_->show();
    if (!PaymentMethod::takesManualDiscount(method())) {
        Prompt::info(this, QStringLiteral("此种结算方式不支持手动折扣"));
        untickManual();
        return;
    }
    // 10 is the rate of no discount, so the operator starts from the full price and types
    // downwards. Coming from the initial 0, this also runs rateChanged.
    rate_->setText(QStringLiteral("10"));
}

namespace {

// A rate on its way to another ("1" of "15") is applied like any other;
// one that does not read or lies outside 0 to 10 gives no amount due.
std::optional<double> manualRate(const QString &text)
{
    // "7.5" gives 7.5; "12" reads as a number but is out of range and gives nothing, just like
    // text that does not read.
    const auto rate = TypedNumber::read(text);
    if (!rate || !TypedNumber::isRate(*rate)) return std::nullopt;
    return rate;
}

}

void ConfirmCheckoutDialog::rateChanged()
{
    const QString text = rate_->text();
    // Cleared before the server is asked, so a failed call can't leave the amount of an earlier
    // rate on show.
    manualTotal_->clear();
    std::optional<double> rate;
    // Empty, "0" and an unticked box all mean no rate, and none of them warns. A number out of
    // range, such as 12, passes without a warning too but also ends up as no rate.
    if (!text.isEmpty() && text != QStringLiteral("0") && manual_->isChecked()) {
        if (!TypedNumber::read(text)) Prompt::warn(this, QStringLiteral("'%1' 不是有效的浮点数值").arg(text));
        rate = manualRate(text);
    }
    // Without a rate that applies the lines take the method's own price; a
    // method that takes no manual rate keeps the price it has.
    if (PaymentMethod::takesManualDiscount(method())) {
        guarded(this, [&] {
            const Money sum = CheckoutWork::applyManualRate(server(), bill_.workstation, method(), rate);
            if (rate) manualTotal_->setText(ManualTotalCaption + CheckoutWork::due(sum).shown());
        });
    }
    // Has to follow the pricing, because the amount due is read from the label filled there.
    showChange(false);
}

void ConfirmCheckoutDialog::receivedChanged()
{
    // Comes first so that the change is worked out from filled boxes.
    boxes_->fillEmptyAmounts();
    showChange(true);
}

void ConfirmCheckoutDialog::showChange(bool fillManualTotal)
{
    // Blanked at once, so each early return below leaves no change on show instead of an outdated
    // one.
    boxes_->change->clear();
    if (boxes_->received->text().isEmpty()) return;
    QString due = boxes_->total->text();
    if (manual_->isChecked()) {
        const QString rate = rate_->text();
        // "0" is let through as no discount entered yet; an empty rate or one like 12 gives no
        // amount due and so no change.
        if (rate.isEmpty() || (rate != QStringLiteral("0") && !manualRate(rate))) return;
        if (manualTotal_->text().isEmpty() && fillManualTotal) manualTotal_->setText(NoManualTotal);
        QString part = manualTotal_->text();
        // "打折后金额:75" becomes "75". NoManualTotal carries no caption and passes as it is.
        if (part.startsWith(ManualTotalCaption)) part = part.mid(ManualTotalCaption.size());
        part = part.trimmed();
        due = part.isEmpty() ? NoManualTotal : part;
    }
    boxes_->showChange(due);
}

void ConfirmCheckoutDialog::refreshBill()
{
    guarded(this, [this] {
        const QList<CheckoutWork::Table> tables = CheckoutWork::tables(server(), bill_.workstation);
        // Table list, first table and total are all replaced, so the next settle() sends the bill
        // as it now stands on the server. With no tables left, number and name become empty.
        bill_.tables.clear();
        for (const CheckoutWork::Table &t : tables) bill_.tables << t.fjh;
        bill_.tableNumber = tables.isEmpty() ? QString() : tables.first().fjh;
        bill_.tableName = tables.isEmpty() ? QString() : tables.first().fjmc;
        bill_.total = CheckoutWork::grossTotal(server(), bill_.workstation);
        boxes_->total->setText(bill_.total.shown());
        // The discounted totals belonged to the bill as it was.
        boxes_->creditTotal->clear();
        cardTotalBox()->clear();
        // Runs after the new total is in its box, since a manual rate leads on to showChange,
        // which may read it.
        priceForMethod();
    });
}

CheckoutForm ConfirmCheckoutDialog::form() const
{
    CheckoutForm f;
    f.workstation = bill_.workstation;
    f.method = method();
    f.tableNumber = bill_.tableNumber;
    f.tableName = bill_.tableName;
    f.tables = bill_.tables;
    // The gross as stored, which the box shows to the fen.
    f.total = bill_.total.toPlainString();
    f.discount = boxes_->discount->text();
    f.invoice = boxes_->invoice->isChecked();
    f.invoiceAmount = boxes_->invoiceAmount->text();
    f.manualDiscount = manual_->isChecked();
    f.manualRate = rate_->text();
    f.card = cardBox()->text();
    // The typed number and the card found go along separately, which lets the settlement tell
    // whether the number was changed after the look-up.
    f.cardLookedUp = boxes_->card->lookedUpCard();
    f.cardRate = boxes_->card->lookedUpRate();
    f.password = passwordBox()->text();
    // Without a selected unit the form carries an empty name, whatever text the combo box may
    // show.
    f.creditUnit = boxes_->unit->currentIndex() >= 0 ? boxes_->unit->currentText() : QString();
    f.package = bill_.package;
    return f;
}

void ConfirmCheckoutDialog::settle()
{
    // A bill whose print failed is stored: this only closes the dialog.
    if (settled()) {
        finish();
        return;
    }
    try {
        // If settle throws, settled_ stays empty, so the next press of the button tries again with
        // a newly gathered form.
        settled_ = Checkout::settle(server(), form(), CheckoutContext::current());
    } catch (const CheckoutRefused &r) {
        using Then = CheckoutRefused::Then;
        refuseAt(this,
                 r.then == Then::FocusRate       ? static_cast<QWidget *>(rate_)
                 : r.then == Then::FocusInvoice  ? invoiceBox()
                 : r.then == Then::FocusDiscount ? discountBox()
                 : r.then == Then::FocusUnit     ? static_cast<QWidget *>(boxes_->unit)
                                                 : nullptr,
                 r.message());
        // Both follow-ups wait until the operator has seen the message, so the boxes don't change
        // before the reason is known.
        if (r.then == Then::UntickManual) untickManual();
        if (r.then == Then::Refresh) refreshBill();
        return;
    }
    print(*settled_);
}

void ConfirmCheckoutDialog::print(const SettledCheckout &bill)
{
    // An empty text means that it printed. The layout is built on demand for the margin that
    // printStored passes in.
    const QString failure = boxes_->printStored(
        bill.method, [&](int margin) { return BillPrint::layout(bill, BillPrint::company(server()), margin); });
    if (!failure.isEmpty()) {
        // The dialog stays open with settled_ set, so the next press of either button closes it as
        // a completed checkout.
        Prompt::warn(this, QStringLiteral("结帐已完成，但结帐单打印失败：") + failure +
                               QStringLiteral("\n可以从结帐单补打中重新打印。按“确定”关闭。"));
        return;
    }
    finish();
}

void ConfirmCheckoutDialog::finish()
{
    // Reached after a good print or on the press that follows a failed one; in both cases the bill
    // is already stored.
    boxes_->creditTotal->clear();
    accept();
}
