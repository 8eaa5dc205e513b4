#include "core/ui/DateBox.h"
#include "core/ui/TextFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "core/ui/DatePickerDialog.h"
#include "core/ui/FocusButton.h"
#include "core/ui/Prompt.h"

namespace {

// TBrDateForm opens on today, whatever the box holds.
QDate defaultPicker(QWidget *parent, const QDate &)
{
    return DatePickerDialog::pick(parent).value_or(QDate());
}

std::function<QDate(QWidget *, const QDate &)> &picker()
{
    static std::function<QDate(QWidget *, const QDate &)> p = defaultPicker;
    return p;
}

class EnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w) return false;
        // The box of an editable combo moves on as the combo.
        if (auto *combo = qobject_cast<QComboBox *>(w->parentWidget()); combo && combo->lineEdit() == w) w = combo;
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->view() && combo->view()->isVisible()) return false;
        if (QWidget *next = nextBox(static_cast<QWidget *>(parent()), w)) next->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    // As Tab: a box that hands its focus on (an editable combo's own box, made
    // after the rest of the form and so last in the chain) is no stop.
    static bool takesFocus(const QWidget *from, const QWidget *w)
    {
        return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(w->window()) && w->isEnabled() &&
               !w->focusProxy() && !from->isAncestorOf(w) && !isLookUpButton(w);
    }

    // The next box of the form in the focus chain. A button beside a box (a
    // "选择" or "自动生成编号") is passed over when a box follows it, so that
    // what is typed next lands in that box; after the form's last box the
    // chain ends on its buttons, and Enter there presses them.
    static QWidget *nextBox(QWidget *form, QWidget *from)
    {
        QWidget *firstButton = nullptr;
        QWidget *outside = nullptr;
        bool wrapped = false;
        for (QWidget *next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
            if (next == form || !form->isAncestorOf(next)) {
                wrapped = true;
                if (!outside && next != form && takesFocus(from, next)) outside = next;
                continue;
            }
            if (!takesFocus(from, next)) continue;
            if (!qobject_cast<QPushButton *>(next)) return firstButton && wrapped ? firstButton : next;
            if (!firstButton) firstButton = next;
        }
        return firstButton ? firstButton : outside;
    }
};

} // namespace

DateBox::DateBox(QWidget *parent, const QString &buttonText)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QPushButton(buttonText, this))
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(edit_, 1);
    l->addWidget(button_);
    button_->setFixedWidth(36);
    // The whole date shows while the picker button is out beside it.
    TextFit::widenToText(edit_, QStringLiteral("0000-00-00"));
    setFocusProxy(edit_);
    showWhileFocused(edit_, button_);
    connect(button_, &QPushButton::clicked, this, &DateBox::pick);
}

QDate DateBox::date() const
{
    return QDate::fromString(edit_->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
}

void DateBox::setDate(const QDate &d)
{
    edit_->setText(d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

void DateBox::setPicker(std::function<QDate(QWidget *, const QDate &)> p)
{
    picker() = p ? std::move(p) : defaultPicker;
}

void DateBox::pick()
{
    const QDate d = picker()(this, date().isValid() ? date() : QDate::currentDate());
    edit_->setFocus();
    if (d.isValid()) {
        setDate(d);
        emit picked(d);
    }
}

void installEnterMovesNext(QWidget *form)
{
    auto *filter = new EnterFilter(form);
    for (QLineEdit *e : form->findChildren<QLineEdit *>()) e->installEventFilter(filter);
    for (QComboBox *c : form->findChildren<QComboBox *>()) c->installEventFilter(filter);
}
