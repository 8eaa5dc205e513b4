/*
 * Saves, replaces and deletes stock-in and stock-out documents and checks the stored rows and the
 * stock of the goods afterwards. A test puts lines into the local work table, passes a header and
 * the id of the opened document to the save, then reads the server back through SQL and stockOf.
 * The rule behind the numbers is that stock equals what the stored documents moved, so replacing a
 * document first undoes its old lines and then applies the new ones. The id must come from the
 * latest load or save, because a save replaces the document and makes older ids stale. Further
 * tests hold a transaction open while a second workstation saves, migrate an older server, guard
 * the deletion of goods, and check header fields without a database.
 */
#include "StockFixture.h"

#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "inventory/Goods.h"
#include "inventory/StockDocSave.h"
#include "support/OtherWorkstation.h"


using db::Query;
using K = StockDocKind;

namespace {
const QString In1 = QStringLiteral("RK2612140010001");
const QString Out1 = QStringLiteral("CK2612140010001");
const QString B1 = QStringLiteral("分店1");
const QString B2 = QStringLiteral("分店2");

// `opened`: what loadStored returned for the document being edited; 0 for a new one.
StockDocSave::Result save(db::Database &server, db::Database &local, const StockDocHeader &h, qint64 opened)
{
    // The operator name passed here ends up in czy of the stored header. Tests that save as the
    // second workstation call StockDocSave::save directly, with another name and that
    // workstation's own databases.
    return StockDocSave::save(server, local, h, opened, QStringLiteral("张三"), QStringLiteral("001"));
}

// Opens the stored document in the work table of `local` and sets its first line's quantity.
qint64 openAndSetQuantity(db::Database &server, db::Database &local, K kind, const QString &number, double sl)
{
    StockWorkTable work(local, kind);
    const qint64 opened = work.loadStored(server, number);
    // value(0) gives a default line when the document has none, where first() would need a
    // non-empty list.
    const StockDocLine first = work.lines().value(0);
    // The amount is recomputed along with the quantity, because a save refuses a line whose amount
    // differs from quantity × price. The change stays in the work table of `local` until a save is
    // made.
    work.updateLine(first.iid, sl, first.dj, first.dj.times(sl), first.bzsm);
    return opened;
}
}

class StockDocSaveTest : public StockTest {
protected:
    // Reads the stock-in lines only, in the order they were stored. The list is empty when the
    // document has no lines on the server, which is how a deleted document shows.
    QList<double> storedQuantities(const QString &number)
    {
        Query q(server(), QStringLiteral("select sl from dd_rkmxb where ddbh = :n order by iid"));
        q.bind("n", number).exec();
        QList<double> out;
        while (q.next()) out << q.real("sl");
        return out;
    }
};

TEST_F(StockDocSaveTest, StockInStoresDocumentAndRaisesItsBranch)
{
    addGoods("A", B1, "2.5");
    addGoods("A", B2, "2.5");
    // B is flagged 否 and starts at 5, so an unchanged 5 shows that its line of 3 was stored
    // without moving stock; a start of 0 could not be told from a missing effect on a fresh row.
    addGoods("B", B1, "4", "否", 5.0);
    StockDocHeader h = header(K::In, In1);
    line(K::In, h, "A", 10, "2.5");
    line(K::In, h, "B", 3, "4");
    line(K::In, h, "X", 1, "1.2"); // no goods row

    const auto r = save(server(), local(), h, 0);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.number, In1);
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 10);
    // A stock-in raises the header's branch alone, so the other branch's row of the same goods
    // stays at 0.
    EXPECT_DOUBLE_EQ(stockOf("A", B2), 0);
    EXPECT_DOUBLE_EQ(stockOf("B", B1), 5); // not stock-tracked

    // Sorting by iid returns the lines as they were added: A, B, X. The checks below step through
    // them by position.
    Query lines(server(), QStringLiteral("select spbh, je, jhdj, fdmc, khmc, khpyzjh, czy from dd_rkmxb order by iid"));
    lines.exec();
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.money("je"), cash("25"));
    EXPECT_EQ(lines.text("fdmc"), B1);
    EXPECT_EQ(lines.text("khmc"), QStringLiteral("同仁药业"));
    EXPECT_EQ(lines.text("khpyzjh"), QStringLiteral("tryy"));
    // The operator is kept on the header and left empty on the lines of a stock-in.
    EXPECT_EQ(lines.text("czy"), QString());
    ASSERT_TRUE(lines.next());
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.text("spbh"), QStringLiteral("X"));
    // X has no goods row, so jhdj is stored as zero while the line itself is kept.
    EXPECT_EQ(lines.money("jhdj"), Money());

    Query head(server(), QStringLiteral("select sl, je, czy, drq, fdmc from dd_rkhzb where ddbh = :n"));
    head.bind("n", In1).exec();
    ASSERT_TRUE(head.next());
    // The header carries the totals of its lines: 10 + 3 + 1 = 14 pieces, and 25 + 12 + 1.2 = 38.2
    // for the amount, with the line for X counted in both.
    EXPECT_DOUBLE_EQ(head.real("sl"), 14);
    EXPECT_EQ(head.money("je"), cash("38.2"));
    EXPECT_EQ(head.text("czy"), QStringLiteral("张三"));
    EXPECT_EQ(head.date("drq"), QDate(2026, 12, 14));
}

