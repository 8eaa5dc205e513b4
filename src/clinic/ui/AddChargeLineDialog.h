#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// Tformxzxh ("新增消费"): appends pending charge lines, one per "保存", from
// stock rows looked up by code, name, model or pinyin.
class AddChargeLineDialog : public QDialog {
    Q_OBJECT
public:
    // `branch` is the charging screen's; `discountBox` its card discount box,
    // read (and set to "10" when empty) at every recalculation.
    AddChargeLineDialog(const QString &branch, QLineEdit *discountBox, QWidget *parent = nullptr);

    QLineEdit *codeBox() const { return code_; }
    QLineEdit *nameBox() const { return name_; }
    QLineEdit *specBox() const { return spec_; }
    QLineEdit *unitBox() const { return unit_; }
    QLineEdit *discountableBox() const { return discountable_; }
    QLineEdit *priceBox() const { return price_; }
    QLineEdit *quantityBox() const { return quantity_; }
    QLineEdit *grossBox() const { return gross_; }
    QLineEdit *netBox() const { return net_; }
    QPushButton *lookUpButton() const { return lookUp_; }
    QPushButton *saveButton() const { return save_; }

    void lookUp();
    void recalculate();
    void saveLine();
    void searchItem();

signals:
    void lineAdded();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void clearLine();

    QString branch_;
    QLineEdit *discountBox_;
    QLineEdit *code_, *name_, *spec_, *unit_, *discountable_, *price_, *quantity_, *gross_, *net_;
    QString stockFlag_, stockBranch_;
    QComboBox *category_;
    QPushButton *lookUp_, *save_, *cancel_;
    bool recalculating_ = false;
};
