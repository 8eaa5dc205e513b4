#pragma once

#include "core/ui/LookedUpBox.h"
#include "core/ui/WorkScreen.h"
#include "core/db/Rows.h"

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// TFormjfdh: a member spends points.
class PointsRedemptionScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit PointsRedemptionScreen(QWidget *parent = nullptr);

    QLineEdit *cardBox, *passwordBox, *nameBox, *phoneBox, *addressBox, *redeemableBox, *pointsBox, *remarkBox;
    QComboBox *branch;
    QPushButton *findButton, *redeemButton, *backButton;

    void query();
    void redeem();

private:
    LookedUpBox cardLookedUp_; // the card the last "查询" found and checked
};

// TFormjfdhcx: the redemptions, their total, print and reversal.
class RedemptionQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit RedemptionQueryScreen(QWidget *parent = nullptr);

    DateBox *from, *to;
    QLineEdit *cardBox;
    QRadioButton *valid, *reversed;
    QComboBox *branch;
    QPushButton *findButton, *reverseButton, *previewButton, *backButton;
    QTableWidget *grid;
    QLabel *total;

    void query();
    void reverse();
    void preview();
    const Rows &rows() const { return rows_; }

private:
    bool run(bool tellWhenEmpty);
    Rows rows_;
};

// TFormjfsc: points earned by settled bills, with the export.
class PointsEarnedQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit PointsEarnedQueryScreen(QWidget *parent = nullptr);

    QLineEdit *fromBox, *toBox, *cardBox;
    QPushButton *findButton, *exportButton, *backButton;
    QTableWidget *grid;
    QLabel *total;

    void query();
    void exportList();
};
