#pragma once

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLineEdit;

// The form the gift, return and opening-data dialogs share: captioned boxes
// one under the other, "确定" and "返回" below, Enter moving from box to box
// and pressing the button it reaches. "确定" runs confirm() and shows any
// error it lets escape.
class LineFormDialog : public QDialog {
    Q_OBJECT
public:
    // "确定": true when stored and closed.
    virtual bool confirm() = 0;

protected:
    LineFormDialog(const QString &title, QWidget *parent);

    // A box under the ones before; read-only when `readOnly`.
    QLineEdit *addBox(const QString &caption, const QString &text, bool readOnly);
    // An editable pick list of earlier reasons (or names), empty at first.
    QComboBox *addPickList(const QString &caption, const QStringList &items);
    // The last call of the constructor: the buttons go below the boxes.
    void finish();

private:
    QFormLayout *form_;
};
