/*
 * Declares three query screens, for returned, lost and reissued cards, each with its widgets
 * public and a query method that its find button runs.
 */
#pragma once

#include "core/ui/WorkScreen.h"
#include "core/db/Rows.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// TFormtkcx: card returns with their refunds.
class ReturnQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit ReturnQueryScreen(QWidget *parent = nullptr);
    // Like the other widgets here, owned by the screen through Qt's parent chain, so it must not
    // be deleted separately.
    QLineEdit *cardBox;
    // query tests storedValue, then count, and takes anything else as all.
    QRadioButton *all, *storedValue, *count;
    QPushButton *findButton, *backButton;
    QTableWidget *grid;
    QLabel *rowCount, *total;
    void query();
};

// TFormgscx: cards reported lost.
class LossQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit LossQueryScreen(QWidget *parent = nullptr);
    QLineEdit *cardBox;
    QPushButton *findButton, *backButton;
    QTableWidget *grid;
    void query();
};

// TFormbkcx: reissues of lost cards, oldest first.
class ReissueQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit ReissueQueryScreen(QWidget *parent = nullptr);
    QLineEdit *oldBox, *nameBox;
    QPushButton *findButton, *backButton;
    QTableWidget *grid;
    void query();
};
