#pragma once

class QColor;

#include "core/ui/WorkScreen.h"
#include "core/ui/DataGrid.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormqckcgl ("期初库存管理"): overwrites the quantity of one stock row.
class OpeningStockDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpeningStockDialog(QWidget *parent = nullptr);
    void ini();
    void save();
    // Runs after a save so that the list shows the new quantity.
    std::function<void()> saved;

    QLineEdit *code, *name, *spec, *unit, *branch, *quantity;
    QPushButton *saveButton, *backButton;
};

// TFormkccxr ("库存管理"): stock-tracked goods with their stock per branch.
class StockListScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit StockListScreen(QWidget *parent = nullptr);
    void query();
    void reloadRows();
    void searchGoods();
    void openingStock();
    void limits();
    void exportList();

    QLineEdit *goods;
    QComboBox *branch;
    QPushButton *goodsButton, *findButton, *exportButton, *openingButton, *limitsButton;
    QTableWidget *grid;
    QLabel *totalQuantity, *totalAmount;

private:
    QList<DataGrid::Column> columns_;
};

// The colour of every cell of a stock row: green for "过量", red for "不足".
QColor stockStatusColour(const QString &status);
void colourByStatus(QTableWidget *grid, int statusColumn);
void colourRowByStatus(QTableWidget *grid, int row, int statusColumn);
