#pragma once

#include "inventory/Goods.h"
#include "inventory/StockDocument.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormxzrk ("编辑入库单…") and TFormxzck ("编辑出库单…"): one stock document
// on the screen, its lines in the workstation's work table until it is saved.
// The lists open it modally after ini() (new) or ini2() + setHeader() (stored).
class StockDocEditor : public QDialog {
    Q_OBJECT
public:
    explicit StockDocEditor(StockDocKind kind, QWidget *parent = nullptr);

    StockDocKind kind() const { return kind_; }
    void ini();
    // For a stored document whose lines the work table holds: `openedIid` is
    // what StockWorkTable::loadStored returned.
    void ini2(qint64 openedIid);
    void setHeader(const StockDocHeader &h);
    StockDocHeader header() const;
    bool isReplacing() const { return openedIid_ != 0; }

    void refresh();
    void searchPartner();
    void pickAnySupplier();
    void searchGoods();
    void computeAmount();
    void addLine();
    void clearLine();
    void editLine();
    void deleteLine();
    void browse(int step); // -1 "前一张", +1 "后一张"
    void save();
    void preview();
    void print();
    void design();
    // The grid's context commands (not offered on screen).
    void importLines();
    void exportGrid();
    void deleteAll();

    // Header boxes.
    QLineEdit *dateBox, *numberBox, *partnerCode, *partnerName, *contact, *phone, *address, *remark;
    QLineEdit *purchaseOrder, *orderNumber, *contract;
    QComboBox *salesman, *branch;
    QPushButton *dateButton, *partnerButton, *addSupplierButton;
    // Line boxes.
    QLineEdit *goodsCode, *goodsName, *goodsSpec, *quantity, *price, *amount, *lineRemark;
    QComboBox *unit;
    QPushButton *goodsButton, *addLineButton, *clearLineButton, *editLineButton, *deleteLineButton;
    QPushButton *resetButton, *previewButton, *saveButton, *previousButton, *nextButton, *designButton, *backButton;
    QTableWidget *grid;
    QLabel *totalQuantity, *totalAmount;

private:
    // Shows a failed check with the focus in the box it names; false when none failed.
    bool refused(const StockDocs::Refusal &r);
    qint64 currentIid() const;
    void gridEdited(int row, int column);
    void pickDate();
    void fillGoods(const GoodsRecord &goods);
    void print(bool preview);
    void installEnterOrder();

    StockDocKind kind_;
    qint64 openedIid_ = 0; // the stored document being edited; 0 for a new one
    bool loading_ = false;
};
