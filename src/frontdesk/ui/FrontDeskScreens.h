#pragma once

// Registers the front-desk screens under their form names; only the hidden
// navigation bar would open them, so no menu item carries them.
void registerFrontDeskScreens();
