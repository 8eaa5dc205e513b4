/*
 * Exercises the goods catalogue through Goods: saving, listing, searching, marking and deleting,
 * with the outcome read back by SQL. A record in dd_spmcb belongs to a code and a branch and has a
 * matching stock row in dd_kcb, so many tests check both tables after one call. An editor's form
 * goes into Goods::save, which answers with Created or Changed, or with a refusal text. Later
 * tests bring in a second workstation, either by changing the data between opening and saving or
 * with a connection of its own that runs at the same time. The last one upgrades an older
 * database.
 */
#include "InventoryFixture.h"

#include "core/Session.h"
#include "core/Workstation.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/OtherWorkstation.h"

#include <QSqlQuery>
#include <functional>

namespace {

using GoodsTest = InventoryTest;

// Category 3 lies below 2, which lies below 1. The record stores the whole chain, its own category
// in jiid, the parent in fid and the next one up in fid2, with 0 in the levels that are not used.
TEST_F(GoodsTest, ANewRecordIsFiledWithItsAncestorsAndGetsItsStockRow)
{
    category(1, 0, QStringLiteral("药品"));
    category(2, 1, QStringLiteral("中药"));
    category(3, 2, QStringLiteral("饮片"));

    GoodsForm f = form(QStringLiteral("00100001"), QStringLiteral("当归"), QStringLiteral("总店"), 3, QStringLiteral("饮片"));
    f.zdspbh = f.spbh;
    f.dw = QStringLiteral("克");
    f.xsdj = QStringLiteral("12.5");
    const auto r = Goods::save(server(), f);
    ASSERT_EQ(r.saved, Goods::Saved::Created);
    db::Query q(server(), QStringLiteral("select * from dd_spmcb"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("zdspbh"), QStringLiteral("00100001"));
    EXPECT_EQ(q.text("lb"), QStringLiteral("饮片"));
    EXPECT_EQ(q.text("pyzjh"), QStringLiteral("dg"));
    // A sale price alone does not become the purchase price here, as it does when a sheet is
    // imported.
    EXPECT_TRUE(q.money("jhdj").isZero());
    EXPECT_EQ(q.money("xsdj").toString(), QStringLiteral("12.50"));
    EXPECT_EQ(q.integer("jiid"), 3);
    EXPECT_EQ(q.integer("fid"), 2);
    EXPECT_EQ(q.integer("fid2"), 1);
    for (int i = 3; i <= 8; ++i) EXPECT_EQ(q.integer(QStringLiteral("fid%1").arg(i)), 0);
    db::Query k(server(), QStringLiteral("select * from dd_kcb"));
    k.exec();
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.text("spbh"), QStringLiteral("00100001"));
    EXPECT_EQ(k.text("sppyzjh"), QStringLiteral("dg"));
    EXPECT_EQ(k.text("fdmc"), QStringLiteral("总店"));
    EXPECT_EQ(k.text("sfkc"), QStringLiteral("是"));
    // The form carries no quantity, so a new stock row starts at 0.
    EXPECT_EQ(k.real("kcsl"), 0.0);
    EXPECT_EQ(k.text("kczt"), QStringLiteral("正常"));

    // On the root and directly below it.
    add(form(QStringLiteral("R1"), QStringLiteral("根下"), QStringLiteral("总店")));
    // A category directly below the root has no parent to store: T1 gets 1,0,0, and R1, filed on
    // the root itself, gets 0,0,0.
    add(form(QStringLiteral("T1"), QStringLiteral("一级"), QStringLiteral("总店"), 1, QStringLiteral("药品")));
    EXPECT_EQ(column("dd_spmcb", "jiid || ',' || fid || ',' || fid2", "spbh in ('R1', 'T1')"),
              (QStringList{QStringLiteral("0,0,0"), QStringLiteral("1,0,0")}));
}

// The first two cases each break two rules at once, which fixes the order of the checks: a blank
// code is reported before a missing name, and a missing name before a missing branch. A code of
// one space counts as empty.
TEST_F(GoodsTest, SaveRefusesIncompleteFormsInOrder)
{
    struct Case { GoodsForm f; const char *refusal; };
    GoodsForm ok = form(QStringLiteral("A1"), QStringLiteral("艾叶"));
    // Changes a copy, so each case starts from the same complete form and carries just its own
    // mistakes.
    auto with = [&](auto change) { GoodsForm f = ok; change(f); return f; };
    const Case cases[] = {
        {with([](GoodsForm &f) { f.spbh = QStringLiteral(" "); f.spmc.clear(); }), "商品编号不能为空！"},
        {with([](GoodsForm &f) { f.spmc.clear(); f.fdmc.clear(); }), "商品名称不能为空！"},
        {with([](GoodsForm &f) { f.sfkc.clear(); }), "是否库存，不能为空！"},
        {with([](GoodsForm &f) { f.fdmc.clear(); }), "分店名称，不能为空！"},
        {with([](GoodsForm &f) { f.fdmc = QStringLiteral("所有"); }), "分店名称，不能为所有！"},
        {with([](GoodsForm &f) { f.jhdj = QStringLiteral("1.2.3"); }), "“1.2.3”不是有效的数值"},
        {with([](GoodsForm &f) { f.xsdj = QStringLiteral("abc"); }), "“abc”不是有效的数值"},
    };
    for (const Case &c : cases) {
        const auto r = Goods::save(server(), c.f);
        EXPECT_FALSE(r.saved.has_value());
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
    }
    // Counted once after the loop: none of the refused forms may leave a record or a stock row
    // behind.
    EXPECT_EQ(count("dd_spmcb"), 0);
    EXPECT_EQ(count("dd_kcb"), 0);
}

// A record is identified by code and branch together. Saving A1 for 总店 again changes that record;
// saving A1 for 分店 creates a second one with a stock row of its own.
TEST_F(GoodsTest, ACodeIsChangedInItsBranchAndAddedForAnotherBranch)
{
    add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("总店")));
    GoodsForm change = form(QStringLiteral("A1"), QStringLiteral("陈艾"), QStringLiteral("总店"));
    change.sfkc = QStringLiteral("否");
    change.xhgg = QStringLiteral("500g");
    EXPECT_EQ(Goods::save(server(), change).saved, Goods::Saved::Changed);
    EXPECT_EQ(column("dd_spmcb", "spmc || pyzjh || sfkc || xhgg"), QStringList{QStringLiteral("陈艾ca否500g")});
    // The same joined text is expected from both tables, because name, pinyin initials, stock flag
    // and model are kept twice and have to change together.
    EXPECT_EQ(column("dd_kcb", "spmc || sppyzjh || sfkc || xhgg"), QStringList{QStringLiteral("陈艾ca否500g")});

    EXPECT_EQ(Goods::save(server(), form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("分店"))).saved,
              Goods::Saved::Created);
    EXPECT_EQ(column("dd_spmcb", "fdmc"), (QStringList{QStringLiteral("总店"), QStringLiteral("分店")}));
    EXPECT_EQ(column("dd_kcb", "fdmc"), (QStringList{QStringLiteral("总店"), QStringLiteral("分店")}));
    EXPECT_EQ(Goods::all(server()).size(), 2);
}

