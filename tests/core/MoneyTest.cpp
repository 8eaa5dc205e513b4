#include "core/Money.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Money, ParsesBoxTextExactly)
{
    struct Case { const char *in; qint64 units; };
    const Case cases[] = {
        {"0", 0}, {"12.34", 123400}, {" -0.5 ", -5000}, {"+3", 30000}, {".25", 2500},
        {"1.00005", 10000}, {"1.00015", 10002}, {"1.000151", 10002}, {"99999999.9999", 999999999999},
    };
    for (const Case &c : cases) {
        auto m = Money::parse(QString::fromUtf8(c.in));
        ASSERT_TRUE(m.has_value()) << c.in;
        EXPECT_EQ(m->units(), c.units) << c.in;
    }
    // Too large for the count: must not wrap round into a small amount.
    for (const char *bad : {"", "  ", "abc", "1.2.3", "1e5", "12a", "-", "１２", "1844674407370955.1716",
                            "99999999999999999999"})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Money, ReadsDatabaseText)
{
    EXPECT_EQ(Money::fromDbText(QStringLiteral("0.30000000000000004")).units(), 3000);
    EXPECT_EQ(Money::fromDbText(QStringLiteral("1.5e+3")).units(), 15000000);
    EXPECT_EQ(Money::fromDbText(QString()).units(), 0);
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2).units(), 3000);
}

TEST(Money, FormatsFixedAndPlain)
{
    EXPECT_EQ(Money::fromUnits(125000).toString(), QStringLiteral("12.50"));
    EXPECT_EQ(Money::fromUnits(-125).toString(), QStringLiteral("-0.01"));
    EXPECT_EQ(Money::fromUnits(125).toString(), QStringLiteral("0.01")); // 0.0125 -> half to even
    EXPECT_EQ(Money::fromUnits(125000).toPlainString(), QStringLiteral("12.5"));
    EXPECT_EQ(Money::fromUnits(30000).toPlainString(), QStringLiteral("3"));
    EXPECT_EQ(Money::fromUnits(-2500).toPlainString(), QStringLiteral("-0.25"));
    EXPECT_EQ(Money().toString(0), QStringLiteral("0"));
    // Every place count, both signs, up to the largest amount: whole part,
    // point and the places padded with zeros, rounded half to even.
    const struct { qint64 units; int decimals; const char *text; } cases[] = {
        {0, 4, "0.0000"}, {-1, 4, "-0.0001"}, {-1, 2, "0.00"}, {-50, 2, "0.00"}, {-51, 2, "-0.01"}, {150, 2, "0.02"},
        {5000, 0, "0"}, {15000, 0, "2"}, {-15000, 0, "-2"}, {1234567, 3, "123.457"}, {1234565, 3, "123.456"},
        {100000, 1, "10.0"}, {Money::MaxUnits, 4, "99999999999.9999"}, {-Money::MaxUnits, 2, "-100000000000.00"},
        {7, 9, "0.0007"}, {7, -1, "0"}};
    for (const auto &c : cases)
        EXPECT_EQ(Money::fromUnits(c.units).toString(c.decimals), QString::fromLatin1(c.text)) << c.units << ' ' << c.decimals;
}

