#include "core/ui/TabOrder.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

QRect placeOf(const QWidget *w, const QWidget *form)
{
    return QRect(w->mapTo(form, QPoint(0, 0)), w->size());
}

// A control Tab stops at in `form`, not a part of another (a combo's box, a list's cells).
bool tabStop(const QWidget *w, const QWidget *form)
{
    if (!form->isAncestorOf(w) || w->window() != form->window() || !w->isVisible() || !w->isEnabled()
        || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
        return false;
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QAbstractItemView *>(p))
            return false;
    return true;
}

class FirstShow : public QObject {
public:
    explicit FirstShow(QWidget *form) : QObject(form) { form->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Show) return false;
        QPointer<QWidget> form = static_cast<QWidget *>(o);
        // After the show, when the layout has placed the controls.
        QTimer::singleShot(0, form, [form] {
            if (form) listsAfterControlsAbove(form);
        });
        deleteLater();
        o->removeEventFilter(this);
        return false;
    }
};

} // namespace

void listsAfterControlsAbove(QWidget *form)
{
    // From the last: lists moved after the same control keep their order.
    const QList<QAbstractItemView *> lists = form->findChildren<QAbstractItemView *>();
    for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
        QAbstractItemView *list = *it;
        if (!tabStop(list, form)) continue;
        const QRect place = placeOf(list, form);
        QWidget *lastAbove = nullptr;
        for (QWidget *w = list->nextInFocusChain(); w && w != list && w != form; w = w->nextInFocusChain()) {
            if (list->isAncestorOf(w) || !tabStop(w, form)) continue;
            // Over the list, not in a column beside it.
            const QRect r = placeOf(w, form);
            if (r.bottom() < place.top() && r.left() < place.right() && r.right() > place.left()) lastAbove = w;
        }
        if (lastAbove) QWidget::setTabOrder(lastAbove, list);
    }
}

void listsAfterControlsAboveWhenShown(QWidget *form)
{
    new FirstShow(form);
}
