#pragma once

#include "core/db/Database.h"

#include <QString>

// The operator and rights tables come with the login; until they are part of
// every migrated database the admin tests make them when they are missing.
void ensureLoginTables(db::Database &db);

// Adds an operator with a hashed password.
void addOperator(db::Database &db, const QString &code, const QString &name, const QString &id,
                 const QString &password = QStringLiteral("1"), const QString &branch = QStringLiteral("所有"));
