#pragma once

// The goods, stock, category and supplier tables of the server database.
void registerInventoryMigrations();
