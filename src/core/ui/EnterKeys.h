#pragma once

class QAbstractButton;
class QAbstractItemView;
class QEvent;
class QWidget;

// What Enter does in the boxes of a form that gives it no meaning of its own.
enum class EnterKeys {
    MoveOn,    // Enter moves to the next box
    Nothing,   // Enter in a box does nothing (the form's own handlers still run)
};

// The one set-up of Enter for every dialog and work screen, called once the
// form's controls exist: no button is default or auto-default, so Enter in a box
// never presses a button by itself; Enter on a focused button presses it (the
// end of an Enter chain that stops on a button); and in EnterKeys::MoveOn forms
// Enter in a box or a check box moves to the next box; the form's own Enter filters (on boxes
// other than combos)
// and their own returnPressed handlers still come first. A box holding a
// number has it selected as the focus comes in (selectNumbersOnFocus).
// With an `action`, Enter in the form's last box goes to the action, not to
// the button after it (重填, 返回), so that Enter never lands on one that
// undoes the form.
void setUpEnterKeys(QWidget *form, EnterKeys keys = EnterKeys::MoveOn, QAbstractButton *action = nullptr);

// Program-wide, installed once (every work screen and setUpEnterKeys make sure
// of it): Enter on a focused push button presses it, in any window, and a push
// button that gets the focus shows its focus frame however the focus came.
void installButtonEnterKeys();

// Whether `e` is a press of Return or of the keypad's Enter.
bool isEnterPress(const QEvent *e);

// Enter on a list or grid whose double click acts (opens the table, takes the
// row) does the same on its current entry; without one Enter does nothing.
void enterActsAsDoubleClick(QAbstractItemView *view);
