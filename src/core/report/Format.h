#pragma once

#include "core/Money.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace report {

// A value as a field prints it. Number masks: '0' a digit always shown, '#' a
// digit shown when significant, ',' thousands groups, '.' the decimal point,
// other characters printed as they stand ("0.00", "#,##0.00", "0.00元").
// Date masks: yyyy yy mm dd hh nn ss ("yyyy-mm-dd", "yy-mm-dd hh:nn").
// Without a mask: dates as "yyyy-mm-dd", times as "yyyy-mm-dd hh:nn:ss",
// numbers as plain decimals, everything else as its text.
QString formatValue(const QVariant &value, const QString &mask);

// The mask of an amount as screens show it (Money::shown): to the fen, both
// decimals.
inline const QString MoneyMask = QStringLiteral("0.00");
// The mask of a unit price (Money::shownPrice): the decimals it keeps, at
// least two.
inline const QString PriceMask = QStringLiteral("0.00##");

// Formats an amount with a number mask, rounded by RoundToDecimals to the
// mask's decimals; an empty mask gives the plain decimal.
QString formatMoney(Money m, const QString &mask);
// The figure `m` prints as under `mask`: rounded to the mask's decimals as
// formatMoney rounds it (unchanged for an empty or non-number mask). A sum
// adds these, so that a total printed is the sum of the figures above it.
Money shownMoney(Money m, const QString &mask);

// The value as money, for sums; nullopt for empty or non-numeric values.
std::optional<Money> toMoney(const QVariant &value);

// Whether a field prints a figure (an amount, a quantity, a price, a date):
// a number or date mask that applies to the value, a value of a number or date
// type, or a text that reads whole as one ("0.333", "-1,234.50", "2024-03-09").
// Bare digits as text are a code, not a figure. A figure prints on one line,
// smaller where its box is narrow, never under the legible floor.
bool printsAsFigure(const QVariant &value, const QString &mask);
// The figures inside a text, as [start, end) pairs: runs that read as a
// number or a date, with those a separator joins them to. Lines break around
// one that fits a line, and a cut keeps them whole.
QList<QPair<int, int>> figureRuns(const QString &text);
// What joins the parts of a date, a time or a phone number, where such a
// figure longer than a line breaks.
inline bool isFigureSeparator(QChar c) { return c == u'-' || c == u'/' || c == u':'; }
bool isFigureText(const QString &text);
// Whether a text reads whole as a number (an amount, a quantity, a price), not a date or time.
bool isNumberText(const QString &text);

} // namespace report
