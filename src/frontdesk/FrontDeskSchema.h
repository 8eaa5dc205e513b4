#pragma once

// Master data of the table front desk in the server database: tables and
// their types' use, charge items with their stock rows, waiters and
// credit-account units.
void registerFrontDeskMigrations();
