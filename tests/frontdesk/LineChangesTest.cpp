/*
 * Checks how returns, gifts, deletions and packages change the lines of an open table's bill. A
 * return is booked as a separate negative line, while a gift keeps its quantity and price but
 * loses its amounts, and both are limited by what the ordered line still holds. The fixture opens
 * table A1 with red tea at 8 and pork at 38 on offer. Tests order through OrderEntry, change lines
 * through LineChanges, and then read back the stored lines and the table's total. A refusal comes
 * back as its message, and a result without a value means the change was stored.
 */
#include "frontdesk/LineChanges.h"
#include "frontdesk/TableBoard.h"
#include "frontdesk/TableMoves.h"
#include "frontdesk/TableBoardFixture.h"

namespace {

using db::Query;

class LineChangesTest : public TableWorkTest {
protected:
    void SetUp() override
    {
        TableWorkTest::SetUp();
        table(QStringLiteral("A1"));
        opened(QStringLiteral("A1"));
        // The stored name is made to differ from the caption that add() passes, so a test can tell
        // which of the two a booked line took.
        Query(server(), QStringLiteral("update ftb set fjmc='A1 大厅东' where fjh='A1'")).exec();
        item(QStringLiteral("红茶"), QStringLiteral("HC"), QStringLiteral("吧台"), QStringLiteral("饮料"), "8");
        item(QStringLiteral("红烧肉"), QStringLiteral("HSR"), QStringLiteral("厨部"), QStringLiteral("热菜"), "38");
    }
    // The returned line is a copy read right after the order. Later gifts and returns change the
    // table but not the copy, so tests read the line again by iid when they need its stored state.
    ConsumptionLine add(const char *name, double quantity)
    {
        qint64 iid = 0;
        EXPECT_FALSE(OrderEntry::addLine(server(), QStringLiteral("A1"), QStringLiteral("A1 大厅"),
                                         choice(QString::fromUtf8(name)), quantity, who(), &iid));
        return *OpenLines::byIid(server(), iid);
    }
    // The quantity is passed as text because parsing and refusing typed input is part of what is
    // tested. No value in the result means the return was stored.
    LineChanges::Refusal giveBack(const ConsumptionLine &l, const char *quantity, const char *reason = "")
    {
        return LineChanges::returnLine(server(), l, QString::fromUtf8(quantity), QString::fromUtf8(reason), who());
    }
    Money total() { return TableBoard::amount(server(), QStringLiteral("A1")); }
    // Writes the package itself to tcmlb and one row per item to tcszb, joined by the package
    // name. Each item is given as its name, then the quantity and unit price for one package; an
    // empty list makes a package without items.
    void package(const char *name, double commission, QList<std::pair<const char *, std::pair<double, const char *>>> items)
    {
        Query(server(), QStringLiteral("insert into tcmlb(pyjsmtc,tcmc,zrs,tcje) values('TC',:t,4,:j)"))
            .bind(QStringLiteral("t"), QString::fromUtf8(name))
            .bind(QStringLiteral("j"), commission)
            .exec();
        for (const auto &i : items)
            Query(server(), QStringLiteral("insert into tcszb(tcmc,xmmc,pyjsm,dw,dl,xl,sl,yfhdj) "
                                           "values(:t,:m,'PY','份','厨部','热菜',:sl,:p)"))
                .bind(QStringLiteral("t"), QString::fromUtf8(name))
                .bind(QStringLiteral("m"), QString::fromUtf8(i.first))
                .bind(QStringLiteral("sl"), i.second.first)
                .bind(QStringLiteral("p"), m(i.second.second))
                .exec();
    }
};

TEST_F(LineChangesTest, AReturnAddsANegativeLineAndLeavesTheReturnedOneAlone)
{
    // Three at 38 make 114. Taking two back books -2 × 38 = -76 on a new line, which brings the
    // total to 38 while the ordered line still says 3.
    const ConsumptionLine pork = add("红烧肉", 3);
    ASSERT_FALSE(giveBack(pork, "2", "太咸"));
    const auto l = lines(QStringLiteral("A1"));
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].Sl, 3);
    const ConsumptionLine &r = l[1];
    EXPECT_EQ(r.xh, 2);
    EXPECT_EQ(r.Sl, -2);
    EXPECT_EQ(r.Xsje.toPlainString(), QStringLiteral("-76"));
    EXPECT_EQ(r.Zkhje, r.Xsje);
    EXPECT_EQ(r.xmmcbz, QStringLiteral("红烧肉(退单)"));
    EXPECT_EQ(r.Xmmc, QStringLiteral("红烧肉"));
    EXPECT_EQ(r.bz, QStringLiteral("太咸"));
    EXPECT_EQ(r.Fjmc, QStringLiteral("A1 大厅东")); // the table's name, not the tile's caption
    EXPECT_EQ(r.reallsh, pork.reallsh);
    EXPECT_EQ(r.dl, QStringLiteral("厨部"));
    EXPECT_EQ(r.Pyjsm, QStringLiteral("HSR"));
    EXPECT_EQ(r.zkdj, pork.Yfhdj);
    EXPECT_EQ(total().toPlainString(), QStringLiteral("38"));
}

