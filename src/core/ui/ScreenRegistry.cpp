/*
 * Keeps the screen factories in one hash for the whole program, which the functions here read or
 * change.
 */
#include "core/ui/ScreenRegistry.h"

#include <QHash>

namespace {
QHash<QString, ScreenRegistry::Factory> &table()
{
    // Built on first use, so registrations during static initialisation already find it.
    static QHash<QString, ScreenRegistry::Factory> t;
    return t;
}
}

void ScreenRegistry::add(const QString &itemName, Factory factory)
{
    table().insert(itemName, std::move(factory));
}

ScreenRegistry::Factory ScreenRegistry::find(const QString &itemName)
{
    // An unknown name gives an empty factory; test it before calling.
    return table().value(itemName);
}

QStringList ScreenRegistry::names()
{
    QStringList out = table().keys();
    out.sort();
    return out;
}

void ScreenRegistry::clear()
{
    table().clear();
}
