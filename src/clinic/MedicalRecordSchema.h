#pragma once

// Templates of the record sections and the three treatment-picture tables.
void registerMedicalRecordMigrations();
