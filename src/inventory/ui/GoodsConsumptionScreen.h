#pragma once

#include "core/ui/WorkScreen.h"
#include "core/ui/DataGrid.h"

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormxhmxcp ("商品消费出库查询"): charge lines of stock-tracked goods.
class GoodsConsumptionScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit GoodsConsumptionScreen(QWidget *parent = nullptr);
    void query();
    void exportList();

    DateBox *from, *to;
    QLineEdit *product, *card;
    QComboBox *branch, *state;
    QPushButton *findButton, *exportButton, *backButton;
    QTableWidget *grid;
    QLabel *gross, *net, *quantity;

private:
    QList<DataGrid::Column> columns_;
};
