#pragma once

// The technician, ranking, appointment and treatment-item screens.
void registerClinicStaffScreens();
