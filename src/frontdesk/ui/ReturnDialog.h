#pragma once

#include "frontdesk/ConsumptionLine.h"
#include "frontdesk/ui/LineFormDialog.h"

class QComboBox;
class QLineEdit;

// TFormtdgl "退单管理": gives back a quantity of one line's item.
class ReturnDialog : public LineFormDialog {
    Q_OBJECT
public:
    explicit ReturnDialog(const ConsumptionLine &line, QWidget *parent = nullptr);
    QLineEdit *quantityBox() const { return quantity_; }
    QComboBox *reasonBox() const { return reason_; }
    // "确定": true when the return line was stored and the dialog closed.
    bool confirm() override;

private:
    ConsumptionLine line_;
    QLineEdit *quantity_;
    QComboBox *reason_;
};
