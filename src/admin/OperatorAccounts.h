#pragma once

#include "core/db/Database.h"

#include <QList>
#include <QString>
#include <optional>

// One login account of `userk`.
struct OperatorRow {
    QString dm;        // login code
    QString loginuser; // display name
    QString userid;    // three-digit operator id
    QString fdmc;      // branch or "所有"
};

// What a refused action tells the operator, and which box to go back to.
struct OperatorRefusal {
    enum class Box { None, Code, Name, Id };
    QString message;
    Box box = Box::None;
};

// The operator accounts: add, edit, delete, password and name changes, with
// the built-in "admin" protected in every letter case.
namespace OperatorAccounts {

bool isAdminCode(const QString &code);

QList<OperatorRow> list(db::Database &db);
// Every branch name of x_fdmcb, "所有" included, ordered by name.
QStringList branches(db::Database &db);

// The checks before the password is asked. `originalCode` is the stored code
// of the edited row, empty for a new operator.
std::optional<OperatorRefusal> checkSave(db::Database &db, const OperatorRow &row, const QString &originalCode);

// The stored form of an operator's password; nullopt when the login could not
// take it, which would lock the operator out. Every password set goes through it.
std::optional<QString> storedPassword(const QString &password);

// Writes the row. A new operator needs a password; an edit without one keeps
// the current password. Returns the refusal when the code is taken or the
// login could not take the password.
std::optional<OperatorRefusal> store(db::Database &db, const OperatorRow &row, const QString &originalCode,
                                     const std::optional<QString> &password);

// Deletes the operator and his rights. Refusals: admin, the last operator.
std::optional<OperatorRefusal> remove(db::Database &db, const QString &code);
int count(db::Database &db);

// Stores the new password once the old one verified. Refusals: a new password
// the login could not take, a wrong old password (or no such operator).
std::optional<OperatorRefusal> changePassword(db::Database &db, const QString &code, const QString &oldPassword,
                                              const QString &newPassword);

void rename(db::Database &db, const QString &code, const QString &newName);

}