TEST_F(LineChangesTest, ReturnsOfReturnsAndHowMuchCanComeBack)
{
    // The cases share one line and run in order, so each total builds on those before it. From 3 ×
    // 8 = 24, returning 1 gives 16 and leaves 2 open, so 4 is refused; returning 2 gives 0, and
    // then even 0.5 is too much.
    const ConsumptionLine tea = add("红茶", 3);
    const struct {
        const char *quantity;
        const char *refusal; // nullptr: stored
        const char *totalAfter;
    } cases[] = {
        {"", "退单数量不能为空！", "24"},
        {"一", "“一”不是有效的数值", "24"},
        {"nan", "“nan”不是有效的数值", "24"}, // NaN passed every comparison
        {"1e0", "“1e0”不是有效的数值", "24"},
        {"0", "退单数量必须大于零！", "24"},
        {"1", nullptr, "16"},
        {"4", "退单数量不能超过未退数量：2", "16"}, // the line itself may come back again, but not more than is left
        {"2", nullptr, "0"},
        {"0.5", "退单数量不能超过未退数量：0", "0"},
    };
    for (const auto &c : cases) {
        // The same copy is passed every time and still says 3, so the limit has to come from the
        // returns already stored and not from the line handed in.
        const auto r = giveBack(tea, c.quantity);
        EXPECT_EQ(r.value_or(QStringLiteral("(stored)")), c.refusal ? QString::fromUtf8(c.refusal) : QStringLiteral("(stored)"))
            << c.quantity;
        EXPECT_EQ(total().toPlainString(), QString::fromLatin1(c.totalAfter)) << c.quantity;
    }
    // A second order of the same item can be returned again, against itself.
    const ConsumptionLine second = add("红茶", 1);
    EXPECT_EQ(giveBack(tea, "1"), QStringLiteral("退单数量不能超过未退数量：0"));
    EXPECT_FALSE(giveBack(second, "1"));
    // A gift is not money to give back.
    const ConsumptionLine pork = add("红烧肉", 1);
    ASSERT_FALSE(LineChanges::giftLine(server(), pork, QStringLiteral("1"), QStringLiteral("老客户")));
    // This copy of the pork was read before the gift and still shows a charge, so the refusal
    // comes from the stored line.
    EXPECT_EQ(giveBack(pork, "1"), QStringLiteral("项目名称为：红烧肉已经赠送了！"));
}

