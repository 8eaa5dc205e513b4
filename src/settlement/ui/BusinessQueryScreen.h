#pragma once

#include "core/ui/WorkScreen.h"
#include "settlement/BusinessQuery.h"

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// TFormfyxhcx ("营业查询"): the card-consumption ledger by date, card, card
// kind, technician and branch, with totals, print and export.
class BusinessQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit BusinessQueryScreen(QWidget *parent = nullptr);

    void query();
    void previewList();
    void exportList();
    void showDetails();
    BusinessQuery::CardKind cardKind() const;
    // The row of grid row `r`; empty outside the result.
    QVariantMap rowAt(int r) const;

    DateBox *from, *to;
    QLineEdit *card, *technician;
    QRadioButton *allKinds, *storedValue, *countCard, *walkIn;
    QComboBox *branch;
    QPushButton *findButton, *previewButton, *exportButton, *detailsButton, *backButton;
    QTableWidget *grid;
    QLabel *grossTotal, *discountedTotal;

private:
    void open();
    void fill();

    BusinessQuery::Result result_;
};
