#pragma once

#include "core/ui/DataGrid.h"
#include "core/ui/WorkScreen.h"

class QComboBox;
class QPushButton;
class QTableWidget;

// TFormqkbj ("欠款补交"): the unpaid debt bills by number; the bill chosen is
// repaid through the repayment dialog or printed as it stands.
class DebtRepaymentScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit DebtRepaymentScreen(QWidget *parent = nullptr);

    void refill();
    void choose(const QString &number);
    void repay();
    void preview();

    QComboBox *billBox() const { return bills_; }
    QTableWidget *grid() const { return grid_; }

private:
    QComboBox *bills_;
    QTableWidget *grid_;
    QList<DataGrid::Column> columns_;
};

// TFormqdbj ("签单补交"): a credit-account unit's unpaid bills; the one under
// the cursor is repaid through the repayment dialog.
class CreditRepaymentScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit CreditRepaymentScreen(QWidget *parent = nullptr);

    void chooseUnit();
    void repay();

    QComboBox *unitBox() const { return units_; }
    QTableWidget *grid() const { return grid_; }

private:
    QComboBox *units_;
    QTableWidget *grid_;
    QList<DataGrid::Column> columns_;
};