// A line is stored as the editor showed it, or the save is refused naming the
// box: an amount typed apart from quantity × price, a negative unit price. A
// negative quantity (a red-ink correction) is stored.
TEST_F(StockDocSaveTest, ALineIsStoredAsShownOrRefusedNamingTheBox)
{
    addGoods("A", B1, "2.5");
    const struct {
        // In the first case 4 × 2.5 is 10, not 1000. In the second the amount agrees with 1 ×
        // -2.5, so the price alone is at fault. An empty je leaves the amount to the fixture, and
        // such a line is expected to be saved.
        double sl;
        const char *dj, *je, *names; // `names`: the box the refusal names, empty when saved
    } cases[] = {{4, "2.5", "1000", "金额"}, {1, "-2.5", "-2.5", "单价"}, {-5, "2.5", "", ""}, {4, "2.5", "", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.dj) + " x " + std::to_string(c.sl));
        // A refused save leaves its line in the work table, so each case starts by clearing it.
        StockWorkTable(local(), K::In).clear();
        StockDocHeader h = header(K::In, In1);
        line(K::In, h, "A", c.sl, QString::fromLatin1(c.dj), QString::fromLatin1(c.je));
        // Stock is carried from case to case, since the clean-up at the end of the loop deletes
        // documents and not their effect. The saved case of -5 takes A from 0 to -5, and the next
        // one, of 4, brings it to -1.
        const double before = stockOf("A", B1);
        const auto r = save(server(), local(), h, 0);
        if (*c.names) {
            EXPECT_FALSE(r.saved);
            EXPECT_TRUE(r.refusal.contains(QString::fromUtf8(c.names))) << r.refusal.toStdString();
            EXPECT_DOUBLE_EQ(stockOf("A", B1), before);
            continue;
        }
        ASSERT_TRUE(r.saved) << r.refusal.toStdString();
        Query q(server(), QStringLiteral("select je from dd_rkmxb where ddbh = :n"));
        q.bind("n", r.number).exec();
        ASSERT_TRUE(q.next());
        // The stored amount must follow the sign of the quantity: -5 × 2.5 gives -12.5, and 4 ×
        // 2.5 gives 10.
        EXPECT_EQ(q.money("je"), Money::parse(QString::fromLatin1(c.dj))->times(c.sl));
        EXPECT_DOUBLE_EQ(stockOf("A", B1), before + c.sl);
        // Plain SQL removes the rows without taking stock back, so the next case finds the number
        // free again.
        Query(server(), QStringLiteral("delete from dd_rkhzb")).exec();
        Query(server(), QStringLiteral("delete from dd_rkmxb")).exec();
    }
}

TEST_F(StockDocSaveTest, ReplacingAStoredStockInMovesOnlyTheDifference)
{
    addGoods("A", B1, "2");
    addGoods("A", B2, "2");
    // Two lines of the same goods in one document both count, so the branch holds 10 + 4 = 14.
    StockDocHeader h = header(K::In, In1);
    line(K::In, h, "A", 10, "2");
    line(K::In, h, "A", 4, "2");
    save(server(), local(), h, 0);
    ASSERT_DOUBLE_EQ(stockOf("A", B1), 14);

    StockWorkTable work(local(), K::In);
    // Saved again unchanged: taken back, then added again.
    qint64 opened = work.loadStored(server(), In1);
    // Adding without taking back would leave 28 here, and taking back without adding would leave
    // 0.
    save(server(), local(), h, opened);
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 14);

    // 10 becomes 7.
    opened = work.loadStored(server(), In1);
    // The document was loaded again because the save above replaced it, and the id from the
    // earlier load no longer stands for the stored one. The line ids are read from the fresh load
    // as well.
    const StockDocLine first = work.lines().first();
    work.updateLine(first.iid, 7, first.dj, first.dj.times(7), first.bzsm); // as the editor recomputes it
    save(server(), local(), h, opened);
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 11);

    // Branch changed: the old quantities leave the old branch, the new ones enter the new.
    opened = work.loadStored(server(), In1);
    // Only the header changes; the work table still holds 7 and 4. Taking back must therefore use
    // the branch stored with the old document: 11 leave the first branch and 11 enter the second.
    // Using the new header's branch for both steps would leave 11 behind in the first.
    h.branch = B2;
    save(server(), local(), h, opened);
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 0);
    EXPECT_DOUBLE_EQ(stockOf("A", B2), 11);
    // Four saves leave one header and two lines, so a replacement removes the old rows instead of
    // adding to them.
    EXPECT_EQ(count("select count(*) from dd_rkhzb"), 1);
    EXPECT_EQ(count("select count(*) from dd_rkmxb"), 2);
}

TEST_F(StockDocSaveTest, NewDocumentWhoseNumberWasTakenGetsTheNextFreeOne)
{
    addGoods("A", B1, "2");
    StockDocHeader h = header(K::In, In1);
    line(K::In, h, "A", 1, "2");
    save(server(), local(), h, 0);

    // Another workstation of the same operator was handed the same number.
    StockWorkTable(local(), K::In).clear();
    // With the work table cleared, the second document holds only this line. An opened id of 0
    // marks it as new, so the save may pick another number instead of replacing the document that
    // has this one.
    line(K::In, h, "A", 5, "2");
    const auto r = save(server(), local(), h, 0);
    EXPECT_EQ(r.number, QStringLiteral("RK2612140010002"));
    // The first document keeps its single line, and both documents count towards stock: 1 + 5 = 6.
    EXPECT_EQ(count("select count(*) from dd_rkmxb where ddbh = :n", In1), 1);
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 6);
}

