#include "settlement/ui/ConfirmCheckoutDialog.h"

#include "admin/OtherParameters.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/TypedNumber.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/Help.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/Prompt.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/SmallDialogs.h"
#include "members/ui/CardUi.h"
#include "settlement/BillPrint.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "settlement/ui/CardPaymentPanel.h"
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

QLineEdit *confirmReadOnly(QLineEdit *e)
{
    e->setReadOnly(true);
    return e;
}

const QString ManualTotalCaption = QStringLiteral("打折后金额:");
const QString NoManualTotal = QStringLiteral("000000000000");

}

ConfirmCheckoutDialog::ConfirmCheckoutDialog(const CheckoutHandOver &bill, QWidget *parent) : QDialog(parent), bill_(bill)
{
    setWindowTitle(QStringLiteral("消费结帐"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    method_ = new QComboBox;
    PaymentMethodBox::fill(method_, PaymentMethod::texts());
    method_->setMaxVisibleItems(15);
    totalLabel_ = new QLabel(QStringLiteral("金额合计"));
    total_ = confirmReadOnly(new QLineEdit(bill.total.shown()));
    discountLabel_ = new QLabel(QStringLiteral("优惠金额"));
    discount_ = new QLineEdit(QStringLiteral("0"));
    receivedLabel_ = new QLabel(QStringLiteral("收到"));
    received_ = new QLineEdit;
    changeLabel_ = new QLabel(QStringLiteral("应找"));
    change_ = confirmReadOnly(new QLineEdit);
    invoice_ = new QCheckBox(QStringLiteral("客户要发票开"));
    invoiceAmount_ = new QLineEdit;
    invoiceUnit_ = new QLabel(QStringLiteral("元"));
    manual_ = new QCheckBox(QStringLiteral("手动折扣"));
    rate_ = new QLineEdit(QStringLiteral("0"));
    rateHint_ = new QLabel(QStringLiteral("(折扣如7.5等，10为不打折)"));
    manualTotal_ = new QLabel;

    creditPanel_ = new QWidget;
    unit_ = new QComboBox;
    unit_->setMaxVisibleItems(20);
    creditTotal_ = confirmReadOnly(new QLineEdit);
    auto *credit = new QGridLayout(creditPanel_);
    credit->setContentsMargins(0, 0, 0, 0);
    credit->addWidget(new QLabel(QStringLiteral("签单单位")), 0, 0);
    credit->addWidget(unit_, 0, 1);
    credit->addWidget(new QLabel(QStringLiteral("折扣后总金额")), 1, 0);
    credit->addWidget(creditTotal_, 1, 1);

    cardPanel_ = new CardPaymentPanel;

    ok_ = new QPushButton(QStringLiteral("确定"));
    back_ = new QPushButton(QStringLiteral("返回"));
    QPushButton *help = Help::button(this, 13, QStringLiteral("帮助&H"));
    // Pressing a button leaves the focus where it was: "确定" with the focus
    // still in the card box does not look the card up first.
    for (QPushButton *b : {ok_, back_, help}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    // The Enter chain ends on "确定" (a click still leaves the focus alone),
    // and Enter there settles.
    ok_->setFocusPolicy(Qt::TabFocus);

    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("结帐方式")), 0, 0);
    g->addWidget(method_, 0, 1, 1, 3);
    g->addWidget(totalLabel_, 1, 0);
    g->addWidget(total_, 1, 1, 1, 3);
    g->addWidget(discountLabel_, 2, 0);
    g->addWidget(discount_, 2, 1, 1, 3);
    g->addWidget(receivedLabel_, 3, 0);
    g->addWidget(received_, 3, 1);
    g->addWidget(changeLabel_, 3, 2);
    g->addWidget(change_, 3, 3);
    g->addWidget(invoice_, 4, 0);
    g->addWidget(invoiceAmount_, 4, 1);
    g->addWidget(invoiceUnit_, 4, 2);
    g->addWidget(manual_, 5, 0);
    // The hint takes the width it needs beside the rate without widening a
    // column of the boxes above, and the row keeps its room while hidden, so
    // ticking the box squeezes nothing.
    for (QWidget *w : {static_cast<QWidget *>(rate_), static_cast<QWidget *>(rateHint_)}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(rate_, 1);
    rateRow->addWidget(rateHint_);
    g->addLayout(rateRow, 5, 1, 1, 3);
    g->addWidget(manualTotal_, 6, 1, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(back_);
    buttons->addWidget(help);
    auto *main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addWidget(creditPanel_);
    main->addWidget(cardPanel_);
    main->addLayout(buttons);

    for (QWidget *w : {static_cast<QWidget *>(receivedLabel_), static_cast<QWidget *>(received_),
                       static_cast<QWidget *>(changeLabel_), static_cast<QWidget *>(change_),
                       static_cast<QWidget *>(invoiceAmount_), static_cast<QWidget *>(invoiceUnit_),
                       static_cast<QWidget *>(rate_), static_cast<QWidget *>(rateHint_), creditPanel_,
                       static_cast<QWidget *>(cardPanel_)})
        w->hide();

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] {
        method_->setCurrentIndex(-1);
        selectMethod(PaymentMethod::Cash);
    });
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) methodChanged(method());
    });
    connect(unit_, &QComboBox::activated, this, [this] { unitChosen(); });
    connect(manual_, &QCheckBox::clicked, this, [this](bool ticked) { manualClicked(ticked); });
    connect(rate_, &QLineEdit::textChanged, this, [this] { rateChanged(); });
    connect(received_, &QLineEdit::textChanged, this, [this] { receivedChanged(); });
    connect(discount_, &QLineEdit::textChanged, this, [this] { showChange(false); });
    connect(invoice_, &QCheckBox::toggled, this, [this](bool on) {
        invoiceAmount_->setVisible(on);
        invoiceUnit_->setVisible(on);
    });
    connect(ok_, &QPushButton::clicked, this, [this] { settle(); });
    connect(back_, &QPushButton::clicked, this, [this] { settled() ? accept() : reject(); });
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
    received_->installEventFilter(this);
    connect(cardPanel_, &CardPaymentPanel::cardLeft, this, [this] {
        if (!cardBox()->text().isEmpty()) guarded(this, [this] { lookUpCard(); });
    });
}

