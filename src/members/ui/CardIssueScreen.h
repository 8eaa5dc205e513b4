/*
 * Keeps the boxes, buttons and remembered state shared by issuing a card, querying a member,
 * saving his edit and reprinting a voucher. queryMember fills the boxes from the card's row and
 * stores that row's key in memberLookedUp_. saveMember takes the boxes back through form() and
 * writes to that key, so it refuses a typed card number that was not queried first. reprintVoucher
 * asks for a number of its own and leaves the boxes alone.
 */
#pragma once

#include "core/ui/LookedUpBox.h"
#include "core/ui/WorkScreen.h"
#include "members/CardIssue.h"

class DateBox;
class PhotoPanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// TFormblxk: registers a member and issues his card.
class CardIssueScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit CardIssueScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    // These hand out the live widgets, so a change made through them changes the screen itself.
    QRadioButton *storedValueKind() const { return storedValue_; }
    QRadioButton *countKind() const { return count_; }
    QCheckBox *printTick() const { return printTick_; }
    QComboBox *typeList() const { return type_; }
    QLineEdit *cardBox() const { return card_; }
    QLineEdit *nameBox() const { return name_; }
    QComboBox *sexBox() const { return sex_; }
    QLineEdit *ageBox() const { return age_; }
    QLineEdit *phoneBox() const { return phone_; }
    QComboBox *occupationBox() const { return occupation_; }
    QComboBox *nativePlaceBox() const { return nativePlace_; }
    QComboBox *maritalBox() const { return marital_; }
    QComboBox *educationBox() const { return education_; }
    QLineEdit *identityBox() const { return identity_; }
    QLineEdit *addressBox() const { return address_; }
    QLineEdit *workUnitBox() const { return workUnit_; }
    QLineEdit *recordBox() const { return record_; }
    QLineEdit *postcodeBox() const { return postcode_; }
    DateBox *birthDateBox() const { return birth_; }
    DateBox *expiryBox() const { return expiry_; }
    QLineEdit *cashBox() const { return cash_; }
    QLineEdit *amountBox() const { return amount_; }
    QLabel *amountLabel() const { return amountLabel_; }
    QLineEdit *issueDateBox() const { return issueDate_; }
    QLineEdit *remarkBox() const { return remark_; }
    QComboBox *branchBox() const { return branch_; }
    PhotoPanel *photoPanel() const { return photo_; }
    QPushButton *issueButton() const { return issue_; }
    QPushButton *pickRecordButton() const { return pickRecord_; }
    QPushButton *pickAddressButton() const { return pickAddress_; }
    QPushButton *pickWorkUnitButton() const { return pickWorkUnit_; }

    QPushButton *queryButton() const { return query_; }
    QPushButton *saveButton() const { return save_; }

    void issue();
    // "单个会员查询", "修改保存" and "重打凭证" (CardIssueScreenEdit.cpp).
    void queryMember();
    // Needs a successful queryMember for the same card before it. On success it forgets that card,
    // so typing a number and saving again takes a new query.
    void saveMember();
    void reprintVoucher();
    void typeChosen();
    void pickRecord();
    void pickPhrase(QLineEdit *box, const QString &category);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    CardIssueForm form() const;
    // The box a refusal names; the member-type list is read anew first.
    QWidget *boxOf(CardIssue::Focus f);
    void clearAfterIssue();
    void reloadTypes();

    // queryMember checks storedValue_ when the row's sfcsk is 否, and count_ for any other value.
    QRadioButton *storedValue_, *count_;
    QCheckBox *printTick_;
    QComboBox *type_, *sex_, *occupation_, *nativePlace_, *marital_, *education_, *branch_;
    QLineEdit *card_, *name_, *age_, *phone_, *identity_, *address_, *workUnit_, *record_, *postcode_, *cash_,
        *amount_, *issueDate_, *remark_;
    DateBox *birth_, *expiry_;
    QLabel *amountLabel_;
    PhotoPanel *photo_;
    QPushButton *issue_, *back_, *query_, *save_, *pickRecord_, *pickAddress_, *pickWorkUnit_;
    // Staff commission of a card sale: kept, though no control reaches it.
    QString staffName_, staffCommission_;
    // Taken from the row's sfzh, while the visible identity_ box shows sfzhr; emptied after a
    // successful save.
    QString hiddenIdentity_;
    QList<QWidget *> enterOrder_;
    LookedUpBox memberLookedUp_; // the card "查询" filled the boxes from
};
