#pragma once

#include "frontdesk/ConsumptionLine.h"
#include "frontdesk/ui/LineFormDialog.h"

class QComboBox;
class QLineEdit;

// TFormzsgl "赠送": gives the whole line, or part of it, free of charge.
class GiftDialog : public LineFormDialog {
    Q_OBJECT
public:
    explicit GiftDialog(const ConsumptionLine &line, QWidget *parent = nullptr);
    QLineEdit *quantityBox() const { return quantity_; }
    QComboBox *reasonBox() const { return reason_; }
    bool confirm() override;

private:
    ConsumptionLine line_;
    QLineEdit *quantity_;
    QComboBox *reason_;
};
