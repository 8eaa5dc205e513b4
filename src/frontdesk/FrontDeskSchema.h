#pragma once

#include "core/db/Schema.h"

// The table front desk in the server database: its master data (tables,
// charge items with their stock rows, packages, waiters, credit-account units)
// and the work on the tables (bill numbers, open lines, reasons, the cashier's
// work tables).
void registerFrontDeskMigrations();

// The columns of a consumption line, in their order: open lines of a table
// (`ftxhmxlsb`), the checkout's work lines (`ftjzmxlsb`), settled lines
// (`ftxhmxb`) and repayment staging (`ftqdbj`) share them, so a line is copied
// between them column by column. `iid` is given by the database only in
// `ftxhmxlsb`; the others keep the `iid` of the line they copied.
QList<db::Column> consumptionLineColumns(bool ownKey);

// The column that ties a shared work row to the workstation that wrote it
// (Workstation::id()).
db::Column workstationColumn();
