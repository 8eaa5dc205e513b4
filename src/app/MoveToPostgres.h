#pragma once

#include "core/db/Database.h"

#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

// Carries a clinic's shared database from its SQLite file to a new, empty
// PostgreSQL database, whole: every table's rows with their keys, the
// identity sequences past the highest key the file ever gave, and so the
// document numbers, which follow the largest one stored. The file is opened
// read-only and nothing is written beside it but the locks' own files.
//
// All of it happens in one transaction on the server, the tables included:
// a move cut short (killed, the server or the connection lost, a figure that
// differs) leaves the database as empty as it found it, and is simply run
// again. Other workstations starting against the server meanwhile wait, as
// for an upgrade.
namespace MoveToPostgres {

// What the move refuses before it changes anything; what() says why.
class Refused : public std::runtime_error {
public:
    explicit Refused(const QString &why) : std::runtime_error(why.toStdString()) {}
};

// One figure of both sides.
struct Figure {
    QString what;   // "rows fkb", "sum fkb.ye", "balances fkb"
    QString source; // as printed
    QString target;
    bool same() const { return source == target; }
};

struct Comparison {
    QList<Figure> figures;
    bool same() const;
    // A table of every figure, the differing ones marked.
    QString text() const;
};

using Progress = std::function<void(const QString &line)>;

// Moves the shared database `sqliteFile` into `target` with every migration
// registered for the server (db::registeredMigrations). Refuses (Refused) a
// file another workstation has open or upgrades, one this program would
// still upgrade or cannot read as its own, and a target that holds any
// table. Throws db::DbError for a failure on the way, and Refused when the
// figures of the two sides differ; either way the target is left empty.
// Returns the comparison, which holds.
Comparison move(const QString &sqliteFile, const db::ConnectParams &target, const Progress &progress = {});

}
