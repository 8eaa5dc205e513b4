#pragma once

// The treatment counter's screens, registered under their menu items.
void registerTreatmentChargeScreens();
