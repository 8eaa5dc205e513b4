#pragma once

#include "core/db/Database.h"

#include <QString>

// Adds an operator with a hashed password.
void addOperator(db::Database &db, const QString &code, const QString &name, const QString &id,
                 const QString &password = QStringLiteral("1"), const QString &branch = QStringLiteral("所有"));