// A line with a return standing against it is not deleted alone, or the
// table would pay the return out at checkout. Deleting the return first lets
// it go; another line of the item does not cover the return for it.
TEST_F(LineChangesTest, ALineTheReturnsCountAgainstIsNotDeletedAlone)
{
    const QString refused = QStringLiteral("项目名称为：红茶已有退单，请先删除其退单记录！");
    auto remove = [&](const ConsumptionLine &l) {
        return OrderEntry::deleteLine(server(), QStringLiteral("A1"), l.iid);
    };
    auto returnOf = [&](const ConsumptionLine &l, const char *quantity) {
        EXPECT_FALSE(giveBack(l, quantity));
        return lines(QStringLiteral("A1")).last();
    };

    const ConsumptionLine all = add("红茶", 2);
    const ConsumptionLine allBack = returnOf(all, "2");
    // Without the ordered line the bill would hold nothing but -2 × 8 = -16.
    EXPECT_EQ(remove(all), refused);
    EXPECT_EQ(lines(QStringLiteral("A1")).size(), 2);
    EXPECT_EQ(total().toPlainString(), QStringLiteral("0"));
    EXPECT_FALSE(remove(allBack));
    EXPECT_FALSE(remove(all));
    EXPECT_TRUE(lines(QStringLiteral("A1")).isEmpty());

    const ConsumptionLine first = add("红茶", 3);
    returnOf(first, "1");
    EXPECT_EQ(remove(first), refused); // a part returned is still a return of it
    const ConsumptionLine second = add("红茶", 2);
    EXPECT_EQ(remove(first), refused); // the return is the first line's
    EXPECT_FALSE(remove(second));
    const ConsumptionLine pork = add("红烧肉", 1); // another item goes as it came
    EXPECT_FALSE(remove(pork));
    EXPECT_EQ(total().toPlainString(), QStringLiteral("16"));
}

// A return belongs to the line it was booked against, through a merge of
// tables too; a return stored before returns kept their line's key stands
// against every line of its item at its price on the table.
TEST_F(LineChangesTest, AReturnStandsAgainstItsOwnLine)
{
    const QString refused = QStringLiteral("项目名称为：红茶已有退单，请先删除其退单记录！");
    auto remove = [&](const ConsumptionLine &l) { return OrderEntry::deleteLine(server(), QStringLiteral("A1"), l.iid); };
    table(QStringLiteral("B1"));
    opened(QStringLiteral("B1"), QStringLiteral("XH25120100002"));
    qint64 iid = 0;
    ASSERT_FALSE(OrderEntry::addLine(server(), QStringLiteral("B1"), QStringLiteral("B1 大厅"), choice(QStringLiteral("红茶")),
                                     2, who(), &iid));
    const ConsumptionLine theirs = *OpenLines::byIid(server(), iid);
    ASSERT_FALSE(giveBack(theirs, "1"));
    const ConsumptionLine ours = add("红茶", 1);
    // B1 brings 2 - 1 teas worth 8, and A1 has one tea of its own at 8, so the merged table comes
    // to 16.
    ASSERT_FALSE(TableMoves::merge(server(), QStringLiteral("B1"), QStringLiteral("A1")));
    EXPECT_EQ(total().toPlainString(), QStringLiteral("16"));
    // The ordered line keeps its iid through the merge and the return still points at it, so the
    // line can be found by the key read at B1 and is protected at A1 as well.
    EXPECT_EQ(remove(*OpenLines::byIid(server(), theirs.iid)), refused);
    EXPECT_EQ(total().toPlainString(), QStringLiteral("16"));
    EXPECT_FALSE(remove(ours));
    EXPECT_EQ(total().toPlainString(), QStringLiteral("8"));

    // Stored without the key: every red tea at 8 on the table stands, not the
    // tea at another price nor another item.
    const ConsumptionLine again = add("红茶", 1);
    // Clears the link on all lines, which turns the merged return into one that can be matched
    // only by item and price.
    Query(server(), QStringLiteral("update ftxhmxlsb set tdiid=null")).exec();
    // Only orders from here on cost 9; lines already on the table keep the 8 they were booked at.
    Query(server(), QStringLiteral("update sfxmb set yhhdj=9 where xmmc='红茶'")).exec();
    const ConsumptionLine dearer = add("红茶", 1);
    const ConsumptionLine pork = add("红烧肉", 1);
    EXPECT_EQ(remove(again), refused);
    EXPECT_EQ(remove(*OpenLines::byIid(server(), theirs.iid)), refused);
    EXPECT_FALSE(remove(dearer));
    EXPECT_FALSE(remove(pork));
    const ConsumptionLine back = lines(QStringLiteral("A1")).at(1);
    ASSERT_EQ(back.xmmcbz, QStringLiteral("红茶(退单)"));
    EXPECT_FALSE(remove(back));
    // With the unkeyed return gone nothing stands against this tea any more, and after it only the
    // merged 2 × 8 = 16 remains.
    EXPECT_FALSE(remove(again));
    EXPECT_EQ(total().toPlainString(), QStringLiteral("16"));
}

