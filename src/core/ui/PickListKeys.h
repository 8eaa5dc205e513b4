#pragma once

#include <QList>

class QAbstractItemView;
class QDialog;
class QPushButton;
class QWidget;

// What a pick list's keys do, the same in every pick list.
struct PickListKeys {
    QAbstractItemView *grid;
    QPushButton *choose;
    QPushButton *searchButton = nullptr;
    QList<QWidget *> searchBoxes = {}; // the boxes of the search conditions
};

// The choose button is the dialog's one default button, so it is the button
// shown as Enter's; Enter over the grid's highlighted row presses it, as a
// double click does (on an empty grid Enter does nothing); Enter in a search
// box runs the search. Called once the dialog's buttons exist.
void setUpPickListKeys(QDialog *dialog, const PickListKeys &keys);
