#pragma once

#include "core/ui/Desktop.h"

#include <QStringList>

// Replaces the desktop for the scope of a test: records what would be opened
// and answers whether a program is associated from `hasPrograms`.
class DesktopScope {
public:
    DesktopScope();
    ~DesktopScope();

    QStringList opened;
    bool hasPrograms = true;
    bool openSucceeds = true;
};
