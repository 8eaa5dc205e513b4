#pragma once

#include "core/ui/WorkScreen.h"
#include "inventory/StockDocument.h"
#include "core/ui/DataGrid.h"

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class StockDocEditor;

// TFormrkgl ("入库管理(采购单入库加库存)") and TFormckgl ("出库单管理"): the
// register of stored stock documents, from which they are added, changed,
// deleted and exported.
class StockDocListScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit StockDocListScreen(StockDocKind kind, QWidget *parent = nullptr);

    void query();
    void searchPartner();
    void showLines(int row);
    void addDocument();
    void editDocument();
    void deleteDocument();
    void exportList();

    // The editor shown by "新增" and "修改", while it is open (tests fill it).
    static void setEditorHook(std::function<void(StockDocEditor &)> hook);

    QLineEdit *partner, *remark, *number, *contract, *orderNumber;
    DateBox *from, *to;
    QComboBox *operatorBox, *branch;
    QPushButton *partnerButton, *findButton, *addButton, *editButton, *exportButton, *deleteButton, *backButton;
    QTableWidget *headers, *lines;
    QLabel *totalQuantity, *totalAmount;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QString keyColumn() const;
    void runEditor(StockDocEditor &editor);

    StockDocKind kind_;
    QList<DataGrid::Column> headerColumns_, lineColumns_;
};
