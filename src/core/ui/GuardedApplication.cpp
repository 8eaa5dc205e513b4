/*
 * Wraps event delivery in a catch for standard exceptions: the error is logged and shown, and the
 * event counts as not handled.
 */
#include "core/ui/GuardedApplication.h"

#include "core/ui/Prompt.h"

#include <QWidget>
#include <exception>

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        auto *widget = qobject_cast<QWidget *>(receiver);
        // Receivers such as timers have no window, so the active one is used, which may be null.
        QWidget *parent = widget ? widget->window() : activeWindow();
        qWarning("an error escaped an event handler: %s", e.what());
        showEscapedError(parent, e);
    }
    return false;
}
