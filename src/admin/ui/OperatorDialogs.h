#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// TDialogfm ("对话输入框"): the password of an operator being saved, digits
// only, at most seven. "取消" cancels the save. `keepAllowed` lets an edit
// confirm an empty box to keep the current password.
class OperatorPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit OperatorPasswordDialog(bool keepAllowed, QWidget *parent = nullptr);
    QLineEdit *box() const { return box_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QString password() const;

private:
    void confirm();
    bool keepAllowed_;
    QLineEdit *box_;
    QPushButton *ok_;
    QPushButton *cancel_;
};

// TFormxgyhm ("修改用户名"): the new display name.
class RenameOperatorDialog : public QDialog {
    Q_OBJECT
public:
    explicit RenameOperatorDialog(const QString &name, QWidget *parent = nullptr);
    QLineEdit *box() const { return box_; }
    QPushButton *okButton() const { return ok_; }

private:
    QLineEdit *box_;
    QPushButton *ok_;
};
