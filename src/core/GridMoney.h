#pragma once

#include "core/Money.h"

#include <QString>
#include <qnamespace.h>

// Money in every grid, a list's as a work grid's: as every screen and print
// shows it (Money::shown, "128.50"), right-aligned; a unit price with the
// decimals it keeps (Money::shownPrice). An export writes the same figure.
namespace GridMoney {

QString text(Money exact);
// An amount as the database hands it over ("10.0000" or "10"); an empty
// cell stays empty.
QString text(const QString &stored);
QString priceText(const QString &stored);

inline constexpr Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;

}
