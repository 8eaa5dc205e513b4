#pragma once

// The inventory's work screens, under their menu items.
void registerInventoryScreens();
