#pragma once

// Master data of the table front desk in the server database: tables and
// their types' use, charge items with their stock rows, waiters and
// credit-account units.
void registerFrontDeskMigrations();

#include "core/db/Schema.h"

// The columns of a consumption line, in their order: open lines of a table
// (`ftxhmxlsb`), the checkout's work lines (`ftjzmxlsb`), settled lines
// (`ftxhmxb`) and repayment staging (`ftqdbj`) share them, so a line is copied
// between them column by column. `iid` is given by the database only in
// `ftxhmxlsb`; the others keep the `iid` of the line they copied.
QList<db::Column> consumptionLineColumns(bool ownKey);

// The column that ties a shared work row to the workstation that wrote it
// (Workstation::id()).
db::Column workstationColumn();
