#pragma once

// Tables of the application core: the operator log on the server database and
// the workstation's work and print tables in the local database.
void registerCoreMigrations();
