#pragma once

#include <QDialog>

class QLineEdit;

// TFormrkxg ("修改信息"): quantity, price, amount and remark of one line of a
// stock editor's work table. It only collects the values.
class LineEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit LineEditDialog(QWidget *parent = nullptr);

    QLineEdit *code, *name, *spec, *unit;
    QLineEdit *quantity, *price, *amount, *remark;

    // "金额" := quantity × price when both are numbers; empty boxes become "0".
    void computeAmount();

private:
    bool computing_ = false;
};
