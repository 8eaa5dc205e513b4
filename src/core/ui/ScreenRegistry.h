#pragma once

#include "core/ui/ScreenHost.h"

#include <QString>
#include <functional>

class WorkScreen;

// The screens that menu items, side buttons and notices open, by the name of
// the menu item ("s_qtcy", "N14", …). Each subsystem registers its own; an
// item without a registered screen opens a placeholder with its caption.
namespace ScreenRegistry {
using Factory = std::function<WorkScreen *()>;
// Registering a key again replaces the factory (a subsystem's real screen
// replaces an earlier placeholder).
void add(const QString &itemName, Factory factory);
Factory find(const QString &itemName);
void clear();
}
