#pragma once

#include "frontdesk/LineChanges.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

// TFormtc "套餐": puts a package's items on the table, covering its lines or
// after them.
class PackageDialog : public QDialog {
    Q_OBJECT
public:
    explicit PackageDialog(const QString &fjh, QWidget *parent = nullptr);
    QComboBox *packageBox() const { return package_; }
    QLineEdit *countBox() const { return count_; }
    QRadioButton *coverButton() const { return cover_; }
    QRadioButton *appendButton() const { return append_; }
    // "确定": true when the package was applied and the dialog closed.
    bool confirm();

private:
    QString fjh_;
    QComboBox *package_;
    QLineEdit *count_;
    QRadioButton *cover_, *append_;
};
