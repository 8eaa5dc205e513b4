/*
 * Declares the query screen for charged treatment lines, whose three actions share one rows model
 * and its grid.
 */
#pragma once

#include "core/ui/WorkScreen.h"

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db { class RowsModel; }

// TFormxhmxcx ("收费明细查询"): charged treatment lines with their totals,
// export and the receipt printed again.
class ChargeDetailScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit ChargeDetailScreen(QWidget *parent = nullptr);

    void query();
    void exportList();
    void reprint();

    // These widgets are public so that other code can reach them directly; the constructor creates
    // them all.
    DateBox *from, *to;
    QLineEdit *card, *technician;
    QRadioButton *allKinds, *storedValue, *countCard, *walkIn;
    QComboBox *branch, *state;
    QPushButton *findButton, *exportButton, *reprintButton, *backButton;
    QTableView *grid;
    db::RowsModel *rows;
    QLabel *gross, *net, *quantity;
};
