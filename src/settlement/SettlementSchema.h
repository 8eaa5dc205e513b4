#pragma once

// Settled bills in the server database: their lines and headers, the returns
// and points logs, the repayment staging table and the scratch tables of the
// manager queries.
void registerSettlementMigrations();
