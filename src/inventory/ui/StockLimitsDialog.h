#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;
class StockLimitsModel;

// TFormkjts ("提示"): the two limits typed for one or several stock rows.
class LimitsEntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit LimitsEntryDialog(QWidget *parent = nullptr);
    QLineEdit *upper, *lower;
};

// TFormkjxx ("库存上下线设置"): upper and lower limits of stock rows and the
// stock status they give.
class StockLimitsDialog : public QDialog {
    Q_OBJECT
public:
    explicit StockLimitsDialog(QWidget *parent = nullptr);
    void query();
    void selectAll(bool marked);
    void setOne();
    void setMarked();

    QLineEdit *goods;
    QCheckBox *allBox;
    QPushButton *findButton, *oneButton, *batchButton, *backButton;
    QTableView *grid;
    StockLimitsModel *rows;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void reopen(const QString &goods);
    bool ask(double &upper, double &lower, int row);
    bool shown_ = false;
};
