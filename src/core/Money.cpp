#include "core/Money.h"

#include <QRegularExpression>

#include <limits>

namespace {

using i128 = __int128;

i128 pow10(int n)
{
    i128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// value / divisor rounded half-to-even.
i128 divRoundHalfEven(i128 value, i128 divisor)
{
    if (divisor == 1) return value;
    const bool neg = value < 0;
    i128 a = neg ? -value : value;
    i128 q = a / divisor;
    i128 r = a % divisor;
    const i128 twice = r * 2;
    if (twice > divisor || (twice == divisor && (q % 2) != 0)) ++q;
    return neg ? -q : q;
}

struct Decimal {
    i128 digits = 0; // all digits as an integer
    int scale = 0;   // number of them after the point
};

// Exact parse of [sign]digits[.digits][e[sign]digits]; nullopt otherwise.
std::optional<Decimal> parseDecimal(QStringView s, bool allowExponent)
{
    s = s.trimmed();
    if (s.isEmpty()) return std::nullopt;
    int i = 0;
    bool neg = false;
    if (s[i] == u'-' || s[i] == u'+') { neg = s[i] == u'-'; ++i; }
    Decimal d;
    int digitsSeen = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isDigit() && c.unicode() < 128) {
            if (d.digits > pow10(30)) return std::nullopt; // far beyond any amount
            d.digits = d.digits * 10 + (c.unicode() - '0');
            ++digitsSeen;
            if (point) ++d.scale;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digitsSeen == 0) return std::nullopt;
    if (i < s.size()) {
        if (!allowExponent || (s[i] != u'e' && s[i] != u'E')) return std::nullopt;
        bool ok = false;
        const int exp = s.mid(i + 1).toInt(&ok);
        if (!ok || exp > 18 || exp < -18) return std::nullopt;
        d.scale -= exp;
        if (d.scale < 0) { d.digits *= pow10(-d.scale); d.scale = 0; }
    }
    if (neg) d.digits = -d.digits;
    return d;
}

i128 unitsOf(const Decimal &d)
{
    return d.scale <= 4 ? d.digits * pow10(4 - d.scale) : divRoundHalfEven(d.digits, pow10(d.scale - 4));
}

Money toMoney(const Decimal &d)
{
    return Money::fromUnits(qint64(unitsOf(d)));
}

} // namespace

Money Money::fromDouble(double value)
{
    return fromDbText(QString::number(value, 'g', 15));
}

std::optional<Money> Money::parse(const QString &text)
{
    auto d = parseDecimal(text, false);
    if (!d) return std::nullopt;
    // A typed amount too large for the count would wrap round into a small one.
    const i128 units = unitsOf(*d);
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min()) return std::nullopt;
    return toMoney(*d);
}

Money Money::fromDbText(const QString &text)
{
    auto d = parseDecimal(text, true);
    return d ? toMoney(*d) : Money();
}

QString Money::toString(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    const i128 r = divRoundHalfEven(units_, pow10(4 - decimals));
    const bool neg = r < 0;
    const qint64 a = qint64(neg ? -r : r);
    const qint64 div = qint64(pow10(decimals));
    QString s = QString::number(a / div);
    if (decimals > 0)
        s += u'.' + QString::number(a % div).rightJustified(decimals, u'0');
    return neg ? u'-' + s : s;
}

QString Money::toPlainString() const
{
    QString s = toString(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s == u"-0" ? QStringLiteral("0") : s;
}

Money Money::roundedTo(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    const i128 p = pow10(4 - decimals);
    return fromUnits(qint64(divRoundHalfEven(units_, p) * p));
}

Money Money::times(double factor) const
{
    auto d = parseDecimal(QString::number(factor, 'g', 15), true);
    if (!d) return Money();
    return fromUnits(qint64(divRoundHalfEven(i128(units_) * d->digits, pow10(d->scale))));
}

Money Money::discounted(double rateInTenths) const
{
    auto d = parseDecimal(QString::number(rateInTenths, 'g', 15), true);
    if (!d) return Money();
    return fromUnits(qint64(divRoundHalfEven(i128(units_) * d->digits, pow10(d->scale) * 10)));
}
