#pragma once

#include <QString>

namespace db {

struct ConnectParams;

// The distribution's pg_dump, for a copy of the shared database before its
// schema changes. The password goes to the child in its environment, never on
// its command line, where every user of the machine could read it.
namespace PgDump {

// The pg_dump program, or empty when none is installed.
QString program();

// Writes a dump of the database of `params` (custom format) to `file`; throws
// DbError with the reason when it cannot, leaving no partial file behind.
void dump(const ConnectParams &params, const QString &file);

}

}
