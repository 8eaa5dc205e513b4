/*
 * Checks how packages are stored, without a screen: adding items with their validation, listing,
 * and removal by id, by name or as a whole package. The setup stores two charge items priced 10,
 * and add() hands over plain text as the editor's boxes would hold it. An addition returns an
 * empty optional once the item is stored and the refusal's text otherwise, so ASSERT_FALSE on it
 * means success.
 */
#include "frontdesk/ChargeItems.h"
#include "frontdesk/Packages.h"
#include "support/DbFixture.h"

#include "core/db/Query.h"

namespace {

class PackagesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Two different items are needed because a package refuses the same item twice.
        for (const char *n : {"红茶", "瓜子"}) {
            ChargeItemRow r;
            r.xmmc = QString::fromUtf8(n);
            r.dl = QStringLiteral("吧台");
            r.xl = QStringLiteral("小吃");
            r.dw = QStringLiteral("份");
            r.yhhdj = Money::parse(QStringLiteral("10"));
            ASSERT_FALSE(ChargeItems::save(server(), r));
        }
    }
    // The empty default quantity is stored as 1, which the first test checks through sl.
    std::optional<QString> add(const char *package, const char *item, const char *price, const char *persons = "4",
                               const char *commission = "5", const char *quantity = "")
    {
        return Packages::addItem(server(),
                                 PackageItemEntry{QString::fromUtf8(package), QString::fromUtf8(persons),
                                                  QString::fromUtf8(commission), QString::fromUtf8(item),
                                                  QString::fromUtf8(price), QString::fromUtf8(quantity)},
                                 QStringLiteral("张三"), QDate(2026, 12, 14));
    }
};

TEST_F(PackagesTest, FirstItemCreatesTheHeaderLaterOnesKeepIt)
{
    ASSERT_FALSE(add("情侣套餐", "红茶", "8"));
    // The second addition brings 9 persons and a commission of 9, but the header keeps the 4 and 5
    // of the first.
    ASSERT_FALSE(add("情侣套餐", "瓜子", "6", "9", "9"));
    const auto packages = Packages::list(server());
    ASSERT_EQ(packages.size(), 1);
    EXPECT_EQ(packages[0].zrs, 4);
    EXPECT_EQ(packages[0].tcje, 5.0);
    // The code is derived from the name, one initial for each character's reading: Qing, Lü, Tao,
    // Can.
    EXPECT_EQ(packages[0].pyjsmtc, QStringLiteral("QLTC"));
    const auto items = Packages::items(server(), QStringLiteral("情侣套餐"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].sl, 1.0);
    EXPECT_EQ(items[0].dw, QStringLiteral("份"));
    EXPECT_EQ(items[0].czy, QStringLiteral("张三"));
    EXPECT_EQ(items[0].yfhdj.toPlainString(), QStringLiteral("8"));

    // Removing every item leaves the package listed.
    for (const auto &i : items) Packages::removeItem(server(), i.iid);
    EXPECT_EQ(Packages::list(server()).size(), 1);
}

TEST_F(PackagesTest, RefusalsAndOnePackagesDeletesLeaveTheOther)
{
    // Each case has a single fault. The last one offers a new price, 7 instead of 8, and is still
    // refused, since a duplicate is decided by the item's name alone.
    struct Case { const char *package, *item, *price, *message; };
    ASSERT_FALSE(add("A套餐", "红茶", "8"));
    for (const Case &c : {Case{"", "红茶", "8", "请输入套餐名称！"}, Case{"A套餐", "红茶", "", "请输入套餐单价！"},
                          Case{"A套餐", "", "8", "没有项目要设置！"},
                          Case{"A套餐", "红茶", "7", "同一套餐名称中存在相同的项目名称"}})
        EXPECT_EQ(add(c.package, c.item, c.price), QString::fromUtf8(c.message)) << c.message;
    // What a box's key filter would not let a key type, pasted: refused, naming the box.
    const struct {
        // The limits differ by box: 8.00005 has five decimals where a price takes four, and
        // 100.005 has three where a commission takes two.
        const char *price, *persons, *commission, *quantity, *message;
    } typed[] = {{"8", "x", "5", "", "人数“x”不是有效的数值！"},
                 {"-8", "4", "5", "", "套餐单价不能小于0！"},
                 {"8.00005", "4", "5", "", "套餐单价最多四位小数！"},
                 {"8", "4", "100.005", "", "提成金额最多两位小数！"},
                 {"8", "4", "-5", "", "提成金额不能小于0！"},
                 {"8", "4", "5", "-2", "数量不能小于0！"}};
    // B套餐 does not exist yet, so a header written before the checks had passed would raise the
    // package count to two.
    for (const auto &t : typed)
        EXPECT_EQ(add("B套餐", "红茶", t.price, t.persons, t.commission, t.quantity), QString::fromUtf8(t.message)) << t.message;
    EXPECT_EQ(Packages::list(server()).size(), 1); // no header without its item

    // The comparison is by amount, not by text: 10.00 matches the stored 10.
    EXPECT_EQ(Packages::check(server(), PackageItemEntry{{}, {}, {}, QStringLiteral("红茶"), QStringLiteral("10.00"), {}}),
              Packages::AddCheck::SameAsSalePrice);
    EXPECT_EQ(Packages::check(server(), PackageItemEntry{{}, {}, {}, QStringLiteral("红茶"), QStringLiteral("9"), {}}),
              Packages::AddCheck::Ok);

    // The same item now sits in both packages, so a removal that ignored the package name would
    // empty B套餐 too.
    ASSERT_FALSE(add("B套餐", "红茶", "9"));
    Packages::removeItem(server(), QStringLiteral("A套餐"), QStringLiteral("红茶"));
    EXPECT_TRUE(Packages::items(server(), QStringLiteral("A套餐")).isEmpty());
    EXPECT_EQ(Packages::items(server(), QStringLiteral("B套餐")).size(), 1);
    Packages::removePackage(server(), QStringLiteral("B套餐"));
    // The package left is A套餐, still listed although its only item is gone.
    EXPECT_EQ(Packages::list(server()).size(), 1);
    EXPECT_TRUE(Packages::items(server(), QStringLiteral("B套餐")).isEmpty());
}

} // namespace
