#pragma once

#include "frontdesk/TableBoard.h"
#include "frontdesk/ui/LineFormDialog.h"

class QComboBox;
class QLineEdit;

// TFormktxg: the opening data of an occupied table (manual number, waiter,
// covers); bill number and opening time stay as they are.
class OpeningEditDialog : public LineFormDialog {
    Q_OBJECT
public:
    explicit OpeningEditDialog(const TableRow &table, QWidget *parent = nullptr);

    QLineEdit *manualNumberBox() const { return manual_; }
    QComboBox *waiterBox() const { return waiter_; }
    QLineEdit *coversBox() const { return covers_; }
    QLineEdit *billNumberBox() const { return bill_; }

    // "确定": true when stored and closed.
    bool confirm() override;

private:
    QString fjh_;
    QLineEdit *manual_, *covers_, *bill_;
    QComboBox *waiter_;
};
