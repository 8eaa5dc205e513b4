#pragma once

#include "frontdesk/ConsumptionLine.h"

#include <QDialog>

class QComboBox;

// TFormzsgl "赠送": makes one line free of charge.
class GiftDialog : public QDialog {
    Q_OBJECT
public:
    explicit GiftDialog(const ConsumptionLine &line, QWidget *parent = nullptr);
    QComboBox *reasonBox() const { return reason_; }
    // "确定": true when stored and closed.
    bool confirm();

private:
    ConsumptionLine line_;
    QComboBox *reason_;
};
