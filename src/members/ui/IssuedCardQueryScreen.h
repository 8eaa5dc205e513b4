/*
 * Declares a query screen whose input widgets are public, so a caller can set conditions, call
 * query() and read the result through rows().
 */
#pragma once

#include "core/ui/WorkScreen.h"
#include "core/db/Rows.h"

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// TFormfkcx: the issued cards, with the member photo, the report and the member export.
class IssuedCardQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit IssuedCardQueryScreen(QWidget *parent = nullptr);

    QLineEdit *cardBox, *operatorBox, *birthdayBox;
    DateBox *from, *to;
    QRadioButton *all, *storedValue, *count;
    QComboBox *branch;
    QPushButton *findButton, *printButton, *exportButton, *backButton;
    QTableWidget *grid;
    QLabel *photo, *total;

    void query();
    void print();
    void exportMembers();
    void showPhoto(int row);
    const Rows &rows() const { return rows_; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Result of the last query, empty until the first; a grid row number is an index into it.
    Rows rows_;
};
