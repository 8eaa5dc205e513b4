/*
 * Keeps one counter sale in view: the customer's boxes, a technician, a grid of pending lines and
 * the totals. Card details arrive as a database row and go into the customer boxes, and form()
 * gathers the screen into one ChargeForm value. A refused save names a box, which boxOf() turns
 * into the widget concerned. Two databases, server() and local(), stand behind the screen.
 */
#pragma once

#include "clinic/TreatmentCharge.h"
#include "core/ui/LookedUpBox.h"
#include "core/ui/WorkScreen.h"
#include "core/db/Rows.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace db {
// A forward declaration is enough here because server() and local() hand back references.
class Database;
}

// TFormzlxhgl: the treatment counter: customer, technician, pending lines,
// charge, reversal and the receipt templates.
class TreatmentChargeScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit TreatmentChargeScreen(QWidget *parent = nullptr);
    ~TreatmentChargeScreen() override;

    // The accessors are const but return the live widgets, so a caller that writes through one
    // changes the screen itself.
    QLineEdit *cardBox() const { return card_; }
    QLineEdit *nameBox() const { return name_; }
    QComboBox *sexBox() const { return sex_; }
    QLineEdit *balanceBox() const { return balance_; }
    QLabel *balanceLabel() const { return balanceLabel_; }
    QLineEdit *discountBox() const { return discount_; }
    QLineEdit *typeBox() const { return type_; }
    QLineEdit *countCardBox() const { return countCard_; }
    QLineEdit *pointsBox() const { return points_; }
    QLineEdit *expiryBox() const { return expiry_; }
    QComboBox *branchBox() const { return branch_; }
    QLineEdit *technicianNumberBox() const { return techNumber_; }
    QLineEdit *technicianNameBox() const { return techName_; }
    QLineEdit *remarkBox() const { return remark_; }
    QLineEdit *appointmentBox() const { return appointment_; }
    QLabel *photoView() const { return photo_; }
    QTableWidget *grid() const { return grid_; }
    QPushButton *technicianButton() const { return techButton_; }
    QPushButton *reprintButton() const { return reprint_; }
    // Status panels 1, 3 and 5: discount, payable and gross totals.
    QString discountTotal() const;
    QString payableTotal() const;
    QString grossTotal() const;

    void cardEntered();
    void lookUpCard();
    void lookUpAppointment();
    void lookUpRecord();
    void lookUpTechnician();
    void addLine();
    void deleteLine();
    void saveCharge();
    void reverseCharge();
    void reprint();
    void designMemberReceipt();
    void designWalkInReceipt();
    void refreshLines();

protected:
    // Qt calls this for events of objects that had the screen installed as their filter; returning
    // true stops the event from reaching its target.
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // The box a refused save names.
    QWidget *boxOf(ChargeRefused::Box box) const;
    db::Database &server();
    db::Database &local();
    // Returned by value, so the form is a snapshot that later edits in the boxes don't reach.
    ChargeForm form() const;
    void takeDefaults(const ChargeForm &f);
    void fillFromCard(const Row &r);
    void afterCardFound();
    // The customer boxes now show what the card box names, or nothing.
    void lookedUp(const std::optional<Row> &card = std::nullopt);
    // The pending lines take the discount shown for the customer found.
    void repriceLines();
    void showWalkIn();
    void clearCard();
    void clearCustomer();
    void showStoredBalance();
    void offerToClear(const ChargeAlreadySaved &e);
    void setTotals(const QString &discount, const QString &payable, const QString &gross);

    // None of these pointers has an initializer here, so the constructor has to set each one
    // before a method or accessor uses it.
    QLineEdit *card_, *name_, *balance_, *discount_, *type_, *countCard_, *points_, *expiry_;
    QLineEdit *techNumber_, *techName_, *remark_, *appointment_;
    QComboBox *sex_, *branch_;
    QLabel *balanceLabel_, *photo_;
    QLabel *panels_[6];
    QTableWidget *grid_;
    QPushButton *techButton_, *reprint_;
    LookedUpBox cardLookedUp_;
};
