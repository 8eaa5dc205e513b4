/*
 * Fills the screen registry by calling each subsystem's registration function in turn. main() runs
 * it before the window is made, because MainWindow::openScreen looks screens up by key and shows a
 * placeholder for a key it does not find.
 */
#include "app/ui/AllScreens.h"

#include "admin/ui/AdminScreens.h"
#include "clinic/ui/ClinicStaffScreens.h"
#include "clinic/ui/MedicalRecordScreens.h"
#include "clinic/ui/TreatmentChargeScreens.h"
#include "core/ui/ScreenRegistry.h"
#include "frontdesk/ui/FrontDeskScreens.h"
#include "inventory/ui/InventoryScreens.h"
#include "inventory/ui/StockDocScreens.h"
#include "members/ui/MembersScreens.h"
#include "settlement/ui/SettlementScreens.h"

void registerAllScreens()
{
    // Each subsystem adds one call here.
    registerAdminScreens();
    registerMembersScreens();
    registerInventoryScreens();
    registerStockDocumentScreens();
    registerMedicalRecordScreens();
    registerClinicStaffScreens();
    registerSettlementScreens();
    registerFrontDeskScreens();
    registerTreatmentChargeScreens();
}
