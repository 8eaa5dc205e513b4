#pragma once

#include "core/ui/WorkScreen.h"
#include "core/db/Rows.h"

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db { class RowsModel; }

// TFormczcx: top-up vouchers with the cash of issues and of later top-ups.
class TopUpQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit TopUpQueryScreen(QWidget *parent = nullptr);

    QLineEdit *cardBox, *nameBox;
    DateBox *from, *to;
    QRadioButton *all, *storedValue, *count;
    QComboBox *branch;
    QPushButton *findButton, *previewButton, *backButton;
    QTableView *grid;
    db::RowsModel *list; // read as the grid shows it
    QLabel *issueTotal, *topUpTotal, *total;

    void query();
    void preview();
};

// TFormyecx: card balances in one of four orders with their totals.
class BalanceQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit BalanceQueryScreen(QWidget *parent = nullptr);

    QLineEdit *cardBox, *nameBox;
    DateBox *from, *to;
    QRadioButton *byCard, *byPaidIn, *byBalance, *byIssueDate;
    QPushButton *findButton, *printButton, *backButton;
    QTableView *grid;
    db::RowsModel *list; // read as the grid shows it
    QLabel *paidInTotal, *balanceTotal;

    void query();
    void print();
};
