#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Which right opens a screen. Every road to a screen (menu, side button,
// navigation bar, a reminder notice) asks this one rule, by the screen's
// registry key, so that no road opens what the operator's menu refuses.
namespace ScreenRights {

// The menu items whose enabled state lets the screen under `screenKey` open:
// the items that open it, or, for a screen no item opens, the item of the
// work it belongs to. Empty for a key nothing governs, which never opens.
QStringList itemsFor(const QString &screenKey);

// True when any of those items is enabled.
bool mayOpen(const QString &screenKey, const std::function<bool(const QString &item)> &enabled);

// What a refused road shows.
QString refusal();

}
