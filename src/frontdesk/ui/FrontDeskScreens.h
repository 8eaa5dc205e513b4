#pragma once

// Registers the front-desk screens under their form names; the navigation bar
// opens them, no menu item carries them.
void registerFrontDeskScreens();
