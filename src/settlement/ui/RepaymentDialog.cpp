#include "settlement/ui/RepaymentDialog.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/Workstation.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/PasswordDialogs.h"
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
#include <QTimer>

namespace {

namespace PM = PaymentMethod;

QLineEdit *repaymentReadOnly(QLineEdit *e)
{
    e->setReadOnly(true);
    return e;
}

}

RepaymentDialog::RepaymentDialog(RepaymentKind kind, const Bill &bill, QWidget *parent)
    : QDialog(parent), kind_(kind), bill_(bill)
{
    const bool debt = kind == RepaymentKind::Debt;
    setWindowTitle(debt ? QStringLiteral("欠款补交") : QStringLiteral("签单补交"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    method_ = new QComboBox;
    PaymentMethodBox::fill(method_, Repayment::methods(kind));
    method_->setMaxVisibleItems(15);
    method_->setCurrentIndex(-1);
    total_ = repaymentReadOnly(new QLineEdit(bill.total));
    discountLabel_ = new QLabel(QStringLiteral("优惠金额"));
    discount_ = new QLineEdit(QStringLiteral("0"));
    receivedLabel_ = new QLabel(QStringLiteral("收到"));
    received_ = new QLineEdit;
    changeLabel_ = new QLabel(QStringLiteral("应找"));
    change_ = repaymentReadOnly(new QLineEdit);
    invoice_ = new QCheckBox(QStringLiteral("客户要发票开"));
    invoiceAmount_ = new QLineEdit;
    invoiceUnit_ = new QLabel(QStringLiteral("元"));

    creditPanel_ = new QWidget;
    unit_ = new QComboBox;
    unit_->setMaxVisibleItems(20);
    creditTotal_ = repaymentReadOnly(new QLineEdit);
    auto *credit = new QGridLayout(creditPanel_);
    credit->setContentsMargins(0, 0, 0, 0);
    credit->addWidget(new QLabel(QStringLiteral("签单单位")), 0, 0);
    credit->addWidget(unit_, 0, 1);
    credit->addWidget(new QLabel(QStringLiteral("折扣后总金额")), 1, 0);
    credit->addWidget(creditTotal_, 1, 1);

    cardPanel_ = new CardPaymentPanel;
    cardPanel_->setStoredValue(true);

    ok_ = new QPushButton(QStringLiteral("确定"));
    back_ = new QPushButton(QStringLiteral("返回"));
    for (QPushButton *b : {ok_, back_}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    // The Enter chain ends on "确定" (a click still leaves the focus alone).
    ok_->setFocusPolicy(Qt::TabFocus);

    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("结帐方式")), 0, 0);
    g->addWidget(method_, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("消费金额合计")), 1, 0);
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
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(back_);
    auto *main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addWidget(creditPanel_);
    main->addWidget(cardPanel_);
    main->addLayout(buttons);

    for (QWidget *w : {static_cast<QWidget *>(receivedLabel_), static_cast<QWidget *>(received_),
                       static_cast<QWidget *>(changeLabel_), static_cast<QWidget *>(change_),
                       static_cast<QWidget *>(invoiceAmount_), static_cast<QWidget *>(invoiceUnit_), creditPanel_,
                       static_cast<QWidget *>(cardPanel_)})
        w->hide();

    // The credit dialog starts on cash.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { selectMethod(PM::Cash); });
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) methodChanged(method());
    });
    connect(unit_, &QComboBox::activated, this, [this] { unitChosen(); });
    connect(received_, &QLineEdit::textChanged, this, [this] { receivedChanged(); });
    connect(discount_, &QLineEdit::textChanged, this, [this] {
        if (!received_->text().isEmpty()) receivedChanged();
    });
    connect(invoice_, &QCheckBox::toggled, this, [this](bool on) {
        invoiceAmount_->setVisible(on);
        invoiceUnit_->setVisible(on);
    });
    connect(ok_, &QPushButton::clicked, this, [this] { guarded(this, [this] { repay(); }); });
    connect(back_, &QPushButton::clicked, this, [this] { repaid() ? accept() : reject(); });
    for (QLineEdit *e : {discount_, received_}) installNumericKeyFilter(e);
    setUpEnterKeys(this);
    connect(cardPanel_, &CardPaymentPanel::cardLeft, this, [this] { guarded(this, [this] { lookUpCard(); }); });
}

QWidget *RepaymentDialog::cardPanel() const { return cardPanel_; }
QLineEdit *RepaymentDialog::cardBox() const { return cardPanel_->cardBox(); }
QLineEdit *RepaymentDialog::passwordBox() const { return cardPanel_->passwordBox(); }
QLineEdit *RepaymentDialog::memberNameBox() const { return cardPanel_->memberNameBox(); }
QLineEdit *RepaymentDialog::cardAmountBox() const { return cardPanel_->amountBox(); }
QLineEdit *RepaymentDialog::cardTotalBox() const { return cardPanel_->totalBox(); }

void RepaymentDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    discount_->setText(QStringLiteral("0"));
    discount_->show();
    discountLabel_->show();
    if (kind_ == RepaymentKind::CreditAccount) timer_->start();
}

int RepaymentDialog::method() const
{
    return PaymentMethodBox::current(method_);
}

void RepaymentDialog::selectMethod(int index)
{
    if (method() == index) methodChanged(index);
    else PaymentMethodBox::choose(method_, index);
}