// A return larger than its line, with another line of the item beside it,
// let that other line be deleted and the bill paid the excess out.
TEST_F(LineChangesTest, AReturnIsBoundedByItsOwnLine)
{
    auto remove = [&](const ConsumptionLine &l) { return OrderEntry::deleteLine(server(), QStringLiteral("A1"), l.iid); };
    const ConsumptionLine a = add("红茶", 2);
    const ConsumptionLine b = add("红茶", 1);
    const struct {
        const ConsumptionLine &line;
        const char *quantity;
        const char *refusal; // nullptr: stored
        const char *totalAfter;
    } cases[] = {
        {a, "3", "退单数量不能超过未退数量：2", "24"},
        {a, "2", nullptr, "8"},
        {a, "0.5", "退单数量不能超过未退数量：0", "8"},
        {b, "1.5", "退单数量不能超过未退数量：1", "8"},
    };
    // The table holds 3 teas, yet returning 3 against the first line is refused because that line
    // has only 2. Once it is used up, the other line still offers its own 1 and no more.
    for (const auto &c : cases) {
        const auto r = giveBack(c.line, c.quantity);
        EXPECT_EQ(r.value_or(QStringLiteral("(stored)")), c.refusal ? QString::fromUtf8(c.refusal) : QStringLiteral("(stored)"))
            << c.quantity;
        EXPECT_EQ(total().toPlainString(), QString::fromLatin1(c.totalAfter)) << c.quantity;
    }
    // This line has no return of its own, and the other line's 2 are matched by its return, so
    // removing this one leaves 0 and not a negative bill.
    EXPECT_FALSE(remove(b));
    EXPECT_EQ(total().toPlainString(), QStringLiteral("0"));

    // A return stored without its line's key still counts against every line
    // of its item at its price: the table holds no more than that.
    Query(server(), QStringLiteral("delete from ftxhmxlsb")).exec();
    const ConsumptionLine c = add("红茶", 2);
    const ConsumptionLine d = add("红茶", 1);
    ASSERT_FALSE(giveBack(d, "1"));
    Query(server(), QStringLiteral("update ftxhmxlsb set tdiid=null")).exec();
    // The unkeyed return of 1 lowers what is left of all the teas at 8 from 3 to 2, which is still
    // enough for this line's own 2.
    EXPECT_EQ(LineChanges::returnable(server(), c), 2);
    EXPECT_FALSE(giveBack(c, "2"));
    // 3 ordered, less 1 returned without a key and 2 against the other line, leave nothing, so
    // this line gets 0 although its own quantity is 1.
    EXPECT_EQ(LineChanges::returnable(server(), d), 0);
    EXPECT_EQ(giveBack(d, "1"), QStringLiteral("退单数量不能超过未退数量：0"));
    EXPECT_EQ(total().toPlainString(), QStringLiteral("0"));
}