TEST_F(StockDocSaveTest, EmptyWorkTableOrBadDateWritesNothing)
{
    StockDocHeader h = header(K::In, In1);
    // Nothing has been added to the work table yet, so this save reports that it did not store,
    // without throwing.
    EXPECT_FALSE(save(server(), local(), h, 0).saved);

    addGoods("A", B1, "2");
    line(K::In, h, "A", 3, "2");
    save(server(), local(), h, 0);
    qint64 opened = StockWorkTable(local(), K::In).loadStored(server(), In1);
    // The text is not blank but names no real day, since there is no month 13. This fails with an
    // exception, unlike an empty work table, which only gives an unsaved result.
    h.date = QStringLiteral("2026-13-45");
    EXPECT_THROW(save(server(), local(), h, opened), std::runtime_error);
    // The stored document was not taken back before the date failed.
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 3);
    // Stock of 3 and one stored line show that the old document is still whole. Had it been taken
    // back first, stock would be 0.
    EXPECT_EQ(count("select count(*) from dd_rkmxb"), 1);
}

TEST_F(StockDocSaveTest, StockOutLowersEveryBranchAndComputesProfit)
{
    addGoods("A", B1, "18", "是", 20.0);
    addGoods("A", B2, "18", "是", 20.0);
    addGoods("N", B1, "1", "否", 9.0);
    StockDocHeader h = header(K::Out, Out1);
    // A's cost is 18 and N's is 1, so the margins per piece are 12 and 2. With the whole 7.5 of Z,
    // which has no goods row to give a cost, the profit is 60 + 4 + 7.5 = 71.5.
    line(K::Out, h, "A", 5, "30");  // profit 5 × 12 = 60
    line(K::Out, h, "N", 2, "3");   // not tracked, profit 2 × 2 = 4
    line(K::Out, h, "Z", 1, "7.5"); // no goods row: whole amount
    const auto r = save(server(), local(), h, 0);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.profit, cash("71.5"));
    // Both branches go from 20 to 15, although only 5 pieces were sold: a stock-out lowers the row
    // of every branch by the full quantity. N is untracked and keeps its 9.
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 15);
    EXPECT_DOUBLE_EQ(stockOf("A", B2), 15);
    EXPECT_DOUBLE_EQ(stockOf("N", B1), 9);

    // In the stock-out tables the document number is in xsdh, and ddbh holds the order number. In
    // the stock-in tables ddbh is the document number, so a query cannot be carried from one kind
    // to the other by changing the table name alone.
    Query head(server(), QStringLiteral("select llje, je, sl, ddbh from dd_ckhzb where xsdh = :n"));
    head.bind("n", Out1).exec();
    ASSERT_TRUE(head.next());
    EXPECT_EQ(head.money("llje"), cash("71.5"));
    // The amount is 150 + 6 + 7.5 = 163.5, with untracked and unknown goods included.
    EXPECT_EQ(head.money("je"), cash("163.5"));

    // Saved again unchanged: every branch as before.
    qint64 opened = StockWorkTable(local(), K::Out).loadStored(server(), Out1);
    save(server(), local(), h, opened);
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 15);
    EXPECT_DOUBLE_EQ(stockOf("A", B2), 15);
}

TEST_F(StockDocSaveTest, StockOutWithAnOrderNumberUpdatesTheShippedAmount)
{
    addGoods("A", B1, "1", "是", 20.0);
    // Both orders start at a shipped amount of 0. The 90 expected below can therefore come only
    // from summing the stored stock-outs of the order, CK-OLD among them, and not from adding this
    // document's 20 to the old value.
    Query(server(), QStringLiteral("insert into dd_hzb(ddbh, fhje) values('DD1', 0), ('DD2', 0)")).exec();
    Query(server(), QStringLiteral("insert into dd_ckhzb(xsdh, ddbh, je, thje) values('CK-OLD', 'DD1', 100, 30)")).exec();

    StockDocHeader h = header(K::Out, Out1);
    line(K::Out, h, "A", 2, "10");
    save(server(), local(), h, 0); // no order number: orders untouched
    EXPECT_EQ(count("select count(*) from dd_hzb where fhje <> 0"), 0);

    qint64 opened = StockWorkTable(local(), K::Out).loadStored(server(), Out1);
    // The order number is given on a document that is already stored, so replacing it must update
    // the order just as a new document would.
    h.orderNumber = QStringLiteral("DD1");
    save(server(), local(), h, opened);
    Query q(server(), QStringLiteral("select ddbh, fhje from dd_hzb order by ddbh"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.money("fhje"), cash("90")); // 100 − 30 + 20
    ASSERT_TRUE(q.next());
    // DD2 has no stock-outs and stays at zero, so the update reaches only the order named in the
    // header.
    EXPECT_EQ(q.money("fhje"), Money());
}

TEST_F(StockDocSaveTest, AFailureLateInTheSaveLeavesStoredDataAndStockUntouched)
{
    addGoods("A", B1, "1", "是", 20.0);
    StockDocHeader h = header(K::Out, Out1);
    line(K::Out, h, "A", 2, "10");
    save(server(), local(), h, 0);
    // 20 - 2 = 18 is the state that has to survive the failed save below. A half-finished save
    // would show as 20, with the old lines taken back, or as 15, with the new quantity of 5
    // applied.
    ASSERT_DOUBLE_EQ(stockOf("A", B1), 18);

    // The last step of the save, the order update, cannot run.
    Query(server(), QStringLiteral("drop table dd_hzb")).exec();
    StockWorkTable work(local(), K::Out);
    qint64 opened = work.loadStored(server(), Out1);
    // Price, quantity and amount agree (5 × 10 = 50), so the line passes the checks and the save
    // gets as far as the order update.
    work.updateLine(work.lines().first().iid, 5, cash("10"), cash("50"), QString());
    h.orderNumber = QStringLiteral("DD1");
    EXPECT_THROW(save(server(), local(), h, opened), db::DbError);
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 18);
    // The old line with its quantity of 2 must be the only one: the deletion of old lines and the
    // insertion of new ones are both undone with the failed step.
    Query q(server(), QStringLiteral("select sl from dd_ckmxb where xsdh = :n"));
    q.bind("n", Out1).exec();
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.real("sl"), 2);
    EXPECT_FALSE(q.next());
}

