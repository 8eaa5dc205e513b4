/*
 * A search form, a result list and totals for consumed goods, with the widgets and the model open
 * to outside code.
 */
#pragma once

#include "core/ui/WorkScreen.h"

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db { class RowsModel; }

// TFormxhmxcp ("商品消费出库查询"): charge lines of stock-tracked goods.
class GoodsConsumptionScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit GoodsConsumptionScreen(QWidget *parent = nullptr);
    void query();
    void exportList();

    // The boxes and buttons are made as children of the screen, so Qt deletes them with it.
    DateBox *from, *to;
    QLineEdit *product, *card;
    QComboBox *branch, *state;
    QPushButton *findButton, *exportButton, *backButton;
    QTableView *grid;
    db::RowsModel *rows;
    QLabel *gross, *net, *quantity;
};
