#include "core/Money.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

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
    i128 digits = 0;   // all digits as an integer
    int scale = 0;     // number of them after the point
    bool huge = false; // far beyond any amount; digits and scale mean nothing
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
    int digitsSeen = 0, kept = 0, dropped = 0; // leading zeros are not kept
    bool point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isDigit() && c.unicode() < 128) {
            ++digitsSeen;
            if (kept < 30) {
                d.digits = d.digits * 10 + (c.unicode() - '0');
                if (d.digits != 0) ++kept;
                if (point) ++d.scale;
            } else if (!point) {
                ++dropped; // an integer part of thirty digits and more
            }
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digitsSeen == 0) return std::nullopt;
    d.huge = dropped > 0;
    if (i < s.size()) {
        if (!allowExponent || (s[i] != u'e' && s[i] != u'E')) return std::nullopt;
        bool ok = false;
        const int exp = s.mid(i + 1).toInt(&ok);
        if (!ok) return std::nullopt;
        if (d.digits == 0) {
            d.scale = 0;
        } else if (kept + dropped - d.scale + exp > 20) {
            d.huge = true;
        } else if (d.scale - exp > 40) {
            d.digits = 0; // far below a ten-thousandth
            d.scale = 0;
        } else {
            d.scale -= exp;
            if (d.scale < 0) { d.digits *= pow10(-d.scale); d.scale = 0; }
        }
    }
    if (neg) d.digits = -d.digits;
    return d;
}

i128 unitsOf(const Decimal &d)
{
    if (d.huge) return d.digits < 0 ? -pow10(30) : pow10(30);
    if (d.scale - 4 > 36) return 0; // thirty digits at most: less than half a unit
    return d.scale <= 4 ? d.digits * pow10(4 - d.scale) : divRoundHalfEven(d.digits, pow10(d.scale - 4));
}

bool fits(i128 units)
{
    return units <= Money::MaxUnits && units >= -Money::MaxUnits;
}

} // namespace

MoneyRangeError::MoneyRangeError() : std::runtime_error(QStringLiteral("金额超出允许范围").toStdString()) {}

std::optional<qint64> Money::tenThousandthsOf(double value)
{
    // Such a decimal has fifteen significant digits at most, which a double
    // keeps: its nearest double reads back as it.
    if (!(std::abs(value) < 1e11)) return std::nullopt;
    const qint64 units = std::llround(value * double(Scale));
    if (double(units) / double(Scale) != value) return std::nullopt;
    return units;
}

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value)) throw MoneyRangeError();
    if (const std::optional<qint64> units = tenThousandthsOf(value)) return fromUnits(*units);
    return fromDbText(QString::number(value, 'g', 15));
}

std::optional<Money> Money::parse(const QString &text)
{
    auto d = parseDecimal(text, false);
    if (!d) return std::nullopt;
    const i128 units = unitsOf(*d);
    if (!fits(units)) return std::nullopt;
    return fromUnits(qint64(units));
}

Money Money::fromDbText(const QString &text)
{
    auto d = parseDecimal(text, true);
    if (!d) return Money();
    const i128 units = unitsOf(*d);
    // Wrapping round would turn a huge stored amount into a negative balance.
    if (!fits(units)) throw MoneyRangeError();
    return fromUnits(qint64(units));
}

QString Money::toString(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    const i128 r = RoundToDecimals(*this, decimals).units() / pow10(4 - decimals);
    const bool neg = r < 0;
    // Written from the digits: amounts are bound and shown by the thousand.
    quint64 a = quint64(neg ? -r : r);
    char16_t text[32];
    int at = 32;
    for (int i = 0; i < decimals; ++i, a /= 10) text[--at] = char16_t(u'0' + a % 10);
    if (decimals > 0) text[--at] = u'.';
    do {
        text[--at] = char16_t(u'0' + a % 10);
        a /= 10;
    } while (a);
    if (neg) text[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(text + at), 32 - at);
}

namespace {
// The length of `text` as a plain amount when it is already one but for
// trailing decimal zeros ("12.5000" → 4): a sign, whole digits without a
// leading zero, at most four decimals, within the range; -1 for any other
// text, which is then read and written in full. Every amount of a list is
// shown this way, and most need only their zeros cut.
qsizetype plainLength(QStringView text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype whole = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    const qsizetype wholeDigits = i - whole;
    if (wholeDigits == 0 || wholeDigits > 11 || (wholeDigits > 1 && text[whole] == u'0')) return -1;
    qsizetype end = i;
    if (i < text.size()) {
        if (text[i] != u'.') return -1;
        const qsizetype point = i++;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
        if (i != text.size() || i - point - 1 > 4) return -1;
        end = i;
        while (end > point + 1 && text[end - 1] == u'0') --end;
        if (end == point + 1) end = point;
    }
    // "-0" is zero.
    if (whole == 1 && end == 2 && text[1] == u'0') return -1;
    return end;
}
} // namespace

QString Money::plainDbText(const QString &text)
{
    if (text.isEmpty()) return text;
    const qsizetype plain = plainLength(text);
    if (plain > 0) {
        // At most two decimals once the zeros are cut: the text is its own fen.
        const qsizetype point = text.indexOf(u'.');
        if (point < 0 || point >= plain - 3) return plain == text.size() ? text : text.left(plain);
    }
    return RoundToDecimals(fromDbText(text), 2).toPlainString();
}

QString Money::shownPrice() const
{
    const QString s = toPlainString();
    const qsizetype point = s.indexOf(u'.');
    return point >= 0 && s.size() - point - 1 > 2 ? s : toString(2);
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

Money RoundToDecimals(Money value, int decimals)
{
    decimals = qBound(0, decimals, 4);
    const i128 p = pow10(4 - decimals);
    return Money::fromUnits(qint64(divRoundHalfEven(value.units(), p) * p));
}

QList<Money> Money::partsToFen(const QList<Money> &parts)
{
    QList<Money> out;
    out.reserve(parts.size());
    Money exact, rounded;
    qsizetype largest = -1;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Money p = parts.at(i);
        exact += p;
        out.append(RoundToDecimals(p, 2));
        rounded += out.last();
        if (largest < 0 || std::abs(p.units()) > std::abs(parts.at(largest).units())) largest = i;
    }
    if (largest >= 0) out[largest] += RoundToDecimals(exact, 2) - rounded;
    return out;
}

namespace {

// units × factor / divisor, refused beyond the range instead of wrapping round.
Money scaled(qint64 units, double factor, int divisor)
{
    auto d = parseDecimal(QString::number(factor, 'g', 15), true);
    if (!d) return Money();
    if (d->huge) throw MoneyRangeError();
    const i128 r = divRoundHalfEven(i128(units) * d->digits, pow10(d->scale) * divisor);
    if (!fits(r)) throw MoneyRangeError();
    return Money::fromUnits(qint64(r));
}

} // namespace

Money Money::times(double factor) const
{
    return scaled(units_, factor, 1);
}

Money Money::discounted(double rateInTenths) const
{
    return scaled(units_, rateInTenths, 10);
}
