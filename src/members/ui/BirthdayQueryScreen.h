#pragma once

#include "core/ui/WorkScreen.h"
#include "core/db/Rows.h"

class DateBox;
class QLabel;
class QPushButton;
class QTableWidget;

// TFormsrcx: members whose birthday of this year lies between two dates.
class BirthdayQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit BirthdayQueryScreen(QWidget *parent = nullptr);

    DateBox *from, *to;
    QPushButton *findButton, *exportButton, *backButton;
    QTableWidget *grid;
    QLabel *countPanel;

    void query();
    void exportList();
    const Rows &rows() const { return rows_; }

private:
    Rows rows_;
};
