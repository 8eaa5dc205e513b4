#pragma once

#include "core/Money.h"

#include <QString>
#include <qnamespace.h>

// Money in every grid, a list's as a work grid's: to the fen by the rule the
// prints use (PrintedAmounts), with both decimals ("128.50"), right-aligned.
// Unit prices show the same way. Only the shown text: an export writes the
// figure the list read, and totals add stored Money.
namespace GridMoney {

QString text(Money exact);
// An amount as the database hands it over ("10.0000" or "10"); an empty
// cell stays empty.
QString text(const QString &stored);

inline constexpr Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;

}
