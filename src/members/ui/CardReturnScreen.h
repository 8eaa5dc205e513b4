/*
 * Declares a small data-entry screen whose confirm() reads the card and password boxes itself, so
 * a caller fills them through the accessors first.
 */
#pragma once

#include "core/ui/WorkScreen.h"

class QLineEdit;
class QPushButton;

// Tdgdwfmtk: takes a card back with its refund.
class CardReturnScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit CardReturnScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    QLineEdit *cardBox() const { return card_; }
    QLineEdit *passwordBox() const { return password_; }
    QPushButton *okButton() const { return ok_; }

    void confirm();

private:
    // The accessors hand these out without giving up ownership.
    QLineEdit *card_, *password_;
    QPushButton *ok_, *back_;
};
