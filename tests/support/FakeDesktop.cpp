/*
 * Installs desktop hooks that read this object's fields at call time, and installs empty ones when
 * it ends.
 */
#include "support/FakeDesktop.h"

DesktopScope::DesktopScope()
{
    Desktop::install({[this](const QString &path) {
                          opened << path;
                          return openSucceeds;
                      },
                      [this](const QString &) { return hasPrograms; }});
}

DesktopScope::~DesktopScope()
{
    Desktop::install({});
}
