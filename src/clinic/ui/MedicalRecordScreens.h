#pragma once

// The medical-record list and the template list under their menu items.
void registerMedicalRecordScreens();
