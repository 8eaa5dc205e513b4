#include "core/ui/EnterKeys.h"

#include "core/ui/CommonUi.h"
#include "core/ui/FocusButton.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

bool isEnterPress(const QEvent *e)
{
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent *>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

namespace {

// Whether a line edit's Enter has a handler of its own (a returnPressed connection).
struct SignalPeek : QObject {
    static bool connected(const QObject *o, const char *signal)
    {
        int (QObject::*receivers)(const char *) const = &SignalPeek::receivers;
        return (o->*receivers)(signal) > 0;
    }
};

class ButtonEnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A button box makes its first accepting button the default when shown.
        if (e->type() == QEvent::Show && !qobject_cast<QAbstractButton *>(o)) {
            if (auto *form = qobject_cast<QWidget *>(o))
                for (QPushButton *b : form->findChildren<QPushButton *>()) {
                    b->setAutoDefault(false);
                    b->setDefault(false);
                }
        }
        return false;
    }
};

// Outside dialogs a push button takes no Enter of its own (nor does a tool
// button or a page button of a tool box), and a focus moved by an Enter chain
// (not by Tab) leaves the style drawing no focus frame. A tick or a choice
// keeps Space for itself.
class FocusedButtonFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::FocusIn) return false;
        auto *b = qobject_cast<QAbstractButton *>(o);
        if (!b || qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) return false;
        if (e->type() == QEvent::FocusIn) {
            if (QWidget *w = b->window(); !w->testAttribute(Qt::WA_KeyboardFocusChange)) {
                w->setAttribute(Qt::WA_KeyboardFocusChange);
                b->update();
            }
            return false;
        }
        if (!isEnterPress(e) || !b->isEnabled() || !b->isVisible()) return false;
        b->click();
        return true;
    }
};

// Moving on happens at the form, after the box and the form's own handlers had
// the key: the box only notes that Enter started in it, and the form moves on
// when the key came back unhandled with the focus still in that box.
class MoveOnFilter : public QObject {
public:
    MoveOnFilter(QWidget *form, QAbstractButton *action) : QObject(form), form_(form), action_(action) {}

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!isEnterPress(e)) return false;
        if (o != form_) {
            // A combo moves on at once: its own box would take the key otherwise.
            auto *w = static_cast<QWidget *>(o);
            auto *combo = qobject_cast<QComboBox *>(w);
            if (!combo) combo = qobject_cast<QComboBox *>(w->parentWidget());
            if (combo) {
                if (combo->view() && combo->view()->isVisible()) return false;
                moveOn(combo);
                return true;
            }
            // Only the box the key was sent to, not the parents it passes on its way up.
            if (o == QApplication::focusWidget()) box_ = w;
            return false;
        }
        QWidget *box = box_;
        box_ = nullptr;
        if (!box || QApplication::focusWidget() != box) return false;
        QWidget *owner = box->parentWidget();
        if (qobject_cast<QComboBox *>(owner) || qobject_cast<QAbstractSpinBox *>(owner)) box = owner;
        else if (qobject_cast<QLineEdit *>(box) && SignalPeek::connected(box, SIGNAL(returnPressed()))) return false;
        if (auto *combo = qobject_cast<QComboBox *>(box); combo && combo->view() && combo->view()->isVisible())
            return false;
        moveOn(box);
        return true;
    }

    void moveOn(QWidget *box)
    {
        QWidget *next = box->nextInFocusChain();
        while (next && next != box && (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible()
                                       || !next->isEnabled() || next->focusProxy() || box->isAncestorOf(next)
                                       || isLookUpButton(next)))
            next = next->nextInFocusChain();
        if (action_ && action_->isVisible() && action_->isEnabled() && qobject_cast<QPushButton *>(next) && isLastBox(box))
            next = action_;
        if (next && next != box) next->setFocus(Qt::TabFocusReason);
    }

    // Whether no box to type into follows `box` in the form's focus chain.
    bool isLastBox(QWidget *box) const
    {
        for (QWidget *w = box->nextInFocusChain(); w && w != form_ && w != box; w = w->nextInFocusChain())
            if (form_->isAncestorOf(w) && !box->isAncestorOf(w) && w->isVisible() && w->isEnabled()
                && (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)))
                return false;
        return true;
    }

private:
    QWidget *form_;
    QPointer<QAbstractButton> action_;
    QPointer<QWidget> box_;
};

class DoubleClickEnter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!isEnterPress(e)) return false;
        auto *view = static_cast<QAbstractItemView *>(o);
        const QModelIndex current = view->currentIndex();
        if (!current.isValid()) return true;
        emit view->doubleClicked(current);
        return true;
    }
};

} // namespace

void enterActsAsDoubleClick(QAbstractItemView *view)
{
    view->installEventFilter(new DoubleClickEnter(view));
}

void installButtonEnterKeys()
{
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    installed = new FocusedButtonFilter(qApp);
    qApp->installEventFilter(installed);
}

void setUpEnterKeys(QWidget *form, EnterKeys keys, QAbstractButton *action)
{
    if (!form) return;
    installButtonEnterKeys();
    selectNumbersOnFocus();
    for (QPushButton *b : form->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    form->installEventFilter(new ButtonEnterFilter(form));
    if (keys != EnterKeys::MoveOn) return;
    auto *moveOn = new MoveOnFilter(form, action);
    form->installEventFilter(moveOn);
    for (QLineEdit *e : form->findChildren<QLineEdit *>()) e->installEventFilter(moveOn);
    for (QComboBox *c : form->findChildren<QComboBox *>()) c->installEventFilter(moveOn);
    for (QAbstractSpinBox *s : form->findChildren<QAbstractSpinBox *>()) s->installEventFilter(moveOn);
    // A tick box in the chain passes Enter on too (Space ticks it).
    for (QCheckBox *c : form->findChildren<QCheckBox *>()) c->installEventFilter(moveOn);
}