// Two editors of one record, or an editor and a delete on another
// workstation: the later save neither writes over nor brings back what the
// other did, and says so.
TEST_F(GoodsTest, AChangeOfARecordChangedOrDeletedElsewhereSinceItWasOpenedIsRefused)
{
    // One round is: open the record, let elsewhere act on it, then save the form that was opened
    // before. storedName is the name expected afterwards, and a null pointer means that the record
    // is expected to be gone.
    struct Case {
        const char *what;
        std::function<void(db::Database &, const GoodsRecord &)> elsewhere;
        const char *refusal; // empty: saved
        const char *storedName;
    };
    const Case cases[] = {
        {"nothing", [](db::Database &, const GoodsRecord &) {}, "", "陈艾"},
        {"marked and filed elsewhere",
         [](db::Database &db, const GoodsRecord &r) {
             // Neither a mark nor a move to another category counts as a conflicting edit, so the
             // save still goes through after both.
             Goods::setMark(db, r.iid, true);
             db::Query(db, "update dd_spmcb set jiid = 9, lb = '别类'").exec();
         },
         "", "陈艾"},
        {"renamed",
         [](db::Database &db, const GoodsRecord &r) {
             // The other editor saves through Goods::save as well. Its form is rebuilt from the
             // record and names that record as the opened one, so its save is accepted as a
             // regular change.
             GoodsForm f{r.spbh, QStringLiteral("艾绒"), r.xhgg, r.dw, r.jhdj.toPlainString(), r.xsdj.toPlainString(), r.bzsm,
                         r.zdspbh, QString(), r.sfkc, r.sfzk, r.fdmc, {}, r};
             ASSERT_EQ(Goods::save(db, f).saved, Goods::Saved::Changed);
         },
         "商品A1刚被其他工作站修改过，不能保存！现在显示的是修改后的内容，请重新修改。", "艾绒"},
        {"no longer stock-tracked",
         [](db::Database &db, const GoodsRecord &) { db::Query(db, "update dd_spmcb set sfkc = '否'").exec(); },
         "商品A1刚被其他工作站修改过，不能保存！现在显示的是修改后的内容，请重新修改。", "艾叶"},
        {"deleted",
         [](db::Database &db, const GoodsRecord &r) {
             // The stock is brought to 0 before the deletion, and an empty answer from removeOne
             // means that the record was deleted.
             db::Query(db, "update dd_kcb set kcsl = 0").exec();
             ASSERT_EQ(Goods::removeOne(db, r), QString());
         },
         "商品A1已被其他工作站删除，不能保存！", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so both tables are emptied before each of them.
        db::Query(server(), "delete from dd_spmcb").exec();
        db::Query(server(), "delete from dd_kcb").exec();
        add(form(QStringLiteral("A1"), QStringLiteral("艾叶")));
        db::Query(server(), "update dd_kcb set kcsl = 8").exec();
        // This copy has to be taken before elsewhere runs. It is what save compares with the
        // stored record to notice that something changed in between.
        const GoodsRecord opened = Goods::all(server()).first();

        c.elsewhere(server(), opened);
        GoodsForm mine = form(QStringLiteral("A1"), QStringLiteral("陈艾"));
        mine.xsdj = QStringLiteral("12");
        mine.opened = opened;
        const Goods::SaveResult r = Goods::save(server(), mine);
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(r.saved.has_value(), r.refusal.isEmpty());
        // gone separates a deleted record from a changed one: there is then nothing to reload, and
        // the save must not create the record again.
        EXPECT_EQ(r.gone, c.storedName == nullptr);
        EXPECT_EQ(column("dd_spmcb", "spmc"), c.storedName ? QStringList{QString::fromUtf8(c.storedName)} : QStringList{});
        // Refused: the record as it is now comes back for the editor to show.
        EXPECT_EQ(r.stored.has_value(), !r.refusal.isEmpty() && !r.gone);
        if (r.stored) EXPECT_EQ(r.stored->spmc, QString::fromUtf8(c.storedName));
        // The quantity 8 must survive an accepted save as well as a refused one, since the form
        // says nothing about stock.
        EXPECT_EQ(column("dd_kcb", "kcsl"), c.storedName ? QStringList{QStringLiteral("8")} : QStringList{});
    }
}

// Five goods spread over the root, a category with a child and a separate category. They are
// chosen so that each search below matches for a reason that can be told from the codes it
// returns.
TEST_F(GoodsTest, ListsByCategoryAndBySearch)
{
    category(1, 0, QStringLiteral("药品"));
    category(2, 1, QStringLiteral("中药"));
    category(3, 0, QStringLiteral("器械"));
    add(form(QStringLiteral("120"), QStringLiteral("当归"), QStringLiteral("总店"), 2, QStringLiteral("中药")));
    add(form(QStringLiteral("A12"), QStringLiteral("艾叶"), QStringLiteral("分店"), 1, QStringLiteral("药品")));
    add(form(QStringLiteral("B1"), QStringLiteral("火罐"), QStringLiteral("分店"), 3, QStringLiteral("器械")));
    GoodsForm spec = form(QStringLiteral("C1"), QStringLiteral("刮痧板"), QStringLiteral("总店"), 3, QStringLiteral("器械"));
    spec.xhgg = QStringLiteral("X12");
    add(spec);
    add(form(QStringLiteral("D1"), QStringLiteral("百分之%"), QStringLiteral("总店")));

    auto codes = [](const QList<GoodsRecord> &rows) {
        QStringList out;
        for (const GoodsRecord &r : rows) out << r.spbh;
        return out;
    };
    // A category includes the goods of those below it: 1 lists A12, filed there directly, and 120
    // from its child 2. Category 0 is the root and lists everything, D1 included.
    EXPECT_EQ(codes(Goods::underCategory(server(), 1)), (QStringList{"120", "A12"}));
    EXPECT_EQ(codes(Goods::underCategory(server(), 2)), QStringList{"120"});
    EXPECT_EQ(codes(Goods::underCategory(server(), 0)).size(), 5);
    EXPECT_TRUE(Goods::categoryHasGoods(server(), 1));
    EXPECT_FALSE(Goods::categoryHasGoods(server(), 4));

    // The code as a prefix; name, model and pinyin containing the text.
    EXPECT_EQ(codes(Goods::search(server(), "12")), (QStringList{"120", "C1"}));
    EXPECT_EQ(codes(Goods::search(server(), "a")), (QStringList{"A12"}));
    // Nothing but the pinyin initials of 火罐 contains "hg".
    EXPECT_EQ(codes(Goods::search(server(), "hg")), QStringList{"B1"});
    EXPECT_EQ(codes(Goods::search(server(), "", "分店")), (QStringList{"A12", "B1"}));
    EXPECT_EQ(codes(Goods::search(server(), "", "所有")).size(), 5);
    // The percent sign is searched as a character. Taken as a wildcard it would return all five
    // goods.
    EXPECT_EQ(codes(Goods::search(server(), "%")), QStringList{"D1"});
}

// Longer text goes through the trigram table on SQLite, shorter text reads
// the table: both give the rows a like gives, and follow every change.
TEST_F(GoodsTest, SearchInsideNamesAndModelsFollowsChangesWhateverTheLength)
{
    GoodsForm g1 = form(QStringLiteral("G1"), QStringLiteral("艾草精油"), QStringLiteral("总店"));
    // The model holds both wildcards of a like, and that of G3 below holds quotation marks, so
    // text that has a meaning in a query language must be matched as it stands.
    g1.xhgg = QStringLiteral("Ab%_c");
    add(g1);
    GoodsForm g2 = form(QStringLiteral("G2"), QStringLiteral("精油艾草"), QStringLiteral("分店"));
    g2.xhgg = QStringLiteral("ABX");
    add(g2);
    GoodsForm g3 = form(QStringLiteral("G3"), QStringLiteral("火罐"), QStringLiteral("总店"));
    g3.xhgg = QStringLiteral("型\"号\"");
    add(g3);

    auto found = [this](const QString &typed) {
        QStringList out;
        for (const GoodsRecord &r : Goods::search(server(), typed)) out << r.spbh;
        return out;
    };
    struct Case { const char *typed; QStringList codes; };
    // "ab%" must not find ABX, which it would if % were a wildcard. "草精油艾" is the trap for the
    // trigram table: its pieces 草精油 and 精油艾 occur in G1 and G2, but no single name contains the
    // whole. "精油" has two characters, too few for a trigram. Blanks around the typed text are
    // dropped.
    const Case before[] = {
        {"艾草精", {"G1"}},         {"精油", {"G1", "G2"}}, {"精油艾", {"G2"}},      {"ab%", {"G1"}},
        {"%_C", {"G1"}},            {"abx", {"G2"}},        {"\"号\"", {"G3"}},       {"草精油艾", {}},
        {" 油艾草 ", {"G2"}},
    };
    for (const Case &c : before) EXPECT_EQ(found(QString::fromUtf8(c.typed)), c.codes) << c.typed;

    // Marking rows leaves the search alone; a changed name and a deleted
    // record are found no more.
    Goods::setAllMarks(server(), true);
    g1.spmc = QStringLiteral("陈艾叶");
    // With the model emptied as well, "ab%" has to stop finding G1, so the check covers models and
    // not just names.
    g1.xhgg.clear();
    ASSERT_EQ(Goods::save(server(), g1).saved, Goods::Saved::Changed);
    Goods::removeOne(server(), Goods::search(server(), QStringLiteral("G2")).value(0));
    // "陈艾叶" and "陈艾" look up the new name by the longer and the shorter route.
    const Case after[] = {
        {"艾草精", {}}, {"ab%", {}}, {"abx", {}}, {"陈艾叶", {"G1"}}, {"陈艾", {"G1"}}, {"油艾草", {}}, {"G1", {"G1"}},
    };
    for (const Case &c : after) EXPECT_EQ(found(QString::fromUtf8(c.typed)), c.codes) << c.typed;

    // At scale the longer text must not read the whole table on SQLite.
    if (server().engine() != db::Engine::SQLite) return;
    // Keeps each statement with its bound values, so the query that search really issues can be
    // explained afterwards instead of a copy written by hand.
    QList<QPair<QString, QList<QPair<QString, QVariant>>>> seen;
    db::Query::setObserver([&seen](db::Database &, const QString &sql, const QList<QPair<QString, QVariant>> &v) {
        if (sql.contains(QStringLiteral("from dd_spmcb"))) seen.append({sql, v});
    });
    Goods::search(server(), QStringLiteral("艾草精"));
    // Removed before seen goes out of scope, as the observer refers to it.
    db::Query::setObserver(nullptr);
    ASSERT_EQ(seen.size(), 1);
    QSqlQuery plan(server().handle());
    plan.prepare(QStringLiteral("explain query plan ") + seen[0].first);
    for (const auto &[name, value] : seen[0].second) plan.bindValue(name, value);
    ASSERT_TRUE(plan.exec());
    while (plan.next()) {
        // Column 3 of SQLite's query plan is the readable description of a step. One beginning
        // with SCAN and naming dd_spmcb as its second word would be a read of the whole table; a
        // scan of another table, such as the trigram one, is allowed.
        const QString step = plan.value(3).toString();
        EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN ")) && step.section(u' ', 1, 1) == u"dd_spmcb") << step.toStdString();
    }
}

TEST_F(GoodsTest, DeletingOneRecordKeepsOtherBranchesStockWhileDeletingTheListTakesEveryBranch)
{
    add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("总店")));
    add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("分店")));
    add(form(QStringLiteral("B1"), QStringLiteral("火罐"), QStringLiteral("总店")));
    const QList<GoodsRecord> rows = Goods::all(server());

    // rows[0] is A1 of 总店, the first record added.
    Goods::removeOne(server(), rows[0]);
    EXPECT_EQ(column("dd_kcb", "spbh || fdmc"), (QStringList{QStringLiteral("A1分店"), QStringLiteral("B1总店")}));
    EXPECT_EQ(count("dd_spmcb"), 2);

    // Puts the deleted record back, so that A1 again has a record and a stock row in both branches
    // before the list is deleted.
    add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("总店")));
    // Only the branch-A record is listed; the stock rows of its code go in every branch.
    Goods::removeListed(server(), Goods::search(server(), "A1", "总店"));
    EXPECT_EQ(column("dd_kcb", "spbh"), QStringList{QStringLiteral("B1")});
    // The goods record of the other branch stays although its stock row is gone: only the stock
    // side reaches beyond the list.
    EXPECT_EQ(column("dd_spmcb", "spbh || fdmc"), (QStringList{QStringLiteral("A1分店"), QStringLiteral("B1总店")}));
}

