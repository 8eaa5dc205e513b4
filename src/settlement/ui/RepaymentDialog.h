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
class CardPaymentPanel;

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

    QComboBox *methodBox() const { return method_; }
    QLineEdit *totalBox() const { return total_; }
    QLabel *discountLabel() const { return discountLabel_; }
    QLineEdit *discountBox() const { return discount_; }
    QLineEdit *receivedBox() const { return received_; }
    QLineEdit *changeBox() const { return change_; }
    QCheckBox *invoiceCheck() const { return invoice_; }
    QLineEdit *invoiceBox() const { return invoiceAmount_; }
    QWidget *creditPanel() const { return creditPanel_; }
    QComboBox *unitBox() const { return unit_; }
    QWidget *cardPanel() const;
    QLineEdit *cardBox() const;
    QLineEdit *passwordBox() const;
    QLineEdit *memberNameBox() const;
    QLineEdit *cardAmountBox() const;
    QLineEdit *cardTotalBox() const;
    QPushButton *okButton() const { return ok_; }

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
    QComboBox *method_;
    QLabel *discountLabel_, *receivedLabel_, *changeLabel_, *invoiceUnit_;
    QLineEdit *total_, *discount_, *received_, *change_, *invoiceAmount_;
    QCheckBox *invoice_;
    QWidget *creditPanel_;
    CardPaymentPanel *cardPanel_;
    QComboBox *unit_;
    QLineEdit *creditTotal_;
    QPushButton *ok_, *back_;
    QTimer *timer_;
};
