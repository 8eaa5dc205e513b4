/*
 * Declares a screen whose four line edits and looked-up record belong together: preview() and
 * confirm() are its two public steps, and an event filter watches its widgets.
 */
#pragma once

#include "core/ui/LookedUpBox.h"
#include "core/ui/WorkScreen.h"

class QLineEdit;
class QPushButton;

// TFormgsbb: moves a lost card to a new number.
class CardReissueScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit CardReissueScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    QLineEdit *oldBox() const { return old_; }
    QLineEdit *passwordBox() const { return password_; }
    QLineEdit *nameBox() const { return name_; }
    QLineEdit *newBox() const { return new_; }
    QPushButton *okButton() const { return ok_; }

    void preview();
    void confirm();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *old_, *password_, *name_, *new_;
    // Carries a key and its row, the pair CardUi::shownCard() compares with a later check.
    LookedUpBox oldLookedUp_;
    QPushButton *ok_, *back_;
};