TEST_F(GoodsTest, MarksAndStockLookUps)
{
    add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("总店")));
    add(form(QStringLiteral("B1"), QStringLiteral("火罐"), QStringLiteral("总店")));
    const QList<GoodsRecord> rows = Goods::all(server());
    Goods::setAllMarks(server(), true);
    // Marking again what is already marked must neither fail nor count twice.
    Goods::setAllMarks(server(), true);
    EXPECT_EQ(Goods::markedCount(server()), 2);
    Goods::setMark(server(), rows[0].iid, false);
    EXPECT_FALSE(Goods::isMarked(server(), rows[0].iid));
    EXPECT_TRUE(Goods::isMarked(server(), rows[1].iid));
    // Another workstation's marks are its own.
    const QString mine = Workstation::id();
    // Marks are kept under the workstation's id, so changing the id in the session is enough to
    // act as another workstation. It is restored after each use, since later calls read the same
    // session.
    Session::current().WorkstationId = QStringLiteral("another-workstation");
    EXPECT_EQ(Goods::markedCount(server()), 0);
    Goods::setMark(server(), rows[0].iid, true);
    Goods::setMark(server(), rows[0].iid, true);
    Session::current().WorkstationId = mine;
    EXPECT_FALSE(Goods::isMarked(server(), rows[0].iid));
    // Clearing all marks clears those of this workstation. The other one's mark on rows[0] is
    // looked up afterwards and must still be there.
    Goods::setAllMarks(server(), false);
    EXPECT_EQ(Goods::markedCount(server()), 0);
    Session::current().WorkstationId = QStringLiteral("another-workstation");
    EXPECT_EQ(Goods::markedIds(server()), QSet<qint64>{rows[0].iid});
    Session::current().WorkstationId = mine;

    db::Query(server(), "update dd_kcb set kcsl = 7.5 where spbh = 'B1'").exec();
    EXPECT_EQ(Goods::stockOf(server(), "B1"), 7.5);
    // A code without a stock row counts as 0, not as an error.
    EXPECT_EQ(Goods::stockOf(server(), "Z9"), 0.0);

    GoodsForm unit = form(QStringLiteral("C1"), QStringLiteral("纱布"), QStringLiteral("总店"));
    unit.dw = QStringLiteral("包");
    add(unit);
    EXPECT_EQ(Goods::units(server()), QStringList{QStringLiteral("包")});
}

}

