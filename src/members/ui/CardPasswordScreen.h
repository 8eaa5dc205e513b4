/*
 * Declares the password screen, whose change and reset both show their own result, so a caller
 * gets no return value to test.
 */
#pragma once

#include "core/ui/WorkScreen.h"

class QLineEdit;
class QPushButton;

// Tdgdwfm: changes a card password, or resets it from the context menu.
class CardPasswordScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit CardPasswordScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    QLineEdit *cardBox() const { return card_; }
    QLineEdit *oldBox() const { return old_; }
    QLineEdit *newBox() const { return new_; }
    QLineEdit *confirmBox() const { return confirm_; }
    QPushButton *okButton() const { return ok_; }

    void change();
    void reset();

private:
    // Takes the box in which Enter was pressed and decides whether to move on, complain or run
    // change.
    void enterIn(QLineEdit *box);

    QLineEdit *card_, *old_, *new_, *confirm_;
    QPushButton *ok_, *back_;
};
