/*
 * Creates and steers the payment fields of a checkout dialog: method, total, discount, money
 * received and change, invoice, credit unit and card. The constructor makes the widgets without a
 * parent and hides the optional ones; layOut() then puts them into the dialog, which takes them
 * over. After that the show functions set what is visible and work out the change from the sum
 * they are given. Leaving the received box fills blank amounts, and printStored() previews the
 * print and then resets fields for the next payment.
 */
#include "settlement/ui/PaymentBoxes.h"

#include "core/Settings.h"
#include "core/report/PrintLayout.h"
#include "core/report/ui/ReportOutput.h"
#include "settlement/BillPrint.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "settlement/ui/CardPaymentPanel.h"
#include "settlement/ui/PaymentMethodBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Returns its argument so that a new edit can be wrapped in place.
QLineEdit *shownOnly(QLineEdit *e)
{
    e->setReadOnly(true);
    return e;
}

}

PaymentBoxes::PaymentBoxes(QDialog *dialog, const QStringList &methods, const QString &totalCaption,
                           const QString &totalText)
    : QObject(dialog), dialog_(dialog)
{
    methodBox = new QComboBox;
    PaymentMethodBox::fill(methodBox, methods);
    methodBox->setMaxVisibleItems(15);
    totalLabel = new QLabel(totalCaption);
    total = shownOnly(new QLineEdit(totalText));
    discountLabel = new QLabel(QStringLiteral("优惠金额"));
    discount = new QLineEdit(QStringLiteral("0"));
    receivedLabel = new QLabel(QStringLiteral("收到"));
    received = new QLineEdit;
    changeLabel = new QLabel(QStringLiteral("应找"));
    change = shownOnly(new QLineEdit);
    invoice = new QCheckBox(QStringLiteral("客户要发票开"));
    invoiceAmount = new QLineEdit;
    invoiceUnit = new QLabel(QStringLiteral("元"));

    creditPanel = new QWidget;
    unit = new QComboBox;
    unit->setMaxVisibleItems(20);
    creditTotal = shownOnly(new QLineEdit);
    auto *credit = new QGridLayout(creditPanel);
    credit->setContentsMargins(0, 0, 0, 0);
    credit->addWidget(new QLabel(QStringLiteral("签单单位")), 0, 0);
    credit->addWidget(unit, 0, 1);
    credit->addWidget(new QLabel(QStringLiteral("折扣后总金额")), 1, 0);
    credit->addWidget(creditTotal, 1, 1);

    card = new CardPaymentPanel;
    // The panel gets this same discount edit, so the edit has to exist by now.
    card->followDiscount(discount);

    ok = new QPushButton(QStringLiteral("确定"));
    back = new QPushButton(QStringLiteral("返回"));

    grid_ = new QGridLayout;
    grid_->addWidget(new QLabel(QStringLiteral("结帐方式")), 0, 0);
    grid_->addWidget(methodBox, 0, 1, 1, 3);
    grid_->addWidget(totalLabel, 1, 0);
    grid_->addWidget(total, 1, 1, 1, 3);
    grid_->addWidget(discountLabel, 2, 0);
    grid_->addWidget(discount, 2, 1, 1, 3);
    grid_->addWidget(receivedLabel, 3, 0);
    grid_->addWidget(received, 3, 1);
    grid_->addWidget(changeLabel, 3, 2);
    grid_->addWidget(change, 3, 3);
    grid_->addWidget(invoice, 4, 0);
    grid_->addWidget(invoiceAmount, 4, 1);
    grid_->addWidget(invoiceUnit, 4, 2);

    // Hidden explicitly, so that showing the dialog does not bring them up with the other
    // children. The casts give the list one element type.
    for (QWidget *w : {static_cast<QWidget *>(receivedLabel), static_cast<QWidget *>(received),
                       static_cast<QWidget *>(changeLabel), static_cast<QWidget *>(change),
                       static_cast<QWidget *>(invoiceAmount), static_cast<QWidget *>(invoiceUnit), creditPanel,
                       static_cast<QWidget *>(card)})
        w->hide();

    connect(invoice, &QCheckBox::toggled, this, [this](bool on) {
        invoiceAmount->setVisible(on);
        invoiceUnit->setVisible(on);
    });
    received->installEventFilter(this);
}

// Call this once, and before any field is made visible: a widget still without a parent would open
// as a window of its own.
void PaymentBoxes::layOut(QPushButton *extra)
{
    // Pressing a button leaves the focus where it was: "确定" with the focus
    // still in the card box does not look the card up first.
    QList<QPushButton *> buttons{ok, back};
    if (extra) buttons << extra;
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons) {
        // Qt makes push buttons in a dialog auto-default, so Enter in an edit could press one of
        // them; this turns that off.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    // The Enter chain ends on "确定" (a click still leaves the focus alone).
    ok->setFocusPolicy(Qt::TabFocus);
    auto *main = new QVBoxLayout(dialog_);
    main->addLayout(grid_);
    main->addWidget(creditPanel);
    main->addWidget(card);
    main->addLayout(row);
}

int PaymentBoxes::method() const
{
    return PaymentMethodBox::current(methodBox);
}

void PaymentBoxes::showReceived(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(receivedLabel), static_cast<QWidget *>(received),
                       static_cast<QWidget *>(changeLabel), static_cast<QWidget *>(change)})
        w->setVisible(on);
}

void PaymentBoxes::showDiscount(bool on)
{
    discountLabel->setVisible(on);
    discount->setVisible(on);
}

void PaymentBoxes::fillEmptyAmounts()
{
    // With nothing received the blanks are left alone; with 100 received, an empty discount
    // becomes 0 and so does an empty total.
    if (received->text().isEmpty()) return;
    if (discount->text().isEmpty()) discount->setText(QStringLiteral("0"));
    if (total->text().isEmpty()) total->setText(QStringLiteral("0"));
}

void PaymentBoxes::showChange(const QString &due)
{
    const auto c = CheckoutWork::change(received->text(), due, discount->text());
    // No result empties the field, so the change of an earlier amount does not linger.
    change->setText(c ? c->shown() : QString());
}

bool PaymentBoxes::eventFilter(QObject *o, QEvent *e)
{
    // The event is only observed here and still reaches the edit.
    if (o == received && e->type() == QEvent::FocusOut) fillEmptyAmounts();
    return QObject::eventFilter(o, e);
}

QString PaymentBoxes::printStored(int method,
                                  const std::function<std::unique_ptr<report::PrintLayout>(int margin)> &layout)
{
    QString failure;
    try {
        const QString setting = Settings::instance().PrintLeftMargin;
        const auto margin = BillPrint::leftMargin(setting);
        // A setting that is no valid number takes the same way out as a print failure: the catch
        // turns it into the returned text, and `layout` is not called.
        if (!margin) throw std::runtime_error(QStringLiteral("'%1' 不是有效的整数值").arg(setting).toStdString());
        report::ReportOutput::preview(dialog_, *layout(*margin));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // These resets run whether or not the preview failed; the caller learns of a failure from the
    // returned text, which stays empty when nothing was thrown.
    discount->setText(QStringLiteral("0"));
    if (method == PaymentMethod::OtherCard) card->changeBox()->clear();
    return failure;
}
