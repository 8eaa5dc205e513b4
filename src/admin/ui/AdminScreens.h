#pragma once

// Registers the administration screens under their menu item names.
void registerAdminScreens();
