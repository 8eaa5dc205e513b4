/*
 * Registers a factory for each screen under its key; every call of a factory creates a new,
 * parentless screen.
 */
#include "clinic/ui/MedicalRecordScreens.h"

#include "clinic/ui/MedicalRecordListScreen.h"
#include "clinic/ui/TemplateListScreen.h"
#include "core/ui/ScreenRegistry.h"

void registerMedicalRecordScreens()
{
    ScreenRegistry::add(QStringLiteral("s_ftyd"), [] { return new MedicalRecordListScreen; });
    ScreenRegistry::add(QStringLiteral("N6"), [] { return new TemplateListScreen; });
}
