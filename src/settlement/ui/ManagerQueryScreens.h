/*
 * Declares the manager's concrete query screens on top of ManagerQueryScreen. Each supplies run(),
 * which the base calls from query() with the date range; the result and the totals stay in the
 * base. Screens with more than one table or print form also override the hooks the base asks
 * before filling, exporting or printing. The condition widgets are public and are read when a
 * query runs.
 */
#pragma once

#include "settlement/ui/ManagerQueryScreen.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

// "每笔结帐明细查询": settled bills one by one, by cashier; a double click
// shows the bill's lines.
class SettledBillsScreen : public ManagerQueryScreen {
    Q_OBJECT
public:
    explicit SettledBillsScreen(QWidget *parent = nullptr);
    // Shows a message instead of the dialog when the bill has no lines; does nothing without a
    // current row.
    void showDetails();
    QComboBox *cashier;
    QPushButton *detailsButton;

protected:
    ManagerQueries::Result run(const QDate &first, const QDate &last) override;
};

// "日营业查询"
class BusinessDaysScreen : public ManagerQueryScreen {
    Q_OBJECT
public:
    explicit BusinessDaysScreen(QWidget *parent = nullptr);

protected:
    ManagerQueries::Result run(const QDate &first, const QDate &last) override;
};

// "分类收入查询"
class CategoryIncomeScreen : public ManagerQueryScreen {
    Q_OBJECT
public:
    explicit CategoryIncomeScreen(QWidget *parent = nullptr);

protected:
    ManagerQueries::Result run(const QDate &first, const QDate &last) override;
};

// "结算方式统计"
class SettlementMethodsScreen : public ManagerQueryScreen {
    Q_OBJECT
public:
    explicit SettlementMethodsScreen(QWidget *parent = nullptr);

protected:
    ManagerQueries::Result run(const QDate &first, const QDate &last) override;
    // Needed because the rows overlap, so their sum is not the total.
    QMap<QString, QString> printedTotals() const override;
};

// "服务员提成查询"
class CommissionsScreen : public ManagerQueryScreen {
    Q_OBJECT
public:
    explicit CommissionsScreen(QWidget *parent = nullptr);
    QComboBox *staff;

protected:
    ManagerQueries::Result run(const QDate &first, const QDate &last) override;
};

// "收费项目销售分析"
class ItemSalesScreen : public ManagerQueryScreen {
    Q_OBJECT
public:
    explicit ItemSalesScreen(QWidget *parent = nullptr);
    QComboBox *category, *subcategory;
    QRadioButton *byQuantity, *byAmount;

protected:
    ManagerQueries::Result run(const QDate &first, const QDate &last) override;
};

// "商品退单赠单查询"
class ReturnsAndGiftsScreen : public ManagerQueryScreen {
    Q_OBJECT
public:
    explicit ReturnsAndGiftsScreen(QWidget *parent = nullptr);
    QRadioButton *returns, *gifts;
    QLineEdit *table;

protected:
    ManagerQueries::Result run(const QDate &first, const QDate &last) override;
    // Follows the radio buttons: Returns unless gifts is checked.
    std::optional<ManagerReportLayout::Kind> layoutKind() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retitle();
};

// "签单挂帐查询": bills still owed by credit-account units, or repayment lines.
class CreditAccountsScreen : public ManagerQueryScreen {
    Q_OBJECT
public:
    explicit CreditAccountsScreen(QWidget *parent = nullptr);
    // Items read as number, blank, name, except the first, which is MQ::allUnits().
    QComboBox *unit;
    QRadioButton *receivable, *received;
    // Takes the place of the base's grid while received is checked.
    QTableWidget *receivedGrid;

protected:
    ManagerQueries::Result run(const QDate &first, const QDate &last) override;
    QTableWidget *shownGrid() const override;
    const QList<DataGrid::Column> &shownColumns() const override;
};
