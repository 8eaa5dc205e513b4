#pragma once

#include "core/db/Database.h"

#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The engines' plans of a statement the program sent, with its values.
namespace plans {

using Values = QList<QPair<QString, QVariant>>;

// The lines of a SQLite plan: each node's id, its parent's and its detail; a
// statement that cannot be explained gives one line "explain failed: …".
struct PlanLine {
    int id = 0, parent = 0;
    QString detail;
};
QList<PlanLine> sqlitePlan(db::Database &db, const QString &sql, const Values &values);

// PostgreSQL plans the statement as the driver sends it: prepared with untyped
// parameters, so each takes the type of what it is compared with. The plan's
// top nodes, or the error in `error`.
QJsonArray postgresPlan(db::Database &db, const QString &sql, const Values &values, QString &error);

} // namespace plans
