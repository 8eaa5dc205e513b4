#pragma once

#include "frontdesk/ConsumptionLine.h"
#include "frontdesk/ui/LineFormDialog.h"

class QComboBox;

// TFormzsgl "赠送": makes one line free of charge.
class GiftDialog : public LineFormDialog {
    Q_OBJECT
public:
    explicit GiftDialog(const ConsumptionLine &line, QWidget *parent = nullptr);
    QComboBox *reasonBox() const { return reason_; }
    bool confirm() override;

private:
    ConsumptionLine line_;
    QComboBox *reason_;
};
