#include "core/ui/RefusedBox.h"

#include "core/ui/Prompt.h"

#include <QStackedWidget>
#include <QWidget>

void refuseAt(QWidget *parent, QWidget *box, const QString &text, const QString &title, Prompt::Icon icon)
{
    Prompt::get().message(parent, title, text, icon);
    if (!box) return;
    for (QWidget *w = box; w && !w->isWindow(); w = w->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget())) stack->setCurrentWidget(w);
    box->setFocus(Qt::OtherFocusReason);
}
