#pragma once

// Registers the tables of every subsystem, in building order.
void registerAllMigrations();
