/*
 * Checks how menu rights are granted and revoked, through both OperatorRights and the yhqxb rows
 * behind it. The fixture adds zhang, who starts without rights, and a menu t_menu with two
 * commands. Other menus may already be in fcd and scd, so the size of the full set is counted from
 * those tables and not written as a number.
 */
#include "OperatorFixture.h"
#include "admin/OperatorRights.h"
#include "core/db/Query.h"
#include "support/DbFixture.h"

#include <QSet>

using db::Query;

namespace {

class OperatorRightsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addOperator(server(), QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("002"));
        Query(server(), QStringLiteral("insert into fcd(ownerename, ownercname) values('t_menu', '测试菜单')")).exec();
        // One bound value fills both :e places, so a command's display name equals its internal
        // name.
        for (const char *c : {"t_one", "t_two"})
            Query(server(), QStringLiteral("insert into scd(ownerename, funcename, funccname) values('t_menu', :e, :e)"))
                .bind(QStringLiteral("e"), c)
                .exec();
    }
    // Sorted so that the comparisons do not depend on the order of the rows. Duplicates are kept,
    // so a right stored twice would show up.
    QStringList names(const QString &code)
    {
        QStringList out;
        for (const MenuFunction &f : OperatorRights::granted(server(), code)) out << f.ename;
        out.sort();
        return out;
    }
    int count(const char *sql)
    {
        Query q(server(), QString::fromUtf8(sql));
        q.exec();
        return int(db::scalarInt(q));
    }
    // Has to match the fcd row inserted in SetUp.
    const MenuFunction menu{QStringLiteral("t_menu"), QStringLiteral("测试菜单")};
};

TEST_F(OperatorRightsTest, GrantingTwiceKeepsOneRowPerFunction)
{
    // Granting a menu also grants its commands, hence three names; the second call must add none.
    OperatorRights::grantMenu(server(), QStringLiteral("zhang"), menu);
    OperatorRights::grantMenu(server(), QStringLiteral("zhang"), menu);
    EXPECT_EQ(names(QStringLiteral("zhang")), (QStringList{"t_menu", "t_one", "t_two"}));

    OperatorRights::revokeAll(server(), QStringLiteral("zhang"));
    const MenuFunction two{QStringLiteral("t_two"), QStringLiteral("t_two")};
    // Granting one command brings its menu along, so t_menu appears beside t_two but t_one does
    // not.
    OperatorRights::grantCommand(server(), QStringLiteral("zhang"), menu, two);
    OperatorRights::grantCommand(server(), QStringLiteral("zhang"), menu, two);
    EXPECT_EQ(names(QStringLiteral("zhang")), (QStringList{"t_menu", "t_two"}));
    // Lists what the menu offers, not what zhang holds: two commands, though only one is granted.
    EXPECT_EQ(OperatorRights::commands(server(), QStringLiteral("t_menu")).size(), 2);
    EXPECT_EQ(OperatorRights::operatorName(server(), QStringLiteral("zhang")), QStringLiteral("张三"));
}

TEST_F(OperatorRightsTest, GrantAllLeavesExactlyTheFullSetAndOthersAlone)
{
    const int adminBefore = count("select count(*) from yhqxb where loginuser = 'admin'");
    // A right held beforehand, which grantAll must not leave in twice.
    OperatorRights::grantCommand(server(), QStringLiteral("zhang"), menu,
                                 MenuFunction{QStringLiteral("t_one"), QStringLiteral("t_one")});
    // The code is padded with spaces, yet the rows are counted under plain zhang below.
    OperatorRights::grantAll(server(), QStringLiteral(" zhang "));
    // One row for each menu plus one for each command.
    const int full = count("select count(*) from fcd") + count("select count(*) from scd");
    EXPECT_EQ(count("select count(*) from yhqxb where loginuser = 'zhang'"), full);
    QSet<QString> distinct;
    for (const QString &n : names(QStringLiteral("zhang"))) distinct.insert(n);
    // A matching row count could still hide one name stored twice and another left out; the
    // distinct names rule that out.
    EXPECT_EQ(distinct.size(), full);
    EXPECT_EQ(count("select count(*) from yhqxb where loginuser = 'admin'"), adminBefore);
}

TEST_F(OperatorRightsTest, AdminCannotLoseRightsInAnyCaseButCanReceiveThem)
{
    // Gives admin rows to lose, so the unchanged total after the refused calls means something.
    OperatorRights::grantAll(server(), QStringLiteral("admin"));
    const int before = count("select count(*) from yhqxb");
    for (const char *code : {"admin", "ADMIN", "Admin"}) {
        EXPECT_EQ(OperatorRights::revokeAll(server(), QString::fromUtf8(code)), QStringLiteral("超级用户不能修改"));
        EXPECT_EQ(OperatorRights::revoke(server(), QString::fromUtf8(code), QStringLiteral("t_menu")),
                  QStringLiteral("超级用户不能修改"));
    }
    EXPECT_EQ(count("select count(*) from yhqxb"), before);

    OperatorRights::grantMenu(server(), QStringLiteral("zhang"), menu);
    // A revoke that succeeds returns no message. It takes only the named command and leaves the
    // menu and its other command.
    EXPECT_FALSE(OperatorRights::revoke(server(), QStringLiteral("zhang"), QStringLiteral("t_one")));
    EXPECT_EQ(names(QStringLiteral("zhang")), (QStringList{"t_menu", "t_two"}));
}

} // namespace
