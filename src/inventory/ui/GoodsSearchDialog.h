#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// TFormspcxts ("提示"): the search text and branch of the goods catalogue and
// the supplier register.
class GoodsSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit GoodsSearchDialog(const QString &label, QWidget *parent = nullptr);
    QLineEdit *textBox() const { return text_; }
    QComboBox *branchBox() const { return branch_; }
    QPushButton *searchButton() const { return search_; }

private:
    QLineEdit *text_;
    QComboBox *branch_;
    QPushButton *search_;
};
