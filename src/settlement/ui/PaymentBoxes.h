#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CardPaymentPanel;
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
namespace report {
class PrintLayout;
}

// The boxes the checkout dialog and both repayment dialogs share, laid out
// alike: the method list, the total, the amount given off, the amount
// received and the change, the invoice, the credit-unit and member-card
// panels, "确定" and "返回". Both change boxes, the cash one and the card
// panel's, take the amount given off as the bill does (CheckoutWork::change).
// Each dialog says which boxes its methods show.
class PaymentBoxes : public QObject {
    Q_OBJECT
public:
    PaymentBoxes(QDialog *dialog, const QStringList &methods, const QString &totalCaption, const QString &total);

    // The rows of the boxes, to which a dialog may add its own below row 4.
    QGridLayout *grid() const { return grid_; }
    // The dialog's layout: the rows, the two panels, then the buttons with
    // `extra` after "返回".
    void layOut(QPushButton *extra = nullptr);

    int method() const;
    void showReceived(bool on);
    void showDiscount(bool on);
    // An empty amount given off or total reads "0" once an amount is received.
    void fillEmptyAmounts();
    // 应找 for the received amount and `due`; empty when a box is no amount.
    void showChange(const QString &due);

    // Previews the print of a bill stored with `method`, at the left margin
    // of the settings; afterwards the amount given off is "0" again, and the
    // change of a card that does not pay is emptied. The reason the print
    // failed, or empty.
    QString printStored(int method, const std::function<std::unique_ptr<report::PrintLayout>(int margin)> &layout);

    QComboBox *methodBox;
    QLabel *totalLabel, *discountLabel, *receivedLabel, *changeLabel, *invoiceUnit;
    QLineEdit *total, *discount, *received, *change, *invoiceAmount;
    QCheckBox *invoice;
    QWidget *creditPanel;
    QComboBox *unit;
    QLineEdit *creditTotal;
    CardPaymentPanel *card;
    QPushButton *ok, *back;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QDialog *dialog_;
    QGridLayout *grid_;
};
