/*
 * Gathers the migrations of all the subsystems listed here through one call, made before anything
 * asks for the registered list.
 */
#include "app/AllMigrations.h"

#include "admin/AdminSchema.h"
#include "admin/ParameterSchema.h"
#include "clinic/ClinicStaffSchema.h"
#include "clinic/MedicalRecordSchema.h"
#include "clinic/TreatmentChargeSchema.h"
#include "core/CoreSchema.h"
#include "core/DocumentNumbers.h"
#include "frontdesk/FrontDeskSchema.h"
#include "inventory/InventorySchema.h"
#include "inventory/StockDocSchema.h"
#include "members/MembersSchema.h"
#include "settlement/SettlementSchema.h"

// MoveToPostgres::move() builds the server's tables from the registered list. A subsystem missing
// here would get no tables there, and a file holding its tables would be refused as unknown.
void registerAllMigrations()
{
    registerCoreMigrations();
    registerParameterMigrations();
    registerAdminMigrations();
    registerMembersMigrations();
    registerInventoryMigrations();
    registerStockDocumentMigrations();
    registerClinicStaffMigrations();
    registerMedicalRecordMigrations();
    registerFrontDeskMigrations();
    registerTreatmentChargeMigrations();
    registerSettlementMigrations();
    DocumentNumbers::registerMigrations();
}
