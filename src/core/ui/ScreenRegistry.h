#pragma once

#include "core/ui/ScreenHost.h"

#include <QString>
#include <QStringList>
#include <functional>

class WorkScreen;

// The screens that menu items, side buttons and notices open, by the name of
// the menu item ("s_qtcy", "N14", …). Each subsystem registers its own; an
// item without a registered screen opens a placeholder with its caption. The
// one side button without a menu item ("辅助参数设置") uses its own name,
// "spSkinSpeedButton10"; items sharing a screen share the first item's name.
namespace ScreenRegistry {
using Factory = std::function<WorkScreen *()>;
// Registering a key again replaces the factory (a subsystem's real screen
// replaces an earlier placeholder).
void add(const QString &itemName, Factory factory);
Factory find(const QString &itemName);
// Every registered name, sorted.
QStringList names();
void clear();
}
