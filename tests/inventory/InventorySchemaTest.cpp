/*
 * Checks what the server's tables enforce by themselves, column defaults and unique keys, with
 * plain inserts that do not pass through the program's saving code.
 */
#include "support/DbFixture.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"

namespace {

using InventorySchemaTest = DbTest;

TEST_F(InventorySchemaTest, NewStockRowsStartEmptyAndNormal)
{
    // Only the code and the branch are given, so the values read below are the table's defaults.
    db::Query(server(), "insert into dd_kcb(spbh, fdmc) values('A1', '总店')").exec();
    db::Query q(server(), "select kcsl, dj, kcje, kczt, sx, xx, sfxz from dd_kcb where spbh = 'A1'");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.real("kcsl"), 0.0);
    EXPECT_TRUE(q.money("dj").isZero());
    EXPECT_TRUE(q.money("kcje").isZero());
    EXPECT_EQ(q.text("kczt"), QStringLiteral("正常"));
    EXPECT_EQ(q.real("sx"), 50.0);
    EXPECT_EQ(q.real("xx"), 10.0);
    EXPECT_FALSE(q.boolean("sfxz"));
}

TEST_F(InventorySchemaTest, ACodeHasOneGoodsRecordAndOneStockRowPerBranch)
{
    for (const char *table : {"dd_spmcb", "dd_kcb"}) {
        const QString insert = QStringLiteral("insert into %1(spbh, fdmc) values(:b, :f)").arg(table);
        db::Query(server(), insert).bind("b", "A1").bind("f", "总店").exec();
        db::Query(server(), insert).bind("b", "A1").bind("f", "分店").exec();
        // Differs from the first insert only in the case of its code, so a1 and A1 must count as
        // one code; the second insert passes because its branch differs.
        EXPECT_THROW(db::Query(server(), insert).bind("b", "a1").bind("f", "总店").exec(), db::DbError) << table;
    }
    db::Query(server(), "insert into jf_qybsp(ID, PID, Caption2) values(1, 0, '药品')").exec();
    EXPECT_THROW(db::Query(server(), "insert into jf_qybsp(ID, PID, Caption2) values(1, 0, '器械')").exec(), db::DbError);
}

}
