/*
 * Declares one screen for both reporting a loss and cancelling it, with the mode fixed at
 * construction.
 */
#pragma once

#include "core/ui/LookedUpBox.h"
#include "core/ui/WorkScreen.h"
#include "members/CardLoss.h"

class QLineEdit;
class QPushButton;

// TFormgsk (loss report) and TFormgsqx (loss cancel): one screen, two modes.
class CardLossScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit CardLossScreen(bool cancel, QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    QLineEdit *cardBox() const { return card_; }
    QLineEdit *passwordBox() const { return password_; }
    QLineEdit *nameBox() const { return name_; }
    QPushButton *okButton() const { return ok_; }

    void lookUp();
    void preview();
    void confirm();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QWidget *boxOf(CardNotice::Focus f) const;

    // True for cancelling; it decides the texts, when the preview runs and which state confirm
    // writes.
    bool cancel_;
    QLineEdit *card_, *password_, *name_;
    // Ties the text in card_ to the key of the card found for it.
    LookedUpBox cardLookedUp_;
    QPushButton *ok_, *back_;
};