QWidget *ConfirmCheckoutDialog::cardPanel() const { return cardPanel_; }
QLineEdit *ConfirmCheckoutDialog::cardBox() const { return cardPanel_->cardBox(); }
QLineEdit *ConfirmCheckoutDialog::memberNameBox() const { return cardPanel_->memberNameBox(); }
QLineEdit *ConfirmCheckoutDialog::passwordBox() const { return cardPanel_->passwordBox(); }
QLabel *ConfirmCheckoutDialog::cardAmountLabel() const { return cardPanel_->amountLabel(); }
QLineEdit *ConfirmCheckoutDialog::cardAmountBox() const { return cardPanel_->amountBox(); }
QLineEdit *ConfirmCheckoutDialog::cardTotalBox() const { return cardPanel_->totalBox(); }
QLineEdit *ConfirmCheckoutDialog::cardChangeBox() const { return cardPanel_->changeBox(); }

CheckoutOutcome ConfirmCheckoutDialog::run(QWidget *owner, const CheckoutHandOver &bill)
{
    ConfirmCheckoutDialog d(bill, owner);
    runDialog(d);
    return d.settled() ? CheckoutOutcome::Settled : CheckoutOutcome::Cancelled;
}

void ConfirmCheckoutDialog::registerWithCashier()
{
    setCheckoutDialog(&ConfirmCheckoutDialog::run);
}

void ConfirmCheckoutDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    discount_->setText(QStringLiteral("0"));
    discount_->show();
    discountLabel_->show();
    timer_->start();
}

bool ConfirmCheckoutDialog::eventFilter(QObject *o, QEvent *e)
{
    if (o == cardBox() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!cardBox()->text().isEmpty()) passwordBox()->setFocus();
            return true;
        }
    }
    if (o == received_ && e->type() == QEvent::FocusOut && !received_->text().isEmpty()) {
        if (discount_->text().isEmpty()) discount_->setText(QStringLiteral("0"));
        if (total_->text().isEmpty()) total_->setText(QStringLiteral("0"));
    }
    return QDialog::eventFilter(o, e);
}

int ConfirmCheckoutDialog::method() const
{
    return PaymentMethodBox::current(method_);
}

void ConfirmCheckoutDialog::selectMethod(int index)
{
    if (method() == index) methodChanged(index);
    else PaymentMethodBox::choose(method_, index);
}

