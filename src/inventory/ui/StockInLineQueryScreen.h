/*
 * Lists stock-in lines matching the filter boxes, with totals and export. The constructor builds
 * the widgets and runs the first query; columns_ keeps the layout that later fills use again.
 */
#pragma once

#include "core/ui/WorkScreen.h"
#include "core/ui/DataGrid.h"

class DateBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormrkmxcx ("入库明细查询"): stock-in lines across documents.
class StockInLineQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit StockInLineQueryScreen(QWidget *parent = nullptr);
    void query();
    void searchSupplier();
    void exportList();

    QLineEdit *supplier, *remark, *number, *goods;
    DateBox *from, *to;
    QPushButton *supplierButton, *findButton, *exportButton, *backButton;
    QTableWidget *grid;
    QLabel *totalQuantity, *totalAmount;

private:
    QList<DataGrid::Column> columns_;
};
