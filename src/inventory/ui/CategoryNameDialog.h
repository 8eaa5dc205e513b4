#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// TFormxzqy ("奖扣设置"): the name of a new category, shown beside the
// current node and its parent.
class CategoryNameDialog : public QDialog {
    Q_OBJECT
public:
    CategoryNameDialog(const QString &sibling, const QString &parentCaption, QWidget *parent = nullptr);
    QLineEdit *nameBox() const { return name_; }
    QPushButton *okButton() const { return ok_; }

private:
    QLineEdit *name_;
    QPushButton *ok_;
};