TEST_F(StockDocSaveTest, DeleteTakesTheStockEffectBack)
{
    addGoods("A", B1, "1");
    addGoods("A", B2, "1");
    StockDocHeader in = header(K::In, In1);
    line(K::In, in, "A", 4, "1");
    line(K::In, in, "A", 6, "1");
    // The id in the save's result is what a later remove needs to show which stored version it
    // means.
    const qint64 in1 = save(server(), local(), in, 0).headerIid;
    StockWorkTable(local(), K::In).clear();
    StockDocHeader in2 = header(K::In, QStringLiteral("RK2612140010002"));
    in2.branch = B2;
    line(K::In, in2, "A", 3, "1");
    save(server(), local(), in2, 0);
    ASSERT_DOUBLE_EQ(stockOf("A", B1), 10);

    EXPECT_EQ(StockDocSave::remove(server(), K::In, In1, in1), QString());
    // Both lines go back, 4 + 6 = 10, and the 3 that the other document brought into the second
    // branch stay. An empty string from remove means that the document was deleted.
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 0);
    EXPECT_DOUBLE_EQ(stockOf("A", B2), 3);
    EXPECT_EQ(count("select count(*) from dd_rkmxb where ddbh = :n", In1), 0);
    EXPECT_EQ(count("select count(*) from dd_rkhzb"), 1);

    StockDocHeader out = header(K::Out, Out1);
    line(K::Out, out, "A", 2, "5");
    const qint64 out1 = save(server(), local(), out, 0).headerIid;
    // A row in dd_hkb that refers to the stock-out through qkdh has to go together with it; the
    // count below checks this.
    Query(server(), QStringLiteral("insert into dd_hkb(qkdh) values(:n)")).bind("n", Out1).exec();
    ASSERT_DOUBLE_EQ(stockOf("A", B2), 1);
    EXPECT_EQ(StockDocSave::remove(server(), K::Out, Out1, out1), QString());
    // Every branch that the stock-out lowered gets its 2 back, so the second branch goes from 1 to
    // 3 and the first ends at 0, where it was before.
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 0);
    EXPECT_DOUBLE_EQ(stockOf("A", B2), 3);
    EXPECT_EQ(count("select count(*) from dd_hkb"), 0);
    EXPECT_EQ(count("select count(*) from dd_ckhzb"), 0);
}

// A document taken back after its goods' stock-tracked flags changed undoes
// what each line did when it was saved, and the lines saved again move stock
// by the flags as they are then.
TEST_F(StockDocSaveTest, TakingADocumentBackUndoesWhatItsLinesDidWhateverTheFlagsSayNow)
{
    struct Case {
        K kind;
        bool deleteIt; // else saved again unchanged
        double aAfter, bAfter;
    };
    const Case cases[] = {
        {K::In, true, 0, 0},     // A's 10 leave again; B never moved
        {K::In, false, 0, 10},   // and saved again, only B (tracked now) moves
        {K::Out, true, 20, 20},
        {K::Out, false, 20, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == K::In ? "in" : "out") << (c.deleteIt ? " deleted" : " saved again"));
        // Goods and stock rows go too, because each case adds A and B again with its own starting
        // stock.
        for (const char *reset : {"delete from dd_rkmxb", "delete from dd_rkhzb", "delete from dd_ckmxb",
                                  "delete from dd_ckhzb", "delete from dd_kcb", "delete from dd_spmcb"})
            Query(server(), QString::fromLatin1(reset)).exec();
        StockWorkTable(local(), c.kind).clear();
        // The starts are chosen so that A stands at 10 after the first save for either kind: 0 +
        // 10 for a stock-in, 20 - 10 for a stock-out.
        const double start = c.kind == K::In ? 0 : 20;
        addGoods("A", B1, "1", "是", start);
        addGoods("B", B1, "1", "否", start);
        const QString number = c.kind == K::In ? In1 : Out1;
        StockDocHeader h = header(c.kind, number);
        line(c.kind, h, "A", 10, "1");
        line(c.kind, h, "B", 10, "1");
        const qint64 stored = save(server(), local(), h, 0).headerIid;
        ASSERT_DOUBLE_EQ(stockOf("A", B1), 10);
        ASSERT_DOUBLE_EQ(stockOf("B", B1), start);

        // This swaps the flags: A becomes untracked and B tracked. For the stock-out saved again,
        // A gets its 10 back and is not lowered again, ending at 20, while B has nothing to get
        // back and is lowered from 20 to 10. Going by today's flags when taking back would leave A
        // at 10.
        Query(server(), QStringLiteral("update dd_spmcb set sfkc = case when spbh = 'A' then '否' else '是' end")).exec();
        if (c.deleteIt) {
            ASSERT_EQ(StockDocSave::remove(server(), c.kind, number, stored), QString());
        } else {
            const qint64 opened = StockWorkTable(local(), c.kind).loadStored(server(), number);
            ASSERT_TRUE(save(server(), local(), h, opened).saved);
        }
        EXPECT_DOUBLE_EQ(stockOf("A", B1), c.aAfter);
        EXPECT_DOUBLE_EQ(stockOf("B", B1), c.bAfter);
    }
}

