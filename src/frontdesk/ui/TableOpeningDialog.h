#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// TFormktgl: opens a free or reserved table under the next bill number.
class TableOpeningDialog : public QDialog {
    Q_OBJECT
public:
    // `caption`: the board tile's caption, table number first.
    explicit TableOpeningDialog(const QString &caption, QWidget *parent = nullptr);

    QLineEdit *manualNumberBox() const { return manual_; }
    QComboBox *waiterBox() const { return waiter_; }
    QLineEdit *coversBox() const { return covers_; }
    QLineEdit *billNumberBox() const { return bill_; }
    QLineEdit *tableBox() const { return table_; }
    QPushButton *openButton() const { return open_; }

    // "开台 (F7)": true when the table was opened and the dialog closed.
    bool openTable();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *manual_, *covers_, *bill_, *table_;
    QComboBox *waiter_;
    QDateEdit *date_;
    QTimeEdit *time_;
    QPushButton *open_;
};
