#pragma once

#include "core/db/Database.h"

#include <QList>
#include <QString>
#include <optional>

// A menu function: its component name (what yhqxb stores) and caption.
struct MenuFunction {
    QString ename;
    QString cname;
};

// Operator rights: rows of yhqxb pairing an operator code with a menu item
// name of fcd (top-level menus) or scd (their commands). Read at login.
namespace OperatorRights {

QStringList operatorCodes(db::Database &db);
QString operatorName(db::Database &db, const QString &code);

QList<MenuFunction> menus(db::Database &db);
QList<MenuFunction> commands(db::Database &db, const QString &menuEname);
QList<MenuFunction> granted(db::Database &db, const QString &code);
// Whether the operator may use the menu item `funcename`; admin may use every one.
bool holds(db::Database &db, const QString &code, const QString &funcename);

// Grants the menu and every command under it.
void grantMenu(db::Database &db, const QString &code, const MenuFunction &menu);
// Grants the menu and one command under it.
void grantCommand(db::Database &db, const QString &code, const MenuFunction &menu, const MenuFunction &command);
// Replaces the operator's rights with every menu and command.
void grantAll(db::Database &db, const QString &code);

// Revoking is refused for admin: the message to show, or nothing when done.
std::optional<QString> revoke(db::Database &db, const QString &code, const QString &funcename);
std::optional<QString> revokeAll(db::Database &db, const QString &code);

}
