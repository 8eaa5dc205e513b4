#pragma once

#include <QList>
#include <QString>

// The main menu as data: the names are what the rights tables store, so the
// menu the main window builds, the login's rights pass and the delivered rows
// of fcd/scd all read this one table.
namespace MainMenuItems {

enum Flag : unsigned {
    Off = 1,       // disabled until the rights enable it
    Hidden = 2,    // never shown
    Separator = 4,
};

enum class Close { None, All, KeepTableBoard };

enum class Kind {
    Menu,   // a top-level menu
    Line,   // a separator
    Screen, // opens a work screen
    Manual, // opens the manual with the desktop's program
    About,  // the about box
    Exit,   // closes the main window
};

struct Item {
    QString name;     // objectName; yhqxb.funcename
    QString caption;
    QString parent;   // empty for a top-level menu
    unsigned flags = 0;
    Close close = Close::None;
    Kind kind = Kind::Screen;
    QString title;     // caption of the screen it opens
    QString screenKey; // ScreenRegistry key of that screen

    bool designEnabled() const { return !(flags & Off); }
    bool hidden() const { return flags & Hidden; }
};

// Every item in menu order, each top-level menu followed by its items.
const QList<Item> &all();
const Item *find(const QString &name);
QList<Item> tops();
QList<Item> children(const QString &top);
// The menus whose items the rights govern: every top-level menu but the
// last one (help).
QList<Item> grantableTops();

}