TEST_F(LineChangesTest, AGiftKeepsQuantityAndPriceAndZeroesTheAmounts)
{
    // Giving the full quantity turns the ordered line itself into the gift instead of adding a
    // line, so it is found again under the same iid. The price stays at 8 and only the amounts
    // drop to zero, so the line still tells what was given away.
    const ConsumptionLine tea = add("红茶", 2);
    ASSERT_FALSE(LineChanges::giftLine(server(), tea, QStringLiteral("2"), QStringLiteral("生日")));
    const ConsumptionLine g = *OpenLines::byIid(server(), tea.iid);
    EXPECT_EQ(g.Sl, 2);
    EXPECT_EQ(g.Yfhdj.toPlainString(), QStringLiteral("8"));
    EXPECT_EQ(g.zkdj, g.Yfhdj);
    EXPECT_TRUE(g.Xsje.isZero());
    EXPECT_TRUE(g.Zkhje.isZero());
    EXPECT_EQ(g.xmmcbz, QStringLiteral("红茶(赠送)"));
    EXPECT_EQ(g.tdyy, QStringLiteral("生日"));
    EXPECT_EQ(g.bz, QStringLiteral("生日"));
    EXPECT_FALSE(g.stands());
}

// Giving a return away cancelled it and the bill went up again; returning a
// gift paid money back for something free.
TEST_F(LineChangesTest, AReturnOrAGiftIsNeitherGivenNorReturned)
{
    const ConsumptionLine tea = add("红茶", 2);
    ASSERT_FALSE(giveBack(tea, "1"));
    const ConsumptionLine returned = lines(QStringLiteral("A1")).last();
    const ConsumptionLine pork = add("红烧肉", 1);
    // An empty quantity counts as 1, which is the whole line here.
    ASSERT_FALSE(LineChanges::giftLine(server(), pork, {}, {}));
    const ConsumptionLine gift = *OpenLines::byIid(server(), pork.iid);
    ASSERT_EQ(total().toPlainString(), QStringLiteral("8"));
    const QString wasReturned = QStringLiteral("项目名称为：红茶已经退单了！");
    const QString wasGiven = QStringLiteral("项目名称为：红烧肉已经赠送了！");
    // The calls are all made while this array is filled, before the first comparison. Each must be
    // refused without storing anything, which the line count and the total at the end confirm.
    const struct {
        const char *what;
        LineChanges::Refusal refusal;
        QString expected;
    } cases[] = {
        {"give the return", LineChanges::giftLine(server(), returned, QStringLiteral("1"), {}), wasReturned},
        {"return the return", giveBack(returned, "1"), wasReturned},
        {"give the gift", LineChanges::giftLine(server(), gift, QStringLiteral("1"), {}), wasGiven},
        {"return the gift", giveBack(gift, "1"), wasGiven},
        // The screen showed the line before it was given elsewhere.
        {"give a stale copy", LineChanges::giftLine(server(), pork, QStringLiteral("1"), {}), wasGiven},
    };
    for (const auto &c : cases) EXPECT_EQ(c.refusal, c.expected) << c.what;
    EXPECT_EQ(LineChanges::refuseReturnOrGift(returned), wasReturned);
    EXPECT_EQ(LineChanges::refuseReturnOrGift(gift), wasGiven);
    EXPECT_FALSE(LineChanges::refuseReturnOrGift(tea));
    // A return holds a negative quantity; what can be given from it is 0 and not a number below
    // zero.
    EXPECT_EQ(LineChanges::giftable(server(), returned), 0);
    EXPECT_EQ(lines(QStringLiteral("A1")).size(), 3);
    EXPECT_EQ(total().toPlainString(), QStringLiteral("8"));
}