void RepaymentDialog::methodChanged(int index)
{
    const auto showReceived = [this](bool on) {
        for (QWidget *w : {static_cast<QWidget *>(receivedLabel_), static_cast<QWidget *>(received_),
                           static_cast<QWidget *>(changeLabel_), static_cast<QWidget *>(change_)})
            w->setVisible(on);
    };
    if (kind_ == RepaymentKind::CreditAccount) {
        creditPanel_->hide();
        if (index == PM::Cash || index == PM::CashAndVoucher) {
            showReceived(true);
            discountLabel_->setText(index == PM::Cash ? QStringLiteral("优惠金额") : QStringLiteral("其中赠卷金额"));
        } else if (index != PM::StoredValueCard && index != PM::SecondGap && index != PM::CreditAccount) {
            showReceived(false);
            discountLabel_->setText(QStringLiteral("优惠金额"));
        }
        return;
    }
    if (index == PM::SecondGap) return;
    switch (index) {
    case PM::Cash:
    case PM::CashAndVoucher:
        showReceived(true);
        discountLabel_->setText(index == PM::Cash ? QStringLiteral("优惠金额") : QStringLiteral("其中赠卷金额"));
        creditPanel_->hide();
        cardPanel_->hide();
        break;
    case PM::CreditAccount:
        discountLabel_->setText(QStringLiteral("优惠金额"));
        creditPanel_->show();
        cardPanel_->hide();
        unit_->clear();
        guarded(this, [this] { unit_->addItems(CheckoutWork::creditUnitItems(server())); });
        unit_->setCurrentIndex(-1);
        creditTotal_->clear();
        break;
    case PM::StoredValueCard:
        discountLabel_->setText(QStringLiteral("优惠金额"));
        creditPanel_->hide();
        cardPanel_->show();
        cardPanel_->setStoredValue(true);
        break;
    case PM::OtherCard:
        cardPanel_->show();
        cardPanel_->setStoredValue(false);
        break;
    default:
        showReceived(false);
        discountLabel_->setText(QStringLiteral("优惠金额"));
        creditPanel_->hide();
        cardPanel_->hide();
        break;
    }
    const bool amount = index != PM::FirstGap && index != PM::CreditAccount;
    discount_->setVisible(amount);
    discountLabel_->setVisible(amount);
    discount_->setText(QStringLiteral("0"));
}

void RepaymentDialog::receivedChanged()
{
    if (received_->text().isEmpty()) return;
    if (discount_->text().isEmpty()) discount_->setText(QStringLiteral("0"));
    if (total_->text().isEmpty()) total_->setText(QStringLiteral("0"));
    const auto c = CheckoutWork::change(received_->text(), total_->text(), discount_->text());
    change_->setText(c ? c->toPlainString() : QString());
}

// A display only: "签单" is refused on "确定".
void RepaymentDialog::unitChosen()
{
    if (unit_->currentIndex() < 0) {
        Prompt::info(this, QStringLiteral("请先选择签单单位"));
        creditTotal_->clear();
        return;
    }
    creditTotal_->clear();
    guarded(this, [this] {
        CheckoutWork::Rates rates;
        rates.unit = CheckoutWork::creditUnitRate(server(), CheckoutWork::creditUnitCode(unit_->currentText())).value_or(10);
        creditTotal_->setText(
            CheckoutWork::due(Repayment::pricedTotal(server(), bill_.number, PM::CreditAccount, rates)).toPlainString());
    });
}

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
    cardPanel_->showCard(p.name, p.balance,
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
    if (kind_ == RepaymentKind::CreditAccount && chosen < 0) {
        reject();
        return;
    }
    const QString refused = Repayment::refusal(kind_, chosen);
    if (!refused.isEmpty()) {
        Prompt::info(this, refused);
        return;
    }
    if (!received_->text().isEmpty()) receivedChanged();

    RepaymentForm f;
    f.kind = kind_;
    f.workstation = Workstation::id();
    f.bill = bill_.number;
    f.method = chosen;
    f.tableNumber = bill_.tableNumber;
    f.tableName = bill_.tableName;
    f.total = total_->text();
    f.discount = discount_->text();
    f.invoice = invoice_->isChecked();
    f.invoiceAmount = invoiceAmount_->text();
    f.card = cardBox()->text();
    f.cardLookedUp = cardPanel_->lookedUpCard();
    f.cardRate = cardPanel_->lookedUpRate();
    f.password = passwordBox()->text();
    f.creditUnit = bill_.creditUnit;
    try {
        repaid_ = Repayment::repay(server(), f, CheckoutContext::current());
    } catch (const CheckoutRefused &r) {
        Prompt::warn(this, r.message());
        return;
    }
    print();
}

void RepaymentDialog::print()
{
    QString failure;
    try {
        const QString setting = Settings::instance().PrintLeftMargin;
        const auto margin = BillPrint::leftMargin(setting);
        if (!margin) throw std::runtime_error(QStringLiteral("'%1' 不是有效的整数值").arg(setting).toStdString());
        const auto layout = BillPrint::repaymentLayout(kind_, *repaid_, BillPrint::company(server()), *margin);
        report::ReportOutput::preview(this, *layout);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    discount_->setText(QStringLiteral("0"));
    if (repaid_->method == PM::OtherCard) cardPanel_->changeBox()->clear();
    if (!failure.isEmpty()) {
        Prompt::warn(this, QStringLiteral("补交已完成，但帐单打印失败：") + failure +
                               QStringLiteral("\n可以从帐单补打印中重新打印。按“返回”关闭。"));
        return;
    }
    accept();
}
