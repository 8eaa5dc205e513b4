#pragma once

#include "inventory/Suppliers.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// TFormxzddgys ("编辑供应商"): creates or changes one supplier.
class SupplierEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit SupplierEditorDialog(QWidget *parent = nullptr);

    // Empties every box and the automatic code.
    void ini();
    // Change mode: every box from the row, the code fixed.
    void load(const Supplier &s);
    void save();

    std::function<void()> onSaved;

    static void openNew(QWidget *parent, const std::function<void()> &onSaved);
    static void openChange(QWidget *parent, const Supplier &s, const std::function<void()> &onSaved);

    QLineEdit *code() const { return code_; }
    QPushButton *autoCode() const { return autoCode_; }
    QLineEdit *name() const { return name_; }
    QLineEdit *contact() const { return lxr_; }
    QLineEdit *address() const { return gysdz_; }
    QLineEdit *phone() const { return lxdh_; }
    QPlainTextEdit *remark() const { return remark_; }
    QLineEdit *bank() const { return khyh_; }
    QLineEdit *account() const { return gszh_; }
    QLineEdit *taxNumber() const { return gssh_; }
    QLineEdit *fax() const { return czhm_; }
    QPushButton *saveButton() const { return save_; }
    QString automaticCode() const { return zdgysbh_; }

private:
    QLineEdit *code_;
    QPushButton *autoCode_;
    QLineEdit *name_;
    QLineEdit *lxr_;
    QLineEdit *gysdz_;
    QLineEdit *lxdh_;
    QPlainTextEdit *remark_;
    QLineEdit *khyh_;
    QLineEdit *gszh_;
    QLineEdit *gssh_;
    QLineEdit *czhm_;
    QPushButton *save_;
    QString zdgysbh_;
    bool generated_ = false; // the code box holds a code generated here, not yet stored
};
