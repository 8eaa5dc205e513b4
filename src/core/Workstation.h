#pragma once

#include <QString>

namespace db {
class Database;
}

// The stable id of this workstation. Work rows that several workstations keep
// in the shared database (checkout gathering, repayment staging, query scratch)
// carry it, and every statement on them filters by it.
//
// The id is a UUID made once and kept in the local database (dat/pdxvo.db,
// table `workstation`), so it follows that file: a program folder copied to a
// second machine must not take its dat/pdxvo.db along.
namespace Workstation {

// The id stored in `local`; stores a new one when there is none.
QString ensureId(db::Database &local);
// Makes `id` the one stored in `local` (a restore keeps this workstation's own).
void storeId(db::Database &local, const QString &id);

// Session::current().WorkstationId; when empty, it is read (or made) from the
// data module's local database first. Tests that play two workstations set
// Session::current().WorkstationId themselves. Throws std::runtime_error when
// there is no local database to read it from.
QString id();

} // namespace Workstation