void ConfirmCheckoutDialog::methodChanged(int index)
{
    // The total and its caption stay in sight whatever the method: the
    // panels of the card and credit methods are laid out below them.
    try {
        discount_->setText(QStringLiteral("0"));
        auto received = [this](bool on) {
            for (QWidget *w : {static_cast<QWidget *>(receivedLabel_), static_cast<QWidget *>(received_),
                               static_cast<QWidget *>(changeLabel_), static_cast<QWidget *>(change_)})
                w->setVisible(on);
        };
        auto discount = [this](bool on) {
            discountLabel_->setVisible(on);
            discount_->setVisible(on);
        };
        const bool card = index == PaymentMethod::StoredValueCard || index == PaymentMethod::OtherCard;
        if (index != PaymentMethod::OtherCard) {
            received(index == PaymentMethod::Cash || index == PaymentMethod::CashAndVoucher);
            creditPanel_->setVisible(index == PaymentMethod::CreditAccount);
            discountLabel_->setText(index == PaymentMethod::CashAndVoucher ? QStringLiteral("其中赠卷金额")
                                                                           : QStringLiteral("优惠金额"));
        }
        cardPanel_->setVisible(card);
        discount(index != PaymentMethod::FirstGap && index != PaymentMethod::CreditAccount);
        if (card) cardPanel_->setStoredValue(index == PaymentMethod::StoredValueCard);
        if (index == PaymentMethod::CreditAccount) {
            const QSignalBlocker block(unit_);
            unit_->clear();
            unit_->addItems(CheckoutWork::creditUnitItems(server()));
            unit_->setCurrentIndex(-1);
            creditTotal_->clear();
        }
        priceForMethod();
    } catch (...) {
    }
}

void ConfirmCheckoutDialog::priceForMethod()
{
    const int m = method();
    if (PaymentMethod::isCard(m) && !cardBox()->text().trimmed().isEmpty()) lookUpCard();
    else if (m == PaymentMethod::CreditAccount && unit_->currentIndex() >= 0) unitChosen();
    else if (PaymentMethod::takesManualDiscount(m)) rateChanged();
    else CheckoutWork::price(server(), bill_.workstation, m, {});
}

void ConfirmCheckoutDialog::lookUpCard()
{
    const CheckoutWork::CardLookup r =
        CheckoutWork::lookUpCard(server(), bill_.workstation, cardBox()->text(), method());
    if (r.clearCard) {
        Prompt::info(this, r.refusal);
        cardBox()->clear();
        return;
    }
    const bool total = r.refusal.isEmpty() && r.discounted;
    cardPanel_->showCard(r.name, r.balance, total ? std::optional<Money>(CheckoutWork::due(r.discountedTotal)) : std::nullopt,
                         total ? r.rate : std::nullopt);
    if (!r.refusal.isEmpty()) Prompt::info(this, r.refusal);
}

void ConfirmCheckoutDialog::unitChosen()
{
    if (unit_->currentIndex() < 0) {
        Prompt::info(this, QStringLiteral("请先选择签单单位"));
        creditTotal_->clear();
        return;
    }
    guarded(this, [this] {
        creditTotal_->setText(CheckoutWork::due(CheckoutWork::chooseCreditUnit(server(), bill_.workstation,
                                                                                unit_->currentText()))
                                  .toPlainString());
    });
}

void ConfirmCheckoutDialog::untickManual()
{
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
    const QString typed = DiscountPasswordDialog::ask(this);
    if (typed.isEmpty()) {
        untickManual();
        return;
    }
    // A connection lost here leaves the discount off and says why.
    std::optional<bool> right;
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
    rate_->setText(QStringLiteral("10"));
}

namespace {

// A rate on its way to another ("1" of "15") is applied like any other;
// one that does not read or lies outside 0 to 10 gives no amount due.
std::optional<double> manualRate(const QString &text)
{
    const auto rate = TypedNumber::read(text);
    if (!rate || !TypedNumber::isRate(*rate)) return std::nullopt;
    return rate;
}

}

