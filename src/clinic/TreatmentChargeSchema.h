#pragma once

// Treatment charge vouchers: one row per charged line (xhpzh) and one per
// voucher (xhpzhhz, the card-consumption ledger).
void registerTreatmentChargeMigrations();
