/*
 * Pins down which typed texts count as numbers and the exact wording of each refusal.
 * TypedNumber::read answers with an optional, the ReadTyped functions throw a TypedNumberError
 * naming the box, and TypedNumber::refusal returns the message as text, empty when the input is
 * acceptable. The cases are tables, so a new rule usually needs just another row.
 */
#include "core/TypedNumber.h"

#include <gtest/gtest.h>

#include <functional>

TEST(TypedNumber, ReadsOnlyFinitePlainDecimals)
{
    struct Case { const char *in; double v; };
    // Exact comparison works because all these values, such as 8.5 and 0.25, have an exact binary
    // form.
    const Case good[] = {{"0", 0}, {"8.5", 8.5}, {" -2 ", -2}, {"+3", 3}, {".25", 0.25}, {"7.", 7}, {"10", 10}};
    for (const Case &c : good) {
        const auto v = TypedNumber::read(QString::fromUtf8(c.in));
        ASSERT_TRUE(v.has_value()) << c.in;
        EXPECT_EQ(*v, c.v) << c.in;
    }
    // QString::toDouble takes most of these, NaN and infinity included.
    for (const char *bad : {"", " ", "nan", "NaN", "inf", "-inf", "infinity", "1e5", "1E-3", "1,000", "1 000", "1o",
                            "5元", "0x10", "-", ".", "1.2.3", "１２", "8,5"})
        EXPECT_FALSE(TypedNumber::read(QString::fromUtf8(bad)).has_value()) << bad;
    // The form is a plain decimal, but 400 nines exceed the largest double, about 1.8e308.
    EXPECT_FALSE(TypedNumber::read(QString(400, u'9')).has_value()); // infinity as a double
}

TEST(TypedNumber, RefusalsNameTheBoxOrColumn)
{
    struct Case { std::function<void()> read; const char *message; };
    // The message quotes the text without its outer spaces, so " 1o " shows as “1o”. An empty name
    // falls back to 折扣 for a rate.
    const Case cases[] = {
        {[] { ReadTypedNumber(QStringLiteral("nan"), QStringLiteral("数量")); }, "数量“nan”不是有效的数值！"},
        {[] { ReadTypedMoney(QStringLiteral(" 1o "), QStringLiteral("每小时包厢费")); }, "每小时包厢费“1o”不是有效的金额！"},
        {[] { ReadTypedMoney(QStringLiteral("1e3"), QStringLiteral("销售单价")); }, "销售单价“1e3”不是有效的金额！"},
        {[] { ReadTypedRate(QStringLiteral("inf"), QStringLiteral("打几折")); }, "打几折“inf”不是有效的数值！"},
        {[] { ReadTypedRate(QStringLiteral("75"), QStringLiteral("打几折")); }, "打几折必须是0到10之间的数值！"},
        {[] { ReadTypedRate(QStringLiteral("-0.5"), QString()); }, "折扣必须是0到10之间的数值！"},
    };
    for (const Case &c : cases) {
        try {
            c.read();
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.message;
        } catch (const TypedNumberError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // Both ends of the range are allowed.
    EXPECT_EQ(ReadTypedRate(QStringLiteral("0"), QString()), 0);
    EXPECT_EQ(ReadTypedRate(QStringLiteral("10"), QString()), 10);
    // Money is counted in ten-thousandths, so 12.345 becomes 123450 units.
    EXPECT_EQ(ReadTypedMoney(QStringLiteral("12.345"), QString()).units(), 123450);
}

// Each kind of box refuses what its key filter only hints at: whatever was
// pasted or dropped into it, named by the box.
TEST(TypedNumber, EachKindRefusesWhatItsBoxCannotHold)
{
    using K = TypedNumber::Kind;
    // Trailing zeros do not count as decimals: 10.500 passes as an amount while 10.005 does not.
    // Unit prices may have four, so 30.0051 passes and 30.00051 fails. "-0" is not below zero and
    // passes.
    const struct {
        K kind;
        const char *text, *refusal; // "" reads
    } cases[] = {
        {K::Amount, "10.50", ""},          {K::Amount, "10.500", ""},
        {K::Amount, "-0", ""},             {K::Amount, "-50", "框不能小于0！"},
        {K::Amount, "10.005", "框最多两位小数！"}, {K::Amount, "0.00005", "框最多两位小数！"},
        {K::Amount, "1e2", "框“1e2”不是有效的金额！"}, {K::Amount, "", "框“”不是有效的金额！"},
        {K::UnitPrice, "30.005", ""},      {K::UnitPrice, "30.0051", ""},
        {K::UnitPrice, "30.00051", "框最多四位小数！"}, {K::UnitPrice, "-1", "框不能小于0！"},
        {K::Quantity, "2.5", ""},          {K::Quantity, "-2", "框不能小于0！"},
        {K::Quantity, "１", "框“１”不是有效的数值！"},
        {K::Rate, "8.5", ""},              {K::Rate, "11", "框必须是0到10之间的数值！"},
        {K::Points, "100.5", ""},          {K::Points, "100.005", "框最多两位小数！"},
        {K::Points, "-1", "框不能小于0！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TypedNumber::refusal(c.kind, QString::fromUtf8(c.text), QStringLiteral("框")), QString::fromUtf8(c.refusal))
            << int(c.kind) << " " << c.text;
    // The third decimal must survive: 30.005 * 10000 is 300050, where rounding to two places would
    // lose the 50.
    EXPECT_EQ(ReadTypedUnitPrice(QStringLiteral("30.005"), QString()).units(), 300050);
    EXPECT_THROW(ReadTypedAmount(QStringLiteral("-1"), QString()), TypedNumberError);
}