// The typed quantity is given, no more than the line holds less what the
// table returned; a part splits off as a gift line of its own.
TEST_F(LineChangesTest, APartOfALineIsGivenAndTheRestStaysCharged)
{
    const ConsumptionLine tea = add("红茶", 3);
    const struct {
        const char *quantity;
        const char *refusal; // nullptr: given
        const char *totalAfter;
        QStringList after; // xmmcbz:sl:xsje of the table's lines
    } cases[] = {
        {"nan", "“nan”不是有效的数值", "24", {"红茶:3:24"}},
        {"1o", "“1o”不是有效的数值", "24", {"红茶:3:24"}},
        {"0", "赠送数量必须大于零！", "24", {"红茶:3:24"}},
        {"-1", "赠送数量必须大于零！", "24", {"红茶:3:24"}},
        {"4", "赠送数量不能超过可赠送数量：3", "24", {"红茶:3:24"}},
        {"1", nullptr, "16", {"红茶:2:16", "红茶(赠送):1:0"}},
        {"", nullptr, "8", {"红茶:1:8", "红茶(赠送):1:0", "红茶(赠送):1:0"}},
    };
    // The copy says 3 throughout while the stored line shrinks. Giving 1 leaves 2 × 8 = 16 on the
    // line and appends a gift line with amount 0; the empty quantity then gives 1 more and leaves
    // 8. Refused input must leave both the lines and the total as they were.
    for (const auto &c : cases) {
        const auto r = LineChanges::giftLine(server(), tea, QString::fromUtf8(c.quantity), QStringLiteral("老客户"));
        EXPECT_EQ(r.value_or(QStringLiteral("(given)")), c.refusal ? QString::fromUtf8(c.refusal) : QStringLiteral("(given)"))
            << c.quantity;
        EXPECT_EQ(total().toPlainString(), QString::fromLatin1(c.totalAfter)) << c.quantity;
        QStringList after;
        for (const ConsumptionLine &l : lines(QStringLiteral("A1")))
            after << l.xmmcbz + u':' + QString::number(l.Sl) + u':' + l.Xsje.toPlainString();
        EXPECT_EQ(after, c.after) << c.quantity;
    }
    const ConsumptionLine split = lines(QStringLiteral("A1"))[1];
    EXPECT_EQ(split.xh, 2);
    EXPECT_EQ(split.tdyy, QStringLiteral("老客户"));
    EXPECT_EQ(split.bz, QStringLiteral("老客户"));
    EXPECT_EQ(split.Yfhdj, tea.Yfhdj);
    EXPECT_EQ(split.reallsh, tea.reallsh);
    EXPECT_TRUE(split.Zkhje.isZero());

    // What came back cannot be given as well: 3 ordered, 2 returned, 1 left.
    const ConsumptionLine pork = add("红烧肉", 3);
    ASSERT_FALSE(giveBack(pork, "2"));
    EXPECT_EQ(LineChanges::giftable(server(), pork), 1);
    EXPECT_EQ(LineChanges::giftLine(server(), pork, QStringLiteral("3"), {}),
              QStringLiteral("赠送数量不能超过可赠送数量：1"));
    // Splitting 1 off leaves 2 charged, and 2 were returned, so the pork nets to nothing and has
    // nothing left to return.
    ASSERT_FALSE(LineChanges::giftLine(server(), pork, QStringLiteral("1"), {}));
    EXPECT_EQ(total().toPlainString(), QStringLiteral("8")); // the tea's 8: two pork charged, two returned
    EXPECT_EQ(giveBack(pork, "1"), QStringLiteral("退单数量不能超过未退数量：0"));

    // A decimal part leaves a decimal rest, not a binary one.
    Query(server(), QStringLiteral("delete from ftxhmxlsb")).exec();
    // In doubles 0.3 - 0.1 is 0.19999999999999998, which would fail the exact comparison with 0.2
    // below. The rest must also be charged as 0.2 × 38 = 7.6.
    const ConsumptionLine some = add("红烧肉", 0.3);
    ASSERT_FALSE(LineChanges::giftLine(server(), some, QStringLiteral("0.1"), {}));
    const ConsumptionLine rest = *OpenLines::byIid(server(), some.iid);
    EXPECT_EQ(rest.Sl, 0.2);
    EXPECT_EQ(rest.Xsje.toPlainString(), QStringLiteral("7.6"));
    EXPECT_EQ(rest.Zkhje, rest.Xsje);
}

