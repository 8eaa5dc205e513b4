#pragma once

#include "core/Money.h"
#include "core/ui/LookedUpBox.h"
#include "members/CardHistory.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

// The member-card part of the checkout and the repayment dialogs: card
// number and member, password, the card's balance (a stored-value card) or
// the amount received (another card), the total after the member's discount
// and, for another card, the change.
class CardPaymentPanel : public QWidget {
    Q_OBJECT
public:
    explicit CardPaymentPanel(QWidget *parent = nullptr);

    QLineEdit *cardBox() const { return card_; }
    QLineEdit *memberNameBox() const { return memberName_; }
    QLineEdit *passwordBox() const { return password_; }
    QLabel *amountLabel() const { return amountLabel_; }
    QLineEdit *amountBox() const { return amount_; }
    QLineEdit *totalBox() const { return total_; }
    QLabel *changeLabel() const { return changeLabel_; }
    QLineEdit *changeBox() const { return change_; }

    // A stored-value card shows its balance, read-only, and no change;
    // another card takes the amount received and shows the change.
    void setStoredValue(bool stored);
    // The dialog's box of the amount given off, which the change takes off
    // the total as the bill does.
    void followDiscount(QLineEdit *discount);
    // What the card's look-up found; the total only when the member's
    // discount gave one.
    void showCard(const CardHistory::Holder &card, const QString &name, Money balance,
                  const std::optional<Money> &discountedTotal, std::optional<double> rate);
    // The card the shown member, balance and total belong to; no number once the box was typed over.
    CardHistory::Holder lookedUpCard() const { return {lookedUp_.key(), lookedUp_.row()}; }
    // The member rate the shown total was priced with, while the card is the one looked up.
    std::optional<double> lookedUpRate() const { return lookedUp_.key().isEmpty() ? std::nullopt : rate_; }

signals:
    // The card box lost the focus: time to look the card up.
    void cardLeft();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void amountChanged();

    bool stored_ = true;
    QLineEdit *card_, *memberName_, *password_, *amount_, *total_, *change_;
    QLineEdit *discount_ = nullptr;
    QLabel *amountLabel_, *changeLabel_;
    LookedUpBox lookedUp_;
    std::optional<double> rate_;
};