// Stock stays the sum of what its documents moved: goods that still hold
// stock, or whose stock a document moved, are not deleted, or deleting them,
// adding them again and taking the document back would leave stock never held.
TEST_F(StockDocSaveTest, GoodsHeldByStockOrAStockDocumentAreNotDeleted)
{
    addGoods("A", B1, "1");
    addGoods("A", B2, "1");
    addGoods("N", B1, "1", "否");
    // Reads the goods afresh at each call, so a record deleted earlier is not found. A miss marks
    // the test as failed but does not stop it, and an empty record is returned.
    const auto record = [&](const QString &spbh, const QString &fdmc) {
        for (const GoodsRecord &r : Goods::all(server()))
            if (r.spbh == spbh && r.fdmc == fdmc) return r;
        ADD_FAILURE() << spbh.toStdString() << fdmc.toStdString();
        return GoodsRecord{};
    };
    // Stores a one-line document of 10 pieces and returns its header id for the later remove. The
    // work table is cleared first, so documents do not share lines. A stock-out gets no branch, as
    // it moves the stock of all of them.
    const auto saved = [&](K kind, const QString &number, const QString &spbh, const QString &branch) {
        StockWorkTable(local(), kind).clear();
        StockDocHeader h = header(kind, number);
        h.branch = kind == K::In ? branch : QString();
        line(kind, h, spbh, 10, "1");
        return save(server(), local(), h, 0).headerIid;
    };
    const QString held = QStringLiteral("商品A还有库存，不能删除！");
    const QString moved = QStringLiteral("商品A还有出入库单据，不能删除！请先删除这些单据。");
    const QString in2 = QStringLiteral("RK2612140010002");

    const qint64 firstIn = saved(K::In, In1, "A", B1);
    const qint64 secondIn = saved(K::In, in2, "A", B2);
    // The branch still holds 10 and also has a document that moved it; the stock message is the
    // one given.
    EXPECT_EQ(Goods::removeOne(server(), record("A", B1)), held);
    // A stock-out moves every branch's stock of its code.
    const qint64 out = saved(K::Out, Out1, "A", QString());
    // One stock-out of 10 brings both branches to 0, so from here on only the documents can hold
    // the goods back.
    ASSERT_DOUBLE_EQ(stockOf("A", B1), 0);
    ASSERT_DOUBLE_EQ(stockOf("A", B2), 0);
    EXPECT_EQ(Goods::removeOne(server(), record("A", B1)), moved);
    EXPECT_EQ(Goods::removeOne(server(), record("A", B2)), moved);
    EXPECT_EQ(Goods::removeListed(server(), {record("A", B1)}), moved);

    // Each branch's record goes once nothing holds its own stock; the list
    // takes the stock rows of every branch, so another branch's stock holds it.
    ASSERT_EQ(StockDocSave::remove(server(), K::Out, Out1, out), QString());
    ASSERT_EQ(StockDocSave::remove(server(), K::In, In1, firstIn), QString());
    // After both removals the first branch is at 0 and the second at 10. Deleting through the list
    // is refused because of those 10, while removeOne looks at its own branch and succeeds. The
    // order matters: once the record is gone, the list could no longer be tried with it.
    EXPECT_EQ(Goods::removeListed(server(), {record("A", B1)}), held);
    EXPECT_EQ(Goods::removeOne(server(), record("A", B1)), QString());
    EXPECT_EQ(Goods::removeListed(server(), {record("A", B2)}), held);
    // One record of A is left, that of the second branch, so removeOne did not take the other
    // branch's record along.
    EXPECT_EQ(count("select count(*) from dd_spmcb where spbh = 'A'"), 1);
    ASSERT_EQ(StockDocSave::remove(server(), K::In, in2, secondIn), QString());
    EXPECT_EQ(Goods::removeListed(server(), {record("A", B2)}), QString());
    EXPECT_EQ(count("select count(*) from dd_spmcb where spbh = 'A'"), 0);
    EXPECT_EQ(count("select count(*) from dd_kcb where spbh = 'A'"), 0);

    // Goods whose stock is not kept: their documents moved none.
    saved(K::In, QStringLiteral("RK2612140010003"), "N", B1);
    // The stock-in for N is still stored. It does not hold the goods, because its line was saved
    // with the untracked flag and moved nothing.
    EXPECT_EQ(Goods::removeOne(server(), record("N", B1)), QString());
}

