#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QAction;
class QMenuBar;

// The main menu built from the item table: each action carries its item's
// name as objectName, because the rights name the items.
class MainMenu : public QObject {
    Q_OBJECT
public:
    MainMenu(QMenuBar *bar, QObject *parent = nullptr);

    // The item's action; for a top-level menu its menu action.
    QAction *action(const QString &name) const;

    // The item's enabled state. Qt reports a hidden action as disabled, so a
    // hidden item keeps its state here (a granted hidden item is enabled).
    bool isEnabled(const QString &name) const { return enabled_.value(name); }

    // Every item back to its enabled state before any login.
    void resetToDesign();
    // The granted items of the operator: with no row the menu stays as
    // designed; with any row only the granted items under the governed menus
    // are enabled. Starts from the design state, so an earlier attempt of the
    // same login never leaves its rights behind.
    void applyRights(const QStringList &granted);

signals:
    void chosen(const QString &itemName);

private:
    void setEnabled(const QString &name, bool on);
    QHash<QString, QAction *> actions_;
    QHash<QString, bool> enabled_;
};
