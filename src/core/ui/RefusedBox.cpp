/*
 * Shows why an entry was refused and leads the operator back to its box; readsAsTyped stops at the
 * first refusal, so one call shows at most one message.
 */
#include "core/ui/RefusedBox.h"

#include "core/ui/Prompt.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QWidget>

void refuseAt(QWidget *parent, QWidget *box, const QString &text, const QString &title, Prompt::Icon icon)
{
    Prompt::get().message(parent, title, text, icon);
    if (!box) return;
    // Climbs to the window so that nested stacks all turn to the box's page; this comes before
    // setFocus because a box on a hidden page cannot take the focus yet.
    for (QWidget *w = box; w && !w->isWindow(); w = w->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget())) stack->setCurrentWidget(w);
    box->setFocus(Qt::OtherFocusReason);
}

bool readsAsTyped(QWidget *parent, std::initializer_list<TypedBox> boxes)
{
    for (const TypedBox &b : boxes) {
        if (b.mayBeEmpty && b.box->text().trimmed().isEmpty()) continue;
        if (const QString why = TypedNumber::refusal(b.kind, b.box->text(), b.what); !why.isEmpty()) {
            refuseAt(parent, b.box, why);
            return false;
        }
    }
    return true;
}
