#pragma once

// Registers the settlement screens with the screen registry.
void registerSettlementScreens();