// A line whose branch had no stock row of its goods moved none, and taking
// its document back moves none of a stock row added since.
// A stock-out lowers every branch's row of its goods; taken back it gives to
// the rows it lowered what it took from each, not to a branch's row added
// since. One stored before it kept its rows gives back as it always did.
TEST_F(StockDocSaveTest, AStockOutTakenBackGivesBackOnlyWhatItTook)
{
    struct Case {
        const char *what;
        bool deleteIt; // else saved again unchanged
        bool older;    // stored before the rows it lowered were kept
        double b1After, b2After;
    };
    // The first branch goes from 10 to 5 on the save, and the second is added later with 7.
    // Deleting gives 5 back to the first only: 10 and 7. Saving again gives back 5 and then lowers
    // both: 5 and 2. Without the kept rows every branch is given 5: 10 and 12.
    const Case cases[] = {
        {"deleted", true, false, 10, 7},
        {"saved again", false, false, 5, 2},
        {"older, deleted", true, true, 10, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *reset : {"delete from dd_ckmxb", "delete from dd_ckhzb", "delete from dd_ckkcyd",
                                  "delete from dd_kcb", "delete from dd_spmcb"})
            Query(server(), QString::fromLatin1(reset)).exec();
        StockWorkTable(local(), K::Out).clear();
        addGoods("A", B1, "1", "是", 10.0);
        StockDocHeader h = header(K::Out, Out1);
        // Two lines of the same goods lower the row by 2 + 3, so giving back has to cover both
        // lines and not just one of them.
        line(K::Out, h, "A", 2, "1");
        line(K::Out, h, "A", 3, "1");
        const qint64 stored = save(server(), local(), h, 0).headerIid;
        ASSERT_DOUBLE_EQ(stockOf("A", B1), 5);
        // Deleting the rows in dd_ckkcyd, which record what the stock-out took from each stock
        // row, puts the document in the state of one stored before they were kept.
        if (c.older) Query(server(), QStringLiteral("delete from dd_ckkcyd")).exec();
        // This row is added after the save, so the stored document never lowered it.
        addGoods("A", B2, "1", "是", 7.0);

        qint64 again = 0;
        if (c.deleteIt) {
            ASSERT_EQ(StockDocSave::remove(server(), K::Out, Out1, stored), QString());
            // The record of what was taken goes away with the document.
            EXPECT_EQ(count("select count(*) from dd_ckkcyd"), 0);
        } else {
            const qint64 opened = StockWorkTable(local(), K::Out).loadStored(server(), Out1);
            again = save(server(), local(), h, opened).headerIid;
            // The replacement has a new id, which the remove further down needs; the old one would
            // be refused as stale.
            ASSERT_NE(again, 0);
        }
        EXPECT_DOUBLE_EQ(stockOf("A", B1), c.b1After);
        EXPECT_DOUBLE_EQ(stockOf("A", B2), c.b2After);
        if (c.deleteIt) continue;
        // Saved again it lowered both rows, and gives back to both.
        ASSERT_EQ(StockDocSave::remove(server(), K::Out, Out1, again), QString());
        EXPECT_DOUBLE_EQ(stockOf("A", B1), 10);
        EXPECT_DOUBLE_EQ(stockOf("A", B2), 7);
    }
}

TEST_F(StockDocSaveTest, ALineThatFoundNoStockRowTakesNoneBack)
{
    addGoods("A", B2, "1");
    for (const K kind : {K::In, K::Out}) {
        SCOPED_TRACE(kind == K::In ? "in" : "out");
        // With the stock rows of both branches gone, the save finds the goods but no row to move.
        // In the second round this also removes the row that the first round added.
        Query(server(), QStringLiteral("delete from dd_kcb where fdmc = :b")).bind("b", B1).exec();
        Query(server(), QStringLiteral("delete from dd_kcb where fdmc = :b")).bind("b", B2).exec();
        StockWorkTable(local(), kind).clear();
        const QString number = kind == K::In ? In1 : Out1;
        StockDocHeader h = header(kind, number);
        line(kind, h, "A", 3, "1");
        const qint64 stored = save(server(), local(), h, 0).headerIid;
        // A new row at 0 makes a wrong take-back visible: a stock-in would bring it to -3 and a
        // stock-out to 3.
        addGoods("A", B1, "1", "是", 0.0);
        ASSERT_EQ(StockDocSave::remove(server(), kind, number, stored), QString());
        EXPECT_DOUBLE_EQ(stockOf("A", B1), 0);
        // Leaves A known at the second branch only, so the second round starts as the first did
        // and can add it to the first branch again.
        Query(server(), QStringLiteral("delete from dd_spmcb where fdmc = :b")).bind("b", B1).exec();
    }
}

TEST_F(StockDocSaveTest, LinesStoredBeforeTheyRecordedTheirMoveTakeTheFlagOfTheirGoods)
{
    db::Database older(QStringLiteral("older-stock-docs"));
    TestEngine::openOlderServer(older, folder->file(QStringLiteral("older")), {"inventory-docs-003-line-stock-flags"});
    // A is tracked in one branch and not in the other, B is untracked, and the flag of C is null.
    // X, used for lines below, has no goods row at all.
    for (const char *row : {"('A', '总店', '是')", "('A', '分店', '否')", "('B', '总店', '否')", "('C', '总店', null)"})
        Query(older, QStringLiteral("insert into dd_spmcb(spbh, fdmc, sfkc) values") + QString::fromUtf8(row)).exec();
    for (const char *code : {"A", "B", "C", "X"}) {
        Query(older, QStringLiteral("insert into dd_rkmxb(ddbh, spbh, sl) values('RK1', :c, 1)")).bind("c", QString::fromLatin1(code)).exec();
        Query(older, QStringLiteral("insert into dd_ckmxb(xsdh, spbh, sl) values('CK1', :c, 1)")).bind("c", QString::fromLatin1(code)).exec();
    }

    // Migrating fills the flag of lines that are already stored. These lines are matched by goods
    // code, so a single tracked branch is enough to give 是 for A. An untracked code, a null flag
    // and unknown goods all give 否, never an empty flag.
    db::migrate(older, db::registeredMigrations(db::Side::Server));
    for (const char *table : {"dd_rkmxb", "dd_ckmxb"}) {
        Query q(older, QStringLiteral("select spbh, sfkc from %1 order by iid").arg(QString::fromLatin1(table)));
        q.exec();
        // Code and flag are joined into one string, so a single comparison covers the order, the
        // number and the flags of the lines.
        QStringList flags;
        while (q.next()) flags << q.text("spbh") + q.text("sfkc");
        EXPECT_EQ(flags, (QStringList{"A是", "B否", "C否", "X否"})) << table;
    }
    TestEngine::dispose(older);
}

