/*
 * Registers four clinic screens under their keys. Each entry is a function that makes a new
 * screen, so registering builds none and every call yields a separate one.
 */
#include "clinic/ui/ClinicStaffScreens.h"

#include "clinic/ui/AppointmentScreens.h"
#include "clinic/ui/TechnicianScreens.h"
#include "clinic/ui/TreatmentItemScreen.h"
#include "core/ui/ScreenRegistry.h"

void registerClinicStaffScreens()
{
    ScreenRegistry::add(QStringLiteral("N5"), [] { return new TreatmentItemScreen; });
    ScreenRegistry::add(QStringLiteral("s_fwydj"), [] { return new TechnicianScreen; });
    ScreenRegistry::add(QStringLiteral("N12"), [] { return new TechnicianRankingScreen; });
    ScreenRegistry::add(QStringLiteral("N14"), [] { return new AppointmentScreen; });
}
