#include "MembersFixture.h"

#include "core/db/Query.h"
#include "members/MemberTypes.h"
#include "members/PickLists.h"
#include "members/TopUp.h"

namespace {

using MemberTypesTest = MembersTest;

TEST_F(MemberTypesTest, NewAndEditedRowsKeepANameOfTheirOwn)
{
    MemberType t;
    t.Klx = QStringLiteral(" 银卡 ");
    t.sfczk = false;
    ASSERT_FALSE(MemberTypes::save(server(), t).has_value());
    const auto stored = MemberTypes::find(server(), QStringLiteral("银卡"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Jfl, 0.0);
    EXPECT_EQ(stored->Zk, 10.0);
    EXPECT_TRUE(stored->sfczk);

    struct Case { QString name; bool isNew; const char *refusal; };
    for (const Case &c : {Case{QString(), true, "会员类型不能为空！"}, Case{QStringLiteral("银卡"), true, "会员类型相同不能保存！"},
                          Case{QStringLiteral("无卡会员"), false, "会员类型相同不能保存！"},
                          Case{QStringLiteral(" "), false, "会员类型不能为空！"}, Case{QStringLiteral("铂金卡"), false, ""}}) {
        MemberType row = c.isNew ? MemberType{} : *stored;
        row.Klx = c.name;
        const auto r = MemberTypes::save(server(), row);
        EXPECT_EQ(r.value_or(QString()), QString::fromUtf8(c.refusal)) << c.name.toStdString();
    }
    EXPECT_TRUE(MemberTypes::find(server(), QStringLiteral("铂金卡")).has_value());
    EXPECT_EQ(MemberTypes::list(server()).size(), 2);
}

TEST_F(MemberTypesTest, DeleteRefusesTheWalkInTypeAndTypesInUse)
{
    addType(QStringLiteral("金卡"), false);
    addType(QStringLiteral("空卡"), false);
    issue(storedValueForm(QStringLiteral("G1")));
    const auto id = [this](const char *k) { return MemberTypes::find(server(), QString::fromUtf8(k))->iid; };
    EXPECT_EQ(MemberTypes::remove(server(), id("无卡会员")).value_or(QString()), QStringLiteral("系统默认固有的数据，不能删除！"));
    EXPECT_EQ(MemberTypes::remove(server(), id("金卡")).value_or(QString()), QStringLiteral("该会员类型已有会员卡在使用，不能删除！"));
    EXPECT_FALSE(MemberTypes::remove(server(), id("空卡")).has_value());
    EXPECT_EQ(MemberTypes::list(server()).size(), 2);
}

TEST_F(MemberTypesTest, DiscountReachesIssuedCardsOnlyWhenPushed)
{
    addType(QStringLiteral("金卡"), false, 9);
    issue(storedValueForm(QStringLiteral("H1")));
    MemberType t = *MemberTypes::find(server(), QStringLiteral("金卡"));
    t.Zk = 7.5;
    ASSERT_FALSE(MemberTypes::save(server(), t).has_value());
    const QString sql = QStringLiteral("select kzk from fkb where khkh = :k");
    EXPECT_EQ(text(sql, QStringLiteral("H1")).toDouble(), 9.0);
    MemberTypes::pushDiscountsToCards(server());
    EXPECT_EQ(text(sql, QStringLiteral("H1")).toDouble(), 7.5);
    EXPECT_EQ(text(sql, QStringLiteral("0000")).toDouble(), 10.0);
}

TEST_F(MemberTypesTest, PickListSearchesTakeTypedTextLiterally)
{
    addType(QStringLiteral("金卡"), false);
    issue(storedValueForm(QStringLiteral("P_1")));
    issue(storedValueForm(QStringLiteral("PX1")));
    EXPECT_EQ(PickLists::membersByNumberOrName(server(), QStringLiteral("P_")).size(), 1);
    EXPECT_EQ(PickLists::membersByNumberOrName(server(), QStringLiteral("p")).size(), 2);
    EXPECT_EQ(PickLists::membersByNumberOrPhone(server(), QStringLiteral("138")).size(), 2);
    EXPECT_EQ(PickLists::membersByNumberOrPhone(server(), QStringLiteral("p_")).size(), 1);
    EXPECT_EQ(TopUp(server()).lookUp(QStringLiteral("px")).size(), 1);
    EXPECT_EQ(TopUp(server()).lookUp(QStringLiteral("P")).size(), 2);
    EXPECT_EQ(TopUp(server()).lookUp(QStringLiteral("%")).size(), 0);
    EXPECT_EQ(PickLists::membersByNumberOrName(server(), QStringLiteral("%")).size(), 0);

    for (const char *nr : {"北京朝阳区", "上海朝阳路", "北京海淀"})
        db::Query(server(), QStringLiteral("insert into y_nrb(bt, nr) values('住址', :nr)")).bind(QStringLiteral("nr"), QString::fromUtf8(nr)).exec();
    EXPECT_EQ(PickLists::phrasesOfCategory(server(), QStringLiteral("朝阳"), QStringLiteral("住址")).size(), 2);
    EXPECT_EQ(PickLists::phrasesOfCategory(server(), QStringLiteral("朝阳"), QStringLiteral("工作单位")).size(), 0);
    EXPECT_EQ(PickLists::phrasesContaining(server(), QString()).size(), 3);

    db::Query(server(), QStringLiteral("insert into y_dzblb(djh, dzblbh, kh, xm, lxdh) values('DZ1', 'B001', 'P_1', '李雷', '139')")).exec();
    EXPECT_EQ(PickLists::recordsByCardPhoneOrNumber(server(), QStringLiteral("B0")).size(), 1);
    EXPECT_EQ(PickLists::recordsByCardPhoneOrNumber(server(), QStringLiteral("139")).size(), 1);
    EXPECT_EQ(PickLists::recordsByNumberOrName(server(), QStringLiteral("李")).size(), 1);
}

}
