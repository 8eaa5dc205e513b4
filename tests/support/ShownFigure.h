#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>

// An amount as every screen and print shows it; other text as it stands.
inline QString shownFigure(const char *text)
{
    const QString t = QString::fromUtf8(text);
    const std::optional<Money> m = Money::parse(t);
    return m ? m->shown() : t;
}
