#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <stdexcept>

// An amount beyond what Money keeps; what() is the message for the user.
class MoneyRangeError : public std::runtime_error {
public:
    MoneyRangeError();
};

// The clinic's currency: a count of ten-thousandths, so that money is never
// added or rounded in binary floating point.
class Money {
public:
    static constexpr qint64 Scale = 10000;
    // The largest amount kept, 99,999,999,999.9999: fifteen significant digits
    // are what both engines store exactly (SQLite's numbers are binary doubles),
    // and nothing beyond it is taken from a box or from the database.
    static constexpr qint64 MaxUnits = 999'999'999'999'999;
    static constexpr bool inRange(qint64 units) { return units <= MaxUnits && units >= -MaxUnits; }

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { Money m; m.units_ = units; return m; }
    static Money fromInt(qint64 whole) { return fromUnits(whole * Scale); }
    // Rounds half-to-even to four decimals, deciding on the decimal text.
    // Throws MoneyRangeError beyond the range.
    static Money fromDouble(double value);
    // The ten-thousandths `value` stands for when it is the nearest double to
    // a decimal of four places at most and below 1e11 (what SQLite keeps for
    // an amount or a rate): that decimal's text is what 15 significant digits
    // give, so it can be had without making that text. Nullopt otherwise.
    static std::optional<qint64> tenThousandthsOf(double value);

    // Box text: optional sign, digits, optional point and decimals; blanks around
    // are ignored; more than four decimals round half-to-even. Empty text is
    // nullopt, as is anything else that is not a plain decimal or is out of range.
    static std::optional<Money> parse(const QString &text);
    // Database text: like parse, but also takes the exponent forms an engine may
    // print for a float ("1.5e+15"); a null or empty value is zero. Throws
    // MoneyRangeError beyond the range rather than wrap round.
    static Money fromDbText(const QString &text);

    constexpr qint64 units() const { return units_; }
    double toDouble() const { return double(units_) / Scale; }
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    // Fixed decimals, as the "0.00" mask, rounded by RoundToDecimals: "-12.50".
    QString toString(int decimals = 2) const;
    // Plain decimal without trailing zeros: "12.5", "3", "-0.25".
    QString toPlainString() const;
    // An amount as every screen, grid, print, export and receipt shows it:
    // to the fen by RoundToDecimals, with both decimals ("16.665" shows
    // "16.66", "358.5" "358.50"). What is stored keeps its four decimals; a
    // box whose text is written back shows that.
    QString shown() const { return toString(2); }
    // A unit price as it is shown: it may keep decimals past the fen, and
    // then shows them, so that what a user multiplies is what is stored;
    // else two decimals like an amount ("30.005", "18.00", "0.50").
    QString shownPrice() const;
    // A stored amount as an export of a list writes it on both engines: the
    // figure the list shows (shown()) in plain decimal, an empty cell left
    // empty (PostgreSQL hands "10.0000" over, SQLite "10").
    static QString plainDbText(const QString &text);

    // The parts of a charged whole, each to the fen (RoundToDecimals), adding
    // up to their sum to the fen: what rounding the parts leaves over goes to
    // the largest (in size; the first of equals), so that no part and the
    // whole disagree.
    static QList<Money> partsToFen(const QList<Money> &parts);
    // amount × a float factor (quantity, rate); the product is exact on the
    // factor's shortest decimal text and rounded half-to-even to four decimals.
    // Both throw MoneyRangeError when the product is beyond the range.
    Money times(double factor) const;
    // amount × rate / 10, the discounted amount of a rate in tenths.
    Money discounted(double rateInTenths) const;

    Money operator-() const { return fromUnits(-units_); }
    Money operator+(Money o) const { return fromUnits(units_ + o.units_); }
    Money operator-(Money o) const { return fromUnits(units_ - o.units_); }
    Money operator*(qint64 n) const { return fromUnits(units_ * n); }
    Money &operator+=(Money o) { units_ += o.units_; return *this; }
    Money &operator-=(Money o) { units_ -= o.units_; return *this; }
    auto operator<=>(const Money &) const = default;

private:
    qint64 units_ = 0;
};

// The one rule money is rounded by: to `decimals` places (0 to 4), halves
// to even, on the exact decimal value. What a bill charges, what a line, a
// commission or points come to, and every amount a screen, grid, total,
// print, export or receipt shows (to the fen) go by it.
Money RoundToDecimals(Money value, int decimals);
