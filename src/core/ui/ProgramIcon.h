#pragma once

#include <QIcon>

// The program's own icon, for the main window and every work window (the
// toolkit would otherwise show its own). Always the same icon object.
const QIcon &programIcon();
