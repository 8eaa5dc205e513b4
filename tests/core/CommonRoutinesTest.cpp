/*
 * Pins down how amounts are rounded, summed, shown and spelled in Chinese capitals. Most tests are
 * tables of decimal text and expected text, so that no binary fraction enters the comparison.
 * PrintedAmounts joins the pieces: it rounds what is added, sums the rounded values and spells
 * that sum. The remaining tests cover unit prices in report rows, the single-character tables for
 * digits and units, and the characters an amount box accepts.
 */
#include "core/CommonRoutines.h"
#include "core/PrintedAmounts.h"
#include "core/report/Format.h"
#include "core/report/PrintLayout.h"
#include "core/report/RowSource.h"

#include <gtest/gtest.h>

TEST(AmountInCapitals, WritesAmountsInCapitalMoneyWords)
{
    struct Case { const char *in; const char *out; };
    // In 1205.30 the digits give 壹仟, 贰佰, 零, 伍元 and 叁角, and 整 closes the text because there is no
    // 分. A run of zeros inside the number gives one 零, as in 1001. A whole part of 0 leaves a bare
    // 元, whereas ".25", with no digit before the point, has no 元 at all.
    const Case cases[] = {
        {"1205.30", "壹仟贰佰零伍元叁角整"},
        {"100", "壹佰元整"},
        {"100500", "壹拾万零伍佰元整"},
        {"10.50", "壹拾元伍角整"},
        {"12.05", "壹拾贰元零伍分"},
        {"0.05", "元零伍分"},
        {"", "整"},
        // 万 and 亿 boundaries
        {"10000", "壹万元整"},
        {"100000000", "壹亿元整"},
        {"100010000", "壹亿零壹万元整"},
        {"110000000", "壹亿壹仟万元整"},
        {"99999999.99", "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        // zeros in every position
        {"1001", "壹仟零壹元整"},
        {"1010", "壹仟零壹拾元整"},
        {"101000", "壹拾万零壹仟元整"},
        {"10001.01", "壹万零壹元零壹分"},
        {"200.00", "贰佰元整"},
        {"3.4", "叁元肆角整"},
        // below one
        {"0.50", "元伍角整"},
        {"0.00", "元整"},
        {"0.5", "元伍角整"},
        {".25", "贰角伍分"},
        // no digit past 分, and a sign of its own
        {"565.332", "伍佰陆拾伍元叁角叁分"},
        {"0.125", "元壹角贰分"},
        {"-12.5", "负壹拾贰元伍角整"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AmountInCapitals(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(AmountInCapitals, TakesMoneyWithTwoDecimals)
{
    // A unit is a ten-thousandth, so 12053000 is 1205.30 and -750000 is -75.
    EXPECT_EQ(AmountInCapitals(Money::fromUnits(12053000)), QStringLiteral("壹仟贰佰零伍元叁角整"));
    EXPECT_EQ(AmountInCapitals(Money::fromUnits(1205)), QStringLiteral("元壹角贰分")); // 0.1205 -> 0.12
    EXPECT_EQ(AmountInCapitals(Money::fromUnits(-750000)), QStringLiteral("负柒拾伍元整"));
}

// A print's amounts to the fen add up to the total it prints, and its
// capitals are that total, whatever the exact amounts carry past the fen.
TEST(PrintedAmounts, TheTotalIsTheSumOfThePrintedAmounts)
{
    struct Case {
        QStringList exact, printed;
        const char *total, *capitals;
    };
    // In the first case 40 + 15.98 + 79.99 = 135.97, where the exact sum is 135.972. Halves go to
    // the even digit, so 0.125 becomes 0.12 and -10.015 becomes -10.02. With nothing added the
    // total is 0 and the capitals are "元整".
    const Case cases[] = {
        {{"39.996", "15.984", "79.992"}, {"40", "15.98", "79.99"}, "135.97", "壹佰叁拾伍元玖角柒分"},
        {{"0.125", "0.125", "6"}, {"0.12", "0.12", "6"}, "6.24", "陆元贰角肆分"}, // not 6.25, the exact sum
        {{"-10.015", "4"}, {"-10.02", "4"}, "-6.02", "负陆元零贰分"},
        {{}, {}, "0", "元整"},
    };
    for (const Case &c : cases) {
        // The object accumulates, so each case starts with a new one, and the total is read after
        // the last add.
        PrintedAmounts p;
        QStringList printed;
        for (const QString &e : c.exact) printed << p.add(*Money::parse(e)).toPlainString();
        EXPECT_EQ(printed, c.printed) << c.total;
        EXPECT_EQ(p.total().toPlainString(), QString::fromLatin1(c.total));
        EXPECT_EQ(p.totalInCapitals(), QString::fromUtf8(c.capitals));
    }
}

// A unit price shows and prints with the decimals it keeps, at least two,
// whatever a list hands over: decimal text, a number, or nothing.
TEST(PrintedAmounts, AUnitPriceShowsTheDecimalsItKeeps)
{
    const struct {
        const char *exact, *shown;
    } cases[] = {{"12.345", "12.345"}, {"0.005", "0.005"}, {"30.005", "30.005"}, {"0.0049", "0.0049"},
                 {"-12.345", "-12.345"}, {"7", "7.00"}, {"0.5", "0.50"}, {"18.88", "18.88"}, {"99.995", "99.995"}};
    for (const auto &c : cases)
        EXPECT_EQ(Money::parse(QString::fromLatin1(c.exact))->shownPrice(), QString::fromLatin1(c.shown)) << c.exact;

    // The four rows hold the price as text, as empty text, as a double and not at all.
    auto rows = std::make_shared<report::RecordRows>(QList<QVariantMap>{
        {{"dj", "12.345"}, {"je", "12.345"}}, {{"dj", ""}, {"je", "1"}}, {{"dj", 0.005}, {"je", "0.01"}}, {{"je", "2"}}});
    // The column is asked for as "DJ" while the rows use "dj": the names match regardless of case.
    const auto shown = report::withUnitPrices(rows, {QStringLiteral("DJ")});
    ASSERT_EQ(shown->rowCount(), 4);
    const QStringList expected{"12.345", "", "0.005", ""};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(shown->value(r, QStringLiteral("dj")).toString(), expected[r]) << r;
        // A column not named as a price passes through unchanged.
        EXPECT_EQ(shown->value(r, QStringLiteral("je")), rows->value(r, QStringLiteral("je"))) << r;
    }
    // The price mask prints what shownPrice shows.
    for (const auto &c : cases)
        EXPECT_EQ(report::formatMoney(*Money::parse(QString::fromLatin1(c.exact)), report::PriceMask),
                  QString::fromLatin1(c.shown)) << c.exact;
}

TEST(CapitalWords, SingleCharacterTables)
{
    EXPECT_EQ(CapitalDigitText(u'0'), QStringLiteral("零"));
    EXPECT_EQ(CapitalDigitText(u'9'), QStringLiteral("玖"));
    EXPECT_EQ(CapitalDigitText(u'x'), QString());
    // The position is the power of ten: 0 is 元, 4 is 万, 8 is 亿, and 拾, 佰, 仟 repeat in between.
    const char *units = "元拾佰仟万拾佰仟亿拾";
    const QString u = QString::fromUtf8(units);
    for (int p = 0; p <= 9; ++p) EXPECT_EQ(CapitalUnitText(QChar(u'0' + p)), QString(u.at(p))) << p;
    EXPECT_EQ(CapitalUnitText(u'.'), QString());
    EXPECT_EQ(DecimalUnitText(u'1'), QStringLiteral("角"));
    EXPECT_EQ(DecimalUnitText(u'2'), QStringLiteral("分"));
    EXPECT_EQ(DecimalUnitText(u'3'), QString());
}

TEST(RoundToDecimals, HalfToEvenOnTheDecimalValue)
{
    struct Case { const char *in; int decimals; const char *out; };
    // A tie goes to the even neighbour: 1.005 becomes 1.00 and 1.015 becomes 1.02. Trailing zeros
    // are dropped in the text, hence "1". As a double, 2.675 lies slightly below the tie and would
    // give 2.67 instead of 2.68. A decimals value of -1 rounds 1.5 to 2, just as 0 would.
    const Case cases[] = {
        {"2.5", 0, "2"}, {"3.5", 0, "4"}, {"0.5", 0, "0"}, {"-2.5", 0, "-2"}, {"-3.5", 0, "-4"},
        {"2.51", 0, "3"}, {"2.49", 0, "2"},
        // decided on the decimal value, not on a binary product
        {"1.005", 2, "1"}, {"1.015", 2, "1.02"}, {"1.025", 2, "1.02"}, {"2.675", 2, "2.68"}, {"-1.015", 2, "-1.02"},
        {"16.665", 2, "16.66"}, {"12.345", 2, "12.34"}, {"1.665", 2, "1.66"}, {"0.335", 2, "0.34"}, {"49.995", 2, "50"},
        {"1.2345", 3, "1.234"}, {"1.2355", 3, "1.236"}, {"9.995", 2, "10"}, {"99.5", 0, "100"}, {"12.3", 2, "12.3"},
        {"7", 2, "7"}, {"1.5", -1, "2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundToDecimals(*Money::parse(QString::fromLatin1(c.in)), c.decimals).toPlainString(),
                  QString::fromLatin1(c.out)) << c.in << " to " << c.decimals;
}

TEST(NumericKeys, LetsAmountKeysThrough)
{
    // The check looks at one character without its context, so a second point or a minus in the
    // middle is accepted here.
    for (QChar c : QStringLiteral("0123456789-.")) EXPECT_TRUE(IsNumericKey(c)) << int(c.unicode());
    // Backspace and Escape arrive as control characters and have to pass, while carriage return is
    // refused below.
    EXPECT_TRUE(IsNumericKey(QChar(0x08)));
    EXPECT_TRUE(IsNumericKey(QChar(0x1B)));
    for (QChar c : QStringLiteral("aZ ,+\r")) EXPECT_FALSE(IsNumericKey(c)) << int(c.unicode());
}
