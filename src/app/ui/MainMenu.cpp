/*
 * Turns the flat item table into the menu bar and keeps each item's enabled state by name. A
 * triggered item emits chosen with its name, which MainWindow dispatches; the login passes the
 * operator's grants to applyRights.
 */
#include "app/ui/MainMenu.h"

#include "admin/MainMenuItems.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace MainMenuItems;

MainMenu::MainMenu(QMenuBar *bar, QObject *parent) : QObject(parent)
{
    // Lines and items go into the menu made last, so the table must begin with a Menu entry.
    QMenu *menu = nullptr;
    for (const Item &it : all()) {
        QAction *a = nullptr;
        if (it.kind == Kind::Menu) {
            menu = bar->addMenu(it.caption);
            menu->setObjectName(it.name);
            a = menu->menuAction();
        } else if (it.kind == Kind::Line) {
            a = menu->addSeparator();
        } else {
            a = menu->addAction(it.caption);
            const QString name = it.name;
            connect(a, &QAction::triggered, this, [this, name] { emit chosen(name); });
        }
        a->setObjectName(it.name);
        a->setVisible(!it.hidden());
        actions_.insert(it.name, a);
    }
    resetToDesign();
}

QAction *MainMenu::action(const QString &name) const
{
    return actions_.value(name);
}

// The name must be one the constructor put into actions_: the looked-up pointer is used unchecked.
void MainMenu::setEnabled(const QString &name, bool on)
{
    enabled_[name] = on;
    actions_.value(name)->setEnabled(on);
}

void MainMenu::resetToDesign()
{
    for (const Item &it : all()) setEnabled(it.name, it.designEnabled());
}

void MainMenu::applyRights(const QStringList &granted)
{
    resetToDesign();
    if (granted.isEmpty()) return;
    const QList<Item> governed = grantableTops();
    // All governed menus are cleared before any grant is applied. The top-level entries are not
    // disabled here: one without a grant keeps its design state.
    for (const Item &top : governed)
        for (const Item &it : MainMenuItems::children(top.name)) setEnabled(it.name, false);
    for (const Item &top : governed) {
        if (granted.contains(top.name)) setEnabled(top.name, true);
        for (const Item &it : MainMenuItems::children(top.name))
            if (granted.contains(it.name)) setEnabled(it.name, true);
    }
}