namespace {

// Both forms carry the same code for the same branch, which without autoCodeOperator would be a
// change of the stored record and would turn 艾叶 into 火罐. With it, save takes the code as a
// proposal and moves on to 00200002, in spbh and zdspbh alike.
TEST_F(GoodsTest, AGeneratedCodeAnotherWorkstationStoredFirstGivesWayToTheNextFree)
{
    GoodsForm theirs = form(QStringLiteral("00200001"), QStringLiteral("艾叶"));
    theirs.zdspbh = theirs.spbh;
    add(theirs);
    GoodsForm mine = form(QStringLiteral("00200001"), QStringLiteral("火罐"));
    mine.zdspbh = mine.spbh;
    mine.autoCodeOperator = QStringLiteral("002");
    EXPECT_EQ(Goods::save(server(), mine).saved, Goods::Saved::Created);
    EXPECT_EQ(column("dd_spmcb", "spbh || zdspbh || spmc"),
              (QStringList{QStringLiteral("0020000100200001艾叶"), QStringLiteral("0020000200200002火罐")}));
    EXPECT_EQ(column("dd_kcb", "spbh"), (QStringList{QStringLiteral("00200001"), QStringLiteral("00200002")}));

    // A code typed by hand in another branch is not given out again either.
    add(form(QStringLiteral("00200003"), QStringLiteral("姜片"), QStringLiteral("分店")));
    GoodsForm next = form(QStringLiteral("00200003"), QStringLiteral("艾灸条"));
    next.zdspbh = next.spbh;
    next.autoCodeOperator = QStringLiteral("002");
    EXPECT_EQ(Goods::save(server(), next).saved, Goods::Saved::Created);
    EXPECT_EQ(column("dd_spmcb", "spbh || fdmc || spmc", "spmc in ('姜片', '艾灸条')"),
              (QStringList{QStringLiteral("00200003分店姜片"), QStringLiteral("00200004总店艾灸条")}));
}

// Here the clash cannot be seen beforehand: the first record is not yet committed when the second
// is written. The second save has to wait, find the code taken and draw another.
TEST_F(GoodsTest, TwoBranchesGeneratingOneCodeAtOnceGetTwoCodes)
{
    auto generated = [](const QString &name, const QString &branch) {
        GoodsForm f;
        f.spbh = f.zdspbh = QStringLiteral("00200001");
        f.autoCodeOperator = QStringLiteral("002");
        f.spmc = name;
        f.sfkc = QStringLiteral("是");
        f.fdmc = branch;
        return f;
    };
    // Uses the same server through a connection of its own. On a shared connection the second save
    // would belong to the open transaction and would not be held up by it.
    OtherWorkstation other(server().params(), folder->path());
    Goods::SaveResult theirs;
    {
        // This workstation's record is written but not committed while the other branch stores its own.
        db::Transaction held(server());
        add(generated(QStringLiteral("艾叶"), QStringLiteral("总店")));
        other.run({}, [&](db::Database &s, db::Database &) { theirs = Goods::save(s, generated(QStringLiteral("火罐"), QStringLiteral("分店"))); });
        // The commit must come after the other save has run into the open transaction. Committing
        // earlier would let that save find the code already stored, which is the simpler case
        // tested above.
        other.waitUntilBlocked(server());
        held.commit();
    }
    // Waits for the other workstation's work to end and returns its error, if it had one. theirs
    // is written by that work, so it may be read only after this call.
    ASSERT_EQ(other.finish(), QString());
    EXPECT_EQ(theirs.saved, Goods::Saved::Created);
    EXPECT_EQ(column("dd_spmcb", "spbh || zdspbh || fdmc || spmc"),
              (QStringList{QStringLiteral("0020000100200001总店艾叶"), QStringLiteral("0020000200200002分店火罐")}));
}

// Brings a database to the state before automatic codes had to be unique, fills it with a
// duplicate and then migrates it. The upgrade has to settle the duplicate itself, because a unique
// rule could not be set up over it.
TEST_F(GoodsTest, AnOlderDatabaseWithOneAutomaticCodeTwiceKeepsItOnTheFirstRecord)
{
    db::Database older(QStringLiteral("older-goods"));
    TestEngine::openOlderServer(older, folder->file(QStringLiteral("older")), {"inventory-002-unique-automatic-codes"});
    // The first two rows share one automatic code. The last two have none, to show that the new
    // rule lets an empty code occur many times.
    for (const char *row : {"('00200001', '00200001', '总店')", "('00200001', '00200001', '分店')",
                            "('X1', '', '总店')", "('X2', '', '总店')"})
        db::Query(older, QStringLiteral("insert into dd_spmcb(spbh, zdspbh, fdmc) values") + QString::fromUtf8(row)).exec();

    db::migrate(older, db::registeredMigrations(db::Side::Server));
    db::Query q(older, QStringLiteral("select zdspbh from dd_spmcb order by iid"));
    q.exec();
    QStringList automatic;
    while (q.next()) automatic << q.text("zdspbh");
    // Ordered by iid, so the first record stored keeps the code and the second loses it. Only
    // zdspbh is read here.
    EXPECT_EQ(automatic, (QStringList{QStringLiteral("00200001"), QString(), QString(), QString()}));
    // Shows that the rule is in force after the migration, and not just that the old rows were
    // tidied.
    EXPECT_ANY_THROW(db::Query(older, QStringLiteral("insert into dd_spmcb(spbh, zdspbh) values('Y', '00200001')")).exec());
    TestEngine::dispose(older);
}

}
