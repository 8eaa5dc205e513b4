/*
 * Registers a factory for each menu key; a factory returns a newly allocated screen with no parent
 * passed to it.
 */
#include "clinic/ui/TreatmentChargeScreens.h"

#include "clinic/ui/ChargeDetailScreen.h"
#include "clinic/ui/TreatmentChargeScreen.h"
#include "core/ui/ScreenRegistry.h"

void registerTreatmentChargeScreens()
{
    ScreenRegistry::add(QStringLiteral("s_qtcy"), [] { return new TreatmentChargeScreen; });
    ScreenRegistry::add(QStringLiteral("N8"), [] { return new ChargeDetailScreen; });
}
