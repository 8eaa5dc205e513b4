#pragma once

#include "core/ui/DataGrid.h"
#include "core/ui/WorkScreen.h"

class DateBox;
class QLineEdit;
class QTableWidget;

// TFormzdbdy ("帐单补打印"): settled bills by number and date, each printed
// again on the layout it was first printed on.
class BillReprintScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit BillReprintScreen(QWidget *parent = nullptr);

    void search();
    void reprint();

    QLineEdit *numberBox() const { return number_; }
    DateBox *fromBox() const { return from_; }
    DateBox *toBox() const { return to_; }
    QTableWidget *grid() const { return grid_; }

private:
    QLineEdit *number_;
    DateBox *from_, *to_;
    QTableWidget *grid_;
    QList<DataGrid::Column> columns_;
};
