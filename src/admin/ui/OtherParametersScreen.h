/*
 * Declares the parameter screen together with accessors that hand out its live widgets, so calling
 * code can read or fill a box and press its button. Named boxes have accessors of their own; the
 * others are reached by title and caption through box() and button(). The widgets belong to their
 * Qt parents, and the pointers kept here do not own them.
 */
#pragma once

#include "admin/OtherParameters.h"
#include "core/ui/WorkScreen.h"

#include <QList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// TFormqtcs ("其它参数设置"): look-up lists and single-row parameters. Only
// the print header and the branches are shown; the other boxes keep their
// behaviour hidden, and show with the hidden functions (the table front desk
// takes its table types from here).
class OtherParametersScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit OtherParametersScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    // Finds hidden boxes too; null when no title matches.
    QGroupBox *box(const QString &title) const;
    QPushButton *button(const QString &boxTitle, const QString &caption) const;
    QComboBox *nameList(OtherParameters::NameList list) const { return lists_[int(list)]; }

    QLineEdit *companyBox() const { return company_; }
    QLineEdit *remarkBox() const { return remark_; }
    QLineEdit *marginBox() const { return margin_; }
    QLineEdit *addressBox() const { return address_; }
    QLineEdit *phoneBox() const { return phone_; }
    QLineEdit *branchBox() const { return branch_; }
    QTableWidget *branchGrid() const { return branches_; }
    QLineEdit *discountPasswordBox() const { return discount_; }
    QComboBox *periodBox() const { return period_; }
    QLineEdit *periodStartBox() const { return start_; }
    QLineEdit *periodEndBox() const { return end_; }
    QRadioButton *atCheckoutRadio() const { return atCheckout_; }

private:
    // shown keeps the box visible regardless of the hidden-functions setting.
    QGroupBox *addBox(const QString &title, bool shown);
    // Call it after the box's fields are in, since it uses a fixed row far below them.
    QPushButton *addButton(QGroupBox *box, const QString &caption, const std::function<void()> &fn);
    void fillList(OtherParameters::NameList list);
    void fillBranches();
    void say(const QString &text);

    // In order of creation, which also decides their places on the screen.
    QList<QGroupBox *> boxes_;
    // Indexed by the value of NameList.
    QComboBox *lists_[5] = {};
    QLineEdit *company_, *remark_, *margin_, *address_, *phone_;
    QLineEdit *over_, *under_;
    QLineEdit *discount_;
    QRadioButton *atCheckout_, *atStockOut_;
    QLineEdit *doctor_, *pharmacist_;
    QLineEdit *branch_;
    QTableWidget *branches_;
    QLineEdit *domain_;
    QComboBox *period_;
    QLineEdit *start_, *end_;
    // Same order as the rows of branches_; a deletion takes its branch from here by row number.
    QList<OtherParameters::Branch> branchRows_;
};