TEST_F(LineChangesTest, ReasonsAreKeptOncePerKind)
{
    // Five teas leave room for three returns of one. The reason used twice is listed once, and the
    // same wording given for a gift goes to the gift list as well, since each kind keeps its own.
    const ConsumptionLine tea = add("红茶", 5);
    ASSERT_FALSE(giveBack(tea, "1", "太凉"));
    ASSERT_FALSE(giveBack(tea, "1", "太凉"));
    ASSERT_FALSE(giveBack(tea, "1", "点错"));
    ASSERT_FALSE(LineChanges::giftLine(server(), add("红烧肉", 1), {}, QStringLiteral("太凉")));
    EXPECT_EQ(LineChanges::reasons(server(), LineChanges::ReasonKind::Return), (QStringList{"太凉", "点错"}));
    EXPECT_EQ(LineChanges::reasons(server(), LineChanges::ReasonKind::Gift), QStringList{"太凉"});
}

TEST_F(LineChangesTest, PackagesCoverOrAddToTheTablesLines)
{
    package("双人餐", 12.5, {{"红烧肉", {1, "30"}}, {"米饭", {2, "1.5"}}});
    package("空套餐", 3, {});
    const struct {
        const char *name, *count;
        bool cover;
        QStringList after; // xmmcbz:sl of the table's lines
        const char *total;
    } cases[] = {
        {"双人餐", "3", true, {"红烧肉:3", "米饭:6"}, "99"},
        {"双人餐", "", false, {"红茶:1", "红茶(赠送):1", "红烧肉:1", "红烧肉(退单):-1", "红烧肉:1", "米饭:2"}, "41"},
        {"空套餐", "1", true, {}, "0"},
    };
    // Covering with 3 packages drops the earlier lines: 3 × 30 + 6 × 1.5 = 99. Adding keeps them,
    // and an empty count means one package: 8 + 0 + 38 - 38 + 30 + 3 = 41. Covering with a package
    // that has no items just empties the table.
    for (const auto &c : cases) {
        Query(server(), QStringLiteral("delete from ftxhmxlsb")).exec();
        add("红茶", 1);
        const ConsumptionLine gifted = add("红茶", 1);
        ASSERT_FALSE(LineChanges::giftLine(server(), gifted, {}, {}));
        ASSERT_FALSE(giveBack(add("红烧肉", 1), "1"));
        PackageHandOver applied;
        ASSERT_FALSE(LineChanges::applyPackage(server(), QStringLiteral("A1"), QString::fromUtf8(c.name),
                                               QString::fromLatin1(c.count), c.cover, who(), &applied));
        QStringList after;
        for (const ConsumptionLine &l : lines(QStringLiteral("A1")))
            after << l.xmmcbz + u':' + QString::number(l.Sl);
        EXPECT_EQ(after, c.after) << c.name << c.count;
        EXPECT_EQ(total().toPlainString(), QString::fromLatin1(c.total)) << c.name << c.count;
        EXPECT_TRUE(applied.applied);
        EXPECT_EQ(applied.name, QString::fromUtf8(c.name));
        EXPECT_EQ(applied.fjh, QStringLiteral("A1"));
        EXPECT_EQ(applied.zdlsh, QStringLiteral("XH25120100100001"));
    }
    PackageHandOver p;
    ASSERT_FALSE(LineChanges::applyPackage(server(), QStringLiteral("A1"), QStringLiteral("双人餐"), QStringLiteral("2"),
                                           true, who(), &p));
    EXPECT_EQ(p.count, 2);
    // The commission is handed over as set up for the package; the count of 2 is not multiplied
    // in.
    EXPECT_EQ(p.commission.toPlainString(), QStringLiteral("12.5"));
    EXPECT_EQ(p.listValue.toPlainString(), QStringLiteral("33")); // one package: 30 + 2 × 1.5
    const auto l = lines(QStringLiteral("A1"));
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1].xh, 2);
    EXPECT_EQ(l[1].Fjmc, QStringLiteral("A1 大厅东"));
    EXPECT_EQ(l[1].reallsh, QStringLiteral("XH25120100100001"));
    // Package lines leave zkdj unset, unlike a return or a gift, where it holds the price.
    EXPECT_FALSE(l[1].zkdj.has_value());
    EXPECT_EQ(LineChanges::applyPackage(server(), QStringLiteral("A1"), QString(), QStringLiteral("1"), true, who()),
              LineChanges::NoPackageChosen);
}

} // namespace
