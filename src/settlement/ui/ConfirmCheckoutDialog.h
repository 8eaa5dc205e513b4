#pragma once

#include "frontdesk/CheckoutHandOver.h"
#include "settlement/Checkout.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class PaymentBoxes;

// TFormqrjz ("消费结帐"): settles the bill the front cashier gathered at this
// workstation. The method chosen, a member card, a credit-account unit or a
// manual rate discount the lines while the operator chooses; "确定" settles.
class ConfirmCheckoutDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmCheckoutDialog(const CheckoutHandOver &bill, QWidget *parent = nullptr);

    // Shows the dialog over `owner` for the hand-over; the checkout's entry
    // into the cashier, registered at program start.
    static CheckoutOutcome run(QWidget *owner, const CheckoutHandOver &bill);
    static void registerWithCashier();

    // The bill was stored (also when its print failed afterwards).
    bool settled() const { return settled_.has_value(); }

    // The method chosen (its position in the list of methods); -1 for none.
    int method() const;
    void selectMethod(int index);
    void settle();
    void lookUpCard();

    QComboBox *methodBox() const;
    QLineEdit *totalBox() const;
    QLabel *totalLabel() const;
    QLineEdit *discountBox() const;
    QLabel *discountLabel() const;
    QLineEdit *receivedBox() const;
    QLineEdit *changeBox() const;
    QCheckBox *invoiceCheck() const;
    QLineEdit *invoiceBox() const;
    QCheckBox *manualCheck() const { return manual_; }
    QLineEdit *rateBox() const { return rate_; }
    QLabel *manualTotalLabel() const { return manualTotal_; }
    QLabel *rateHint() const { return rateHint_; }
    QWidget *creditPanel() const;
    QComboBox *unitBox() const;
    QLineEdit *creditTotalBox() const;
    QWidget *cardPanel() const;
    QLineEdit *cardBox() const;
    QLineEdit *memberNameBox() const;
    QLineEdit *passwordBox() const;
    QLabel *cardAmountLabel() const;
    QLineEdit *cardAmountBox() const;
    QLineEdit *cardTotalBox() const;
    QLineEdit *cardChangeBox() const;
    QPushButton *okButton() const;
    QPushButton *backButton() const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void methodChanged(int index);
    // The lines priced for the method now chosen, with the card, unit or
    // manual rate the dialog holds for it: a rate written for another
    // method does not stay on them.
    void priceForMethod();
    void unitChosen();
    void manualClicked(bool ticked);
    void untickManual();
    void rateChanged();
    void receivedChanged();
    // 应找 for the amount due as it stands now.
    void showChange(bool fillManualTotal);
    // The bill's tables and total as stored now, after a settlement refused them.
    void refreshBill();
    CheckoutForm form() const;
    void print(const SettledCheckout &bill);
    void finish();

    CheckoutHandOver bill_;
    std::optional<SettledCheckout> settled_;
    PaymentBoxes *boxes_;
    QLabel *rateHint_, *manualTotal_;
    QLineEdit *rate_;
    QCheckBox *manual_;
    QTimer *timer_;
};
