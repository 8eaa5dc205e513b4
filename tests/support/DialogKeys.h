#pragma once

#include "core/ui/Prompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <functional>

// Answers every dialog the test opens while it lives.
struct RunnerScope {
    explicit RunnerScope(std::function<int(QDialog &)> r) { setDialogRunner(std::move(r)); }
    ~RunnerScope() { setDialogRunner(nullptr); }
};

// Return, as the keyboard sends it.
inline void enter(QWidget *w)
{
    QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &k);
}
