#pragma once

// Tables of the administration parameter screens: look-up lists, branches,
// single-row parameters, stock phrases and record section titles.
void registerParameterMigrations();
