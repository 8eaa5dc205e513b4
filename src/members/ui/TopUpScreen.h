/*
 * Declares the card top-up screen, whose public methods look a card up, credit it, print the day's
 * report and reprint a voucher. The card remembered by the look-up and its save key are private
 * state that lookUp() sets and topUp() uses, so a look-up belongs before each top-up.
 */
#pragma once

#include "core/ui/LookedUpBox.h"
#include "core/ui/WorkScreen.h"
#include "members/TopUp.h"

class DateBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// TFormczpzb: card top-up with its vouchers and daily report.
class TopUpScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit TopUpScreen(QWidget *parent = nullptr);
    // Keeps the small size the constructor sets.
    bool opensMaximized() const override { return false; }

    // The accessors hand out the screen's own widgets; Qt deletes them with the screen, so a
    // caller must not.
    QLineEdit *cardBox() const { return card_; }
    QPushButton *lookUpButton() const { return lookUp_; }
    QLineEdit *phoneBox() const { return phone_; }
    QLineEdit *totalBox() const { return total_; }
    QLineEdit *balanceBox() const { return balance_; }
    QLineEdit *cashBox() const { return cash_; }
    QLineEdit *creditedBox() const { return credited_; }
    QLineEdit *nameBox() const { return name_; }
    DateBox *expiryBox() const { return expiry_; }
    QComboBox *branchBox() const { return branch_; }
    QCheckBox *printTick() const { return printTick_; }
    QCheckBox *countCardTick() const { return countCard_; }
    QLabel *balanceLabel() const { return balanceLabel_; }
    QLabel *creditedLabel() const { return creditedLabel_; }
    QPushButton *topUpButton() const { return topUp_; }
    QPushButton *dailyReportButton() const { return daily_; }

    void lookUp();
    void topUp();
    void dailyReport();
    void reprint();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void clearBoxes();

    // Null until made: the key filter sees events while the screen is still being built.
    QLineEdit *card_ = nullptr, *phone_ = nullptr, *total_ = nullptr, *balance_ = nullptr, *cash_ = nullptr,
              *credited_ = nullptr, *name_ = nullptr;
    DateBox *expiry_ = nullptr;
    QComboBox *branch_ = nullptr;
    // countCard_ stays hidden and follows the card last picked.
    QCheckBox *printTick_ = nullptr, *countCard_ = nullptr;
    QLabel *balanceLabel_ = nullptr, *creditedLabel_ = nullptr;
    QPushButton *lookUp_ = nullptr, *topUp_ = nullptr, *daily_ = nullptr, *back_ = nullptr;
    // Held by value and bound to card_ in the constructor, once that box exists.
    LookedUpBox cardLookedUp_;
    QString saveKey_; // of the look-up's top-up, until it is stored
};
