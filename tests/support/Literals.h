#pragma once

#include "core/Money.h"

#include <QString>

// Short spellings of the tests' texts and sums.
inline QString u(const char *s)
{
    return QString::fromUtf8(s);
}

inline Money m(const char *s)
{
    return *Money::parse(QString::fromLatin1(s));
}