// An amount as a screen or print shows it: to the fen, as the bill charges.
TEST(Money, ShowsAmountsToTheFen)
{
    const struct { const char *amount, *shown; } cases[] = {
        {"49.995", "50.00"}, {"1060.325", "1060.32"}, {"16.665", "16.66"}, {"16.675", "16.68"}, {"12.5", "12.50"},
        {"3", "3.00"},       {"-0.004", "0.00"},      {"-2.3456", "-2.35"}, {"0.0001", "0.00"},  {"358.5", "358.50"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Money::parse(QString::fromUtf8(c.amount))->shown(), QString::fromUtf8(c.shown)) << c.amount;
}

// A stored amount as a list shows it: what reading it in full and showing it
// gives, whether the text is one already or needs its zeros cut.
TEST(Money, ShowsStoredAmountsPlainly)
{
    const struct { const char *stored, *shown; } cases[] = {
        {"", ""},           {"12.5000", "12.5"},   {"10.0000", "10"},      {"10", "10"},        {"-12.5", "-12.5"},
        {"0.0000", "0"},    {"-0.0000", "0"},      {"-0", "0"},            {"0.0001", "0"},     {"-0.0100", "-0.01"},
        {"007", "7"},       {"+5", "5"},           {".5", "0.5"},          {"5.", "5"},         {"1.5e+3", "1500"},
        {"12.34565", "12.35"}, {"12.345650", "12.35"}, {"0.30000000000000004", "0.3"}, {"16.6650", "16.66"},
        {"99999999999.99", "99999999999.99"}, {"-99999999999.90", "-99999999999.9"}, {" 3.50 ", "3.5"},
        {"49.995", "50"},   {"12.34", "12.34"},
    };
    for (const auto &c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(Money::plainDbText(stored), QString::fromUtf8(c.shown)) << c.stored;
        // The figure shown, in plain decimal.
        if (!stored.isEmpty()) {
            EXPECT_EQ(Money::parse(Money::plainDbText(stored))->shown(), Money::fromDbText(stored).shown()) << c.stored;
        }
    }
    EXPECT_THROW(Money::plainDbText(QStringLiteral("100000000000")), MoneyRangeError);
    EXPECT_THROW(Money::plainDbText(QStringLiteral("-123456789012.5")), MoneyRangeError);
}

TEST(Money, RoundsHalfToEvenOnTheDecimalValue)
{
    // 1.005 is below 1.005 in binary; here it is exactly a half and goes to even.
    EXPECT_EQ(RoundToDecimals(*Money::parse(QStringLiteral("1.005")), 2).toString(), QStringLiteral("1.00"));
    EXPECT_EQ(RoundToDecimals(*Money::parse(QStringLiteral("1.015")), 2).toString(), QStringLiteral("1.02"));
    EXPECT_EQ(RoundToDecimals(*Money::parse(QStringLiteral("-2.5")), 0).toString(0), QStringLiteral("-2"));
    EXPECT_EQ(RoundToDecimals(*Money::parse(QStringLiteral("3.5")), 0).toString(0), QStringLiteral("4"));
}

TEST(Money, MultipliesByQuantityAndRate)
{
    const Money price = *Money::parse(QStringLiteral("19.99"));
    EXPECT_EQ(price.times(3).toString(), QStringLiteral("59.97"));
    EXPECT_EQ(price.times(0.1).toString(4), QStringLiteral("1.9990"));
    EXPECT_EQ(Money::fromInt(100).discounted(7.5).toString(), QStringLiteral("75.00"));
    EXPECT_EQ(Money::fromInt(100).discounted(10).toString(), QStringLiteral("100.00"));
    Money sum;
    for (int i = 0; i < 10; ++i) sum += *Money::parse(QStringLiteral("0.1"));
    EXPECT_EQ(sum, Money::fromInt(1));
}

// The parts of a charged whole go to the fen and still add up to it: 1.5 ×
// 33.33 is 49.995, charged 50; a rate of 9 on three lines of 33.33 leaves
// each at 29.997, 89.991 in all, charged 89.99.
TEST(Money, PartsToTheFenAddUpToTheWholeToTheFen)
{
    const struct {
        std::vector<const char *> parts, fen;
    } cases[] = {
        {{"49.995"}, {"50"}},
        {{"49.995", "10"}, {"50", "10"}},
        {{"0.005", "0.005"}, {"0.01", "0"}},                      // 0.01 in all; halves go to even
        {{"29.997", "29.997", "29.997"}, {"29.99", "30", "30"}},  // the first of equals takes it
        {{"10.004", "125.991", "-3.333"}, {"10", "125.99", "-3.33"}},
        {{"10.006", "20.006", "-0.004"}, {"10.01", "20.00", "0"}}, // 30.008 is 30.01: the largest gives back
        {{"-16.665", "-1.5"}, {"-16.66", "-1.5"}},               // -18.165: -18.16
        {{"0.0034"}, {"0"}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        QList<Money> parts, fen;
        for (const char *p : c.parts) parts << *Money::parse(QString::fromLatin1(p));
        for (const char *f : c.fen) fen << *Money::parse(QString::fromLatin1(f));
        const QList<Money> got = Money::partsToFen(parts);
        EXPECT_EQ(got, fen) << (c.parts.empty() ? "" : c.parts.front());
        Money sum, whole;
        for (const Money &m : got) sum += m;
        for (const Money &m : parts) whole += m;
        EXPECT_EQ(sum, RoundToDecimals(whole, 2));
    }
}
