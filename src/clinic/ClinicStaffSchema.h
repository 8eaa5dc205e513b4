#pragma once

// Technicians, appointments and the drug and treatment-item catalogue of the
// server database.
void registerClinicStaffMigrations();