TEST_F(StockDocSaveTest, ADocumentChangedOrDeletedSinceItWasOpenedIsNeitherSavedNorDeleted)
{
    struct Case {
        bool theyDelete;
        const char *saveRefusal, *deleteRefusal;
        double stockAfter;
    };
    const Case cases[] = {
        {false, "单据%1已被其他工作站修改，不能保存！请重新打开后再修改。", "单据%1已被其他工作站修改，不能删除！请重新查询后再删除。", 12},
        {true, "单据%1已被其他工作站删除，不能保存！", "单据%1已被其他工作站删除！", 0},
    };
    addGoods("A", B1, "2");
    for (const Case &c : cases) {
        StockWorkTable(local(), K::In).clear();
        // The goods are added once before the loop, so their stock is set back to 0 here instead
        // of being deleted and added again.
        for (const char *reset : {"delete from dd_rkmxb", "delete from dd_rkhzb", "update dd_kcb set kcsl = 0"})
            Query(server(), QString::fromLatin1(reset)).exec();
        StockDocHeader h = header(K::In, In1);
        line(K::In, h, "A", 10, "2");
        const qint64 stored = save(server(), local(), h, 0).headerIid;
        ASSERT_DOUBLE_EQ(stockOf("A", B1), 10);
        const qint64 mine = openAndSetQuantity(server(), local(), K::In, In1, 7);
        // loadStored returns the same id that the save reported as headerIid, so either can be
        // used for a later save or remove.
        ASSERT_EQ(mine, stored);

        // Another workstation changes or deletes the document meanwhile.
        OtherWorkstation other(server().params(), folder->path());
        other.run({}, [&](db::Database &s, db::Database &l) {
            if (c.theyDelete) {
                StockDocSave::remove(s, K::In, In1, stored);
                return;
            }
            // The other workstation loads the document into its own work table and saves it with
            // 12. The 7 waiting in this workstation's work table is left as it is.
            const qint64 theirs = openAndSetQuantity(s, l, K::In, In1, 12);
            StockDocSave::save(s, l, h, theirs, QStringLiteral("李四"), QStringLiteral("001"));
        });
        ASSERT_EQ(other.finish(), QString());
        ASSERT_DOUBLE_EQ(stockOf("A", B1), c.stockAfter);

        const auto r = save(server(), local(), h, mine);
        EXPECT_FALSE(r.saved);
        // Both refusals come from the stale id, but the save and the delete each have their own
        // wording, and it also depends on whether the document was changed or is gone.
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.saveRefusal).arg(In1));
        EXPECT_EQ(StockDocSave::remove(server(), K::In, In1, mine), QString::fromUtf8(c.deleteRefusal).arg(In1));
        EXPECT_DOUBLE_EQ(stockOf("A", B1), c.stockAfter);
        // The refused calls must leave the other workstation's result in place: one line of 12, or
        // none after its deletion.
        EXPECT_EQ(storedQuantities(In1), c.theyDelete ? QList<double>{} : QList<double>{12});
    }
}

TEST_F(StockDocSaveTest, TwoWorkstationsSavingOneDocumentAtOnceCountItsStockOnce)
{
    addGoods("A", B1, "2");
    StockDocHeader h = header(K::In, In1);
    line(K::In, h, "A", 10, "2");
    save(server(), local(), h, 0);
    const qint64 mine = openAndSetQuantity(server(), local(), K::In, In1, 7);

    OtherWorkstation other(server().params(), folder->path());
    StockDocSave::Result theirs;
    {
        // This workstation's save is written but not committed while the other one saves.
        db::Transaction held(server());
        // The save takes part in the transaction held here, so its changes stay uncommitted until
        // held.commit() and the other save meets them unfinished.
        ASSERT_TRUE(save(server(), local(), h, mine).saved);
        // The first function prepares the other work table and the second does the save that is to
        // block. That save passes `mine`, the id both workstations opened.
        other.run(
            [&](db::Database &s, db::Database &l) { openAndSetQuantity(s, l, K::In, In1, 12); },
            [&](db::Database &s, db::Database &l) {
                theirs = StockDocSave::save(s, l, h, mine, QStringLiteral("李四"), QStringLiteral("001"));
            });
        // Committing before the other save is waiting would only test two saves one after the
        // other. The commit must also come before finish(), or the wait would be for a save that
        // this transaction is blocking.
        other.waitUntilBlocked(server());
        held.commit();
    }
    ASSERT_EQ(other.finish(), QString());
    // `theirs` is written by the other workstation's save, so it is read only after finish() has
    // returned.
    EXPECT_FALSE(theirs.saved);
    EXPECT_EQ(theirs.refusal, QStringLiteral("单据%1已被其他工作站修改，不能保存！请重新打开后再修改。").arg(In1));
    // Had the second save gone on after waiting, it would have taken back the old 10 and added 12,
    // giving 7 - 10 + 12 = 9 for a document of 12.
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 7);
    EXPECT_EQ(storedQuantities(In1), QList<double>{7});
}

