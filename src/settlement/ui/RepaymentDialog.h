#pragma once

#include "settlement/Repayment.h"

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

// TFormqrqkbj ("欠款补交") and Tformqrjzbj ("签单补交"): repays one bill with
// the method chosen. The list hands over the bill, its table and its total.
class RepaymentDialog : public QDialog {
    Q_OBJECT
public:
    struct Bill {
        QString number;      // reallsh
        QString tableNumber; // Edit6
        QString tableName;   // Edit4
        QString total;       // Edit5
        QString creditUnit;  // the unit chosen on the credit list
    };
    RepaymentDialog(RepaymentKind kind, const Bill &bill, QWidget *parent = nullptr);

    bool repaid() const { return repaid_.has_value(); }

    // The method chosen (its position in the list of methods); -1 for none.
    int method() const;
    void selectMethod(int index);
    void repay();
    void lookUpCard();

    QComboBox *methodBox() const;
    QLineEdit *totalBox() const;
    QLabel *discountLabel() const;
    QLineEdit *discountBox() const;
    QLineEdit *receivedBox() const;
    QLineEdit *changeBox() const;
    QCheckBox *invoiceCheck() const;
    QLineEdit *invoiceBox() const;
    QWidget *creditPanel() const;
    QComboBox *unitBox() const;
    QWidget *cardPanel() const;
    QLineEdit *cardBox() const;
    QLineEdit *passwordBox() const;
    QLineEdit *memberNameBox() const;
    QLineEdit *cardAmountBox() const;
    QLineEdit *cardTotalBox() const;
    QLineEdit *cardChangeBox() const;
    QPushButton *okButton() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void methodChanged(int index);
    void receivedChanged();
    void unitChosen();
    void print();

    RepaymentKind kind_;
    Bill bill_;
    std::optional<SettledCheckout> repaid_;
    PaymentBoxes *boxes_;
    QTimer *timer_;
};
