#pragma once

#include "inventory/Goods.h"
#include "inventory/ui/CategoryPanel.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// TFormxzsp ("编辑商品"): creates a goods record with its stock row, or
// changes one. The caller resets it, files it under a category (new) or loads
// a record (change), and runs it.
class GoodsEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit GoodsEditorDialog(QWidget *parent = nullptr);

    // Empties the boxes, fills the unit and branch lists, both flags "是".
    void ini();
    void setCategory(const CategoryNode &node);
    // Change mode: every box from the record, code, automatic code and branch fixed.
    void load(const GoodsRecord &r);
    void save();

    // Heard after every stored save, and after a change refused because
    // another workstation changed or deleted the record (the caller refreshes
    // its list).
    std::function<void()> onSaved;

    // The caller's two roads.
    static void openNew(QWidget *parent, const CategoryNode &node, const std::function<void()> &onSaved);
    static void openChange(QWidget *parent, const GoodsRecord &r, const std::function<void()> &onSaved);

    QLineEdit *code() const { return code_; }
    QPushButton *autoCode() const { return autoCode_; }
    QLineEdit *name() const { return name_; }
    QLineEdit *spec() const { return spec_; }
    QComboBox *unit() const { return unit_; }
    QLineEdit *purchasePrice() const { return jhdj_; }
    QLineEdit *salePrice() const { return xsdj_; }
    QPlainTextEdit *remark() const { return remark_; }
    QComboBox *stocked() const { return sfkc_; }
    QComboBox *discount() const { return sfzk_; }
    QComboBox *branch() const { return branch_; }
    QLabel *categoryCaption() const { return category_; }
    QPushButton *saveButton() const { return save_; }
    QString automaticCode() const { return zdspbh_; }

private:
    QLineEdit *code_;
    QPushButton *autoCode_;
    QLineEdit *name_;
    QLineEdit *spec_;
    QComboBox *unit_;
    QLineEdit *jhdj_;
    QLineEdit *xsdj_;
    QPlainTextEdit *remark_;
    QComboBox *sfkc_;
    QComboBox *sfzk_;
    QComboBox *branch_;
    QLabel *categoryTitle_;
    QLabel *category_;
    QPushButton *save_;
    QString zdspbh_;
    std::optional<GoodsRecord> opened_; // change mode: the record as shown
    bool generated_ = false; // the code box holds a code generated here, not yet stored
    CategoryNode node_;
};
