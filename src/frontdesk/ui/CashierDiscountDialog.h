/*
 * Declares the discount dialog; its boxes and button are children of the dialog, so the pointers
 * the accessors hand out are valid only as long as the dialog itself exists.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// TFormsgyh: an operator with a discount limit authorises a discount amount.
class CashierDiscountDialog : public QDialog {
    Q_OBJECT
public:
    explicit CashierDiscountDialog(QWidget *parent = nullptr);

    QLineEdit *codeBox() const { return code_; }
    QLineEdit *passwordBox() const { return password_; }
    QLineEdit *amountBox() const { return amount_; }
    QPushButton *okButton() const { return ok_; }

    void confirm();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *code_, *password_, *amount_;
    QPushButton *ok_;
};
