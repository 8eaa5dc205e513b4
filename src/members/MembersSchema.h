#pragma once

// The member-card tables of the server database and their delivered rows.
void registerMembersMigrations();
