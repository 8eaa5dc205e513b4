/*
 * Declares a screen that lists operator log rows between two dates and can clear the log.
 */
#pragma once

#include "core/ui/WorkScreen.h"

class DateBox;
class QPushButton;
class QTableWidget;

// TFormrzcx ("操作员日志查询"): log-in and log-out rows of a range of days.
class OperatorLogScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit OperatorLogScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    DateBox *fromBox() const { return from_; }
    DateBox *toBox() const { return to_; }
    QTableWidget *grid() const { return grid_; }

    void query();
    void clearLog();

private:
    // Loads the grid for the dates in the boxes; throws db::DbError if one of them can't be read
    // as a date.
    void fill();
    DateBox *from_;
    DateBox *to_;
    QTableWidget *grid_;
    QPushButton *clear_;
};