void ConfirmCheckoutDialog::rateChanged()
{
    const QString text = rate_->text();
    manualTotal_->clear();
    std::optional<double> rate;
    if (!text.isEmpty() && text != QStringLiteral("0") && manual_->isChecked()) {
        if (!TypedNumber::read(text)) Prompt::warn(this, QStringLiteral("'%1' 不是有效的浮点数值").arg(text));
        rate = manualRate(text);
    }
    // Without a rate that applies the lines take the method's own price; a
    // method that takes no manual rate keeps the price it has.
    if (PaymentMethod::takesManualDiscount(method())) {
        guarded(this, [&] {
            const Money sum = CheckoutWork::applyManualRate(server(), bill_.workstation, method(), rate);
            if (rate) manualTotal_->setText(ManualTotalCaption + CheckoutWork::due(sum).toPlainString());
        });
    }
    showChange(false);
}

void ConfirmCheckoutDialog::receivedChanged()
{
    if (!received_->text().isEmpty()) {
        if (discount_->text().isEmpty()) discount_->setText(QStringLiteral("0"));
        if (total_->text().isEmpty()) total_->setText(QStringLiteral("0"));
    }
    showChange(true);
}

void ConfirmCheckoutDialog::showChange(bool fillManualTotal)
{
    change_->clear();
    if (received_->text().isEmpty()) return;
    QString due = total_->text();
    if (manual_->isChecked()) {
        const QString rate = rate_->text();
        if (rate.isEmpty() || (rate != QStringLiteral("0") && !manualRate(rate))) return;
        if (manualTotal_->text().isEmpty() && fillManualTotal) manualTotal_->setText(NoManualTotal);
        QString part = manualTotal_->text();
        if (part.startsWith(ManualTotalCaption)) part = part.mid(ManualTotalCaption.size());
        part = part.trimmed();
        due = part.isEmpty() ? NoManualTotal : part;
    }
    if (const auto change = CheckoutWork::change(received_->text(), due, discount_->text()))
        change_->setText(change->toPlainString());
}

void ConfirmCheckoutDialog::refreshBill()
{
    guarded(this, [this] {
        const QList<CheckoutWork::Table> tables = CheckoutWork::tables(server(), bill_.workstation);
        bill_.tables.clear();
        for (const CheckoutWork::Table &t : tables) bill_.tables << t.fjh;
        bill_.tableNumber = tables.isEmpty() ? QString() : tables.first().fjh;
        bill_.tableName = tables.isEmpty() ? QString() : tables.first().fjmc;
        bill_.total = CheckoutWork::grossTotal(server(), bill_.workstation);
        total_->setText(bill_.total.shown());
        // The discounted totals belonged to the bill as it was.
        creditTotal_->clear();
        cardTotalBox()->clear();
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
    f.discount = discount_->text();
    f.invoice = invoice_->isChecked();
    f.invoiceAmount = invoiceAmount_->text();
    f.manualDiscount = manual_->isChecked();
    f.manualRate = rate_->text();
    f.card = cardBox()->text();
    f.cardLookedUp = cardPanel_->lookedUpCard();
    f.cardRate = cardPanel_->lookedUpRate();
    f.password = passwordBox()->text();
    f.creditUnit = unit_->currentIndex() >= 0 ? unit_->currentText() : QString();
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
        settled_ = Checkout::settle(server(), form(), CheckoutContext::current());
    } catch (const CheckoutRefused &r) {
        Prompt::info(this, r.message());
        if (r.then == CheckoutRefused::Then::FocusRate) rate_->setFocus();
        if (r.then == CheckoutRefused::Then::UntickManual) untickManual();
        if (r.then == CheckoutRefused::Then::Refresh) refreshBill();
        return;
    }
    print(*settled_);
}

void ConfirmCheckoutDialog::print(const SettledCheckout &bill)
{
    QString failure;
    try {
        const QString setting = Settings::instance().PrintLeftMargin;
        const auto margin = BillPrint::leftMargin(setting);
        if (!margin) throw std::runtime_error(QStringLiteral("'%1' 不是有效的整数值").arg(setting).toStdString());
        const auto layout = BillPrint::layout(bill, BillPrint::company(server()), *margin);
        report::ReportOutput::preview(this, *layout);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    discount_->setText(QStringLiteral("0"));
    if (bill.method == PaymentMethod::OtherCard) cardChangeBox()->clear();
    if (!failure.isEmpty()) {
        Prompt::warn(this, QStringLiteral("结帐已完成，但结帐单打印失败：") + failure +
                               QStringLiteral("\n可以从结帐单补打中重新打印。按“确定”关闭。"));
        return;
    }
    finish();
}

void ConfirmCheckoutDialog::finish()
{
    creditTotal_->clear();
    accept();
}