TEST_F(StockDocSaveTest, TwoNewDocumentsGivenOneNumberAtOnceAreBothStored)
{
    addGoods("A", B1, "2");
    const StockDocHeader h = header(K::In, In1);
    line(K::In, h, "A", 1, "2");
    OtherWorkstation other(server().params(), folder->path());
    StockDocSave::Result theirs;
    {
        db::Transaction held(server());
        // This document has the number but is not committed yet, so the other save cannot settle
        // on a number until it has waited.
        ASSERT_EQ(save(server(), local(), h, 0).number, In1);
        other.run(
            [&](db::Database &, db::Database &l) {
                // The other workstation has its own local database, so its line is entered there
                // directly. The amount must be 5 × 2 = 10, or the save would be refused for its
                // amount.
                StockWorkTable::NewLine n;
                n.spbh = QStringLiteral("A");
                n.sl = 5;
                n.dj = cash("2");
                n.je = cash("10");
                StockWorkTable(l, K::In).addLine(h, n, QStringLiteral("李四"));
            },
            [&](db::Database &s, db::Database &l) {
                theirs = StockDocSave::save(s, l, h, 0, QStringLiteral("李四"), QStringLiteral("001"));
            });
        other.waitUntilBlocked(server());
        held.commit();
    }
    ASSERT_EQ(other.finish(), QString());
    // Unlike a changed document, a number taken meanwhile is no reason to refuse: the save moves
    // on to the next number, and both documents count, 1 + 5 = 6.
    EXPECT_EQ(theirs.number, QStringLiteral("RK2612140010002"));
    EXPECT_EQ(storedQuantities(In1), QList<double>{1});
    EXPECT_EQ(storedQuantities(theirs.number), QList<double>{5});
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 6);
}

TEST_F(StockDocSaveTest, ASaveWhoseLocalStepFailedIsReportedSavedAndCannotBeStoredAgain)
{
    addGoods("A", B1, "2");
    StockDocHeader h = header(K::In, In1);
    line(K::In, h, "A", 10, "2");
    // The workstation's own file refuses the step after the commit (a full disk, say).
    Query(local(), QStringLiteral("create trigger refuse before update of ddbh on dd_rkmxbls "
                                  "begin select raise(abort, '磁盘已满'); end"))
        .exec();

    const auto first = save(server(), local(), h, 0);
    // The server has committed by the time the local update fails, so the result is saved with a
    // notice. Reporting a failure would invite the operator to store the document a second time.
    EXPECT_TRUE(first.saved);
    EXPECT_TRUE(first.notice.startsWith(QStringLiteral("单据已保存（单号：%1），但本机数据未能更新：").arg(In1)))
        << first.notice.toStdString();
    // The notice ends with the general message for a constraint error, the kind that the trigger's
    // abort is reported as, and not with the trigger's own text.
    EXPECT_TRUE(first.notice.endsWith(db::DbError::messageFor(db::DbError::Kind::Constraint))) << first.notice.toStdString();
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 10);

    // The lines are still on the workstation; saving them again stores nothing.
    const auto again = save(server(), local(), h, 0);
    // The opened id is 0 again, as the editor never learnt of a stored document. If the lines were
    // not recognised, the save would take the next number and bring stock to 20.
    EXPECT_FALSE(again.saved);
    EXPECT_TRUE(again.alreadySaved);
    EXPECT_EQ(again.refusal, QStringLiteral("此单据已经保存过了（单号：%1），不能重复保存！").arg(In1));
    EXPECT_DOUBLE_EQ(stockOf("A", B1), 10);
    EXPECT_EQ(count("select count(*) from dd_rkhzb"), 1);
}

TEST(StockDocChecks, FirstFailedCheckOfEachAction)
{
    using A = StockDocs::Action;
    // Each case starts from a complete document and spoils one field, so the expected text belongs
    // to that field. An empty text means that the action is allowed: printing a stock-in accepts
    // “所有” as the branch, which saving, adding a line and previewing refuse.
    struct Case {
        K kind;
        A action;
        const char *blank; // the field left empty
        const char *expected;
    };
    const Case cases[] = {
        {K::In, A::Save, "date", "日期不能为空！"},
        {K::In, A::Save, "code", "供货商编号不能为空！"},
        {K::In, A::Save, "name", "供货商名称不能为空！"},
        {K::In, A::Save, "branch", "分店名称不能为空！"},
        {K::In, A::Save, "all", "分店名称不能为“所有”！"},
        {K::In, A::AddLine, "spbh", "商品编号不能为空！"},
        {K::In, A::AddLine, "spmc", "商品名称不能为空！"},
        {K::In, A::AddLine, "all", "分店名称不能为“所有”！"},
        {K::In, A::Preview, "number", "入库单号不能为空！"},
        {K::In, A::Preview, "code", "供商商编号不能为空！"},
        {K::In, A::Preview, "all", "分店名称不能为“所有”！"},
        {K::In, A::Print, "all", ""},
        {K::Out, A::Save, "code", "客户编号不能为空！"},
        {K::Out, A::Save, "name", "客户名称不能为空！"},
        {K::Out, A::Print, "number", "订单号不能为空！"},
        {K::Out, A::AddLine, "spmc", "商品名称不能为空！"},
        {K::Out, A::Save, "none", ""},
    };
    for (const Case &c : cases) {
        StockDocHeader h;
        h.kind = c.kind;
        h.number = "RK1";
        h.date = "2026-12-14";
        h.partnerCode = "G";
        h.partnerName = "N";
        // A stock-out has no branch, and the “none” case shows that it can be saved with this
        // field empty.
        h.branch = c.kind == K::In ? "分店1" : "";
        QString spbh = "A", spmc = "当归";
        const QString b = QString::fromLatin1(c.blank);
        // A single space is used in place of an empty text, so the check has to treat blank text
        // as missing.
        if (b == "date") h.date = " ";
        if (b == "code") h.partnerCode.clear();
        if (b == "name") h.partnerName.clear();
        if (b == "branch") h.branch.clear();
        // This case fills the branch with the word for all branches instead of emptying it. It is
        // not blank, so it gets a message of its own.
        if (b == "all") h.branch = "所有";
        if (b == "number") h.number.clear();
        if (b == "spbh") spbh.clear();
        if (b == "spmc") spmc.clear();
        EXPECT_EQ(StockDocs::check(h, c.action, spbh, spmc), QString::fromUtf8(c.expected)) << c.blank;
    }
}
