#pragma once

#include "core/ui/DataGrid.h"
#include "core/ui/WorkScreen.h"

#include <QDialog>

class DateBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormyjzbwjz ("已结帐单置未结帐"): finds a settled bill by number and turns
// it back into open tables.
class ReopenBillScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit ReopenBillScreen(QWidget *parent = nullptr);

    void search();
    void reopen();
    void pick();

    QLineEdit *numberBox() const { return number_; }
    QPushButton *pickButton() const { return pickButton_; }
    QTableWidget *grid() const { return grid_; }
    QLabel *amountLabel() const { return amount_; }
    QLineEdit *methodBox() const { return method_; }
    QLineEdit *cardBox() const { return card_; }
    QLineEdit *balanceBox() const { return balance_; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void clearBoxes();

    QLineEdit *number_;
    QPushButton *pickButton_;
    QTableWidget *grid_;
    QList<DataGrid::Column> columns_;
    QLabel *table_, *amount_, *cardCaption_, *topUpCaption_, *balanceCaption_;
    QLineEdit *method_, *discount_, *card_, *voucher_, *topUp_, *invoice_, *balance_;
    QString shown_; // the number of the bill in the grid
};

// TFormdcjzd ("查询结帐单信息"): settled lines by date; the bill number of the
// row chosen goes back to the reopening screen.
class SettledBillPicker : public QDialog {
    Q_OBJECT
public:
    explicit SettledBillPicker(QWidget *parent = nullptr);

    void search();
    void take();
    QString chosen() const { return chosen_; }

    DateBox *fromBox() const { return from_; }
    DateBox *toBox() const { return to_; }
    QTableWidget *grid() const { return grid_; }

private:
    DateBox *from_, *to_;
    QTableWidget *grid_;
    QList<DataGrid::Column> columns_;
    QString chosen_;
};
