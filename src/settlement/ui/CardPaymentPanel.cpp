/*
 * Builds the card part of a payment dialog and keeps its change current. Leaving the card box
 * emits cardLeft; the dialog then looks the card up and hands what it found to showCard, which
 * fills name, amount and total. stored_ splits two modes: while it is set amountChanged does
 * nothing, otherwise edits of the amount or of the followed discount box work out the change
 * again.
 */
#include "settlement/ui/CardPaymentPanel.h"

#include "core/ui/PasswordDialogs.h"
#include "settlement/CheckoutWork.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CardPaymentPanel::CardPaymentPanel(QWidget *parent) : QWidget(parent)
{
    card_ = new QLineEdit;
    memberName_ = new QLineEdit;
    memberName_->setReadOnly(true);
    password_ = makePasswordBox(this);
    amountLabel_ = new QLabel(QStringLiteral("收到"));
    amount_ = new QLineEdit;
    total_ = new QLineEdit;
    total_->setReadOnly(true);
    changeLabel_ = new QLabel(QStringLiteral("应找"));
    change_ = new QLineEdit;
    auto *cards = new QGridLayout(this);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->addWidget(new QLabel(QStringLiteral("会员卡号")), 0, 0);
    cards->addWidget(card_, 0, 1);
    cards->addWidget(memberName_, 0, 2);
    cards->addWidget(new QLabel(QStringLiteral("会员密码")), 1, 0);
    cards->addWidget(password_, 1, 1);
    cards->addWidget(amountLabel_, 2, 0);
    cards->addWidget(amount_, 2, 1);
    cards->addWidget(new QLabel(QStringLiteral("折扣后总金额")), 3, 0);
    cards->addWidget(total_, 3, 1);
    cards->addWidget(changeLabel_, 4, 0);
    cards->addWidget(change_, 4, 1);

    // Enter goes card, password, amount received, then on out of the panel;
    // the boxes the panel fills are there to read, and Enter passes them by.
    for (QLineEdit *shown : {memberName_, total_, change_}) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::ClickFocus);
    }
    setTabOrder(card_, password_);
    setTabOrder(password_, amount_);
    setTabOrder(amount_, total_);
    setTabOrder(total_, change_);

    connect(amount_, &QLineEdit::textChanged, this, [this] { amountChanged(); });
    card_->installEventFilter(this);
    lookedUp_ = LookedUpBox(card_);
}

void CardPaymentPanel::setStoredValue(bool stored)
{
    // Set before the texts change, because amountChanged reads it. The amount box is locked for a
    // balance and typed into for money received.
    stored_ = stored;
    amount_->setReadOnly(stored);
    amount_->setFocusPolicy(stored ? Qt::ClickFocus : Qt::StrongFocus);
    amountLabel_->setText(stored ? QStringLiteral("余额") : QStringLiteral("收到"));
    changeLabel_->setVisible(!stored);
    change_->setVisible(!stored);
    change_->setText(QStringLiteral("0"));
}

void CardPaymentPanel::followDiscount(QLineEdit *discount)
{
    // Kept as a plain pointer that amountChanged reads later, so the box has to live as long as
    // this panel is in use.
    discount_ = discount;
    connect(discount, &QLineEdit::textChanged, this, [this] { amountChanged(); });
}

void CardPaymentPanel::showCard(const CardHistory::Holder &card, const QString &name, Money balance,
                                const std::optional<Money> &discountedTotal, std::optional<double> rate)
{
    rate_ = rate;
    memberName_->setText(name);
    // For a card that is not stored-value this already runs amountChanged through textChanged,
    // while total_ may still hold the previous card's figure.
    amount_->setText(balance.toPlainString());
    if (discountedTotal) total_->setText(discountedTotal->shown());
    lookedUp_.remember(card_->text(), card.key);
    // The change of the total found, not of the one before.
    amountChanged();
}

void CardPaymentPanel::amountChanged()
{
    // With 100 received, a total of 80 and 5 given off, the change is 25. An empty or missing
    // discount box counts as 0, and a change that can't be worked out blanks the box.
    if (stored_ || amount_->text().isEmpty() || total_->text().isEmpty()) return;
    const QString off = discount_ && !discount_->text().isEmpty() ? discount_->text() : QStringLiteral("0");
    const auto c = CheckoutWork::change(amount_->text(), total_->text(), off);
    change_->setText(c ? c->shown() : QString());
}

bool CardPaymentPanel::eventFilter(QObject *o, QEvent *e)
{
    // The event is passed on, so the line edit still does its own focus handling after the signal.
    if (o == card_ && e->type() == QEvent::FocusOut) emit cardLeft();
    return QWidget::eventFilter(o, e);
}
