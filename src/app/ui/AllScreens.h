#pragma once

// Registers the screens of every subsystem with ScreenRegistry.
void registerAllScreens();
