#pragma once

#include "core/Money.h"

#include <QChar>
#include <QString>

// Amount in Chinese capital money words, as printed on vouchers, bills and
// stock documents. `amount` is a decimal text ("1205.30"); a negative one is
// preceded by "负", and one of more than two decimals is spoken to the fen.
QString AmountInCapitals(const QString &amount);
// The same for an amount of money, to the fen.
QString AmountInCapitals(Money amount);

QString CapitalDigitText(QChar digit);
QString CapitalUnitText(QChar position);
QString DecimalUnitText(QChar place);

// The keys an amount, quantity or password box accepts: "-", ".", the digits,
// backspace and escape.
bool IsNumericKey(QChar key);

// The message of a screen that needs a list still empty in a fresh program
// folder: it names the screen where the list is filled.
QString FillFirstMessage(const QString &screen, const QString &what);

// Reopens the server connection with the parameters of the login; errors are
// swallowed, the caller's next statement reports them.
void ReconnectServer();
