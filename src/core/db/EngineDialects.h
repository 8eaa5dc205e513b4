#pragma once

#include "core/db/Dialect.h"

namespace db {

// Each engine's dialect, in a file of its own with its driver code; reached
// through Dialect::forEngine.
const Dialect &sqliteDialect();
const Dialect &postgresDialect();

}
