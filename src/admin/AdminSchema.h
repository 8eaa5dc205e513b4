#pragma once

// Operators, rights and the manual-discount password, with the rows a new
// server database is delivered with.
void registerAdminMigrations();
