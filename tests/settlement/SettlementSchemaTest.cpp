/*
 * Checks the rules the settlement tables enforce by themselves, the upgrade of an older database,
 * the workstation's identity and the hand-over to the checkout dialog. The schema tests talk to
 * the database in plain SQL, so keys, defaults and required columns are tested without application
 * code in between. The upgrade test builds a second database from a shortened migration list and
 * then applies the full one. The hand-over test uses no database but changes a process-wide
 * package and dialog handler, so its steps depend on their order.
 */
#include "app/AllMigrations.h"
#include "core/Session.h"
#include "core/Workstation.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "frontdesk/CheckoutHandOver.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QTemporaryDir>

using db::Query;

namespace {

using SettlementSchemaTest = DbTest;

// Must be missing before the upgrade and present after it.
const QStringList NewTables{"zdlshb", "ftxhmxlsb", "tdyyb", "dxjzfjb", "zbjzfjb", "ftjzmxlsb", "ftxhmxb", "ftxhhzb",
                            "tdlsbr", "xfjfhzb", "ftqdbj", "x_jstjb", "sffxlsb", "tdlsb"};

TEST_F(SettlementSchemaTest, KeysGuardWhatOnlyOneWorkstationMayHold)
{
    // The first statement has to succeed and the second has to break a rule because of it, or by
    // leaving out a required column.
    struct Case {
        const char *what;
        const char *first;
        const char *second; // must fail after `first`
    };
    // The cases run in one database and their rows stay, so a new case must not reuse a key
    // already taken in the same table. The work line case changes table and workstation but
    // repeats iid 7, showing that iid alone is the key. The last two cases leave out the
    // workstation instead of repeating a key.
    const Case cases[] = {
        {"a table is chosen by one cashier", "insert into zbjzfjb(fjh, fjmc, workstation) values('A1', 'A1 大厅', 'w1')",
         "insert into zbjzfjb(fjh, fjmc, workstation) values('A1', 'A1 大厅', 'w2')"},
        {"a work line key is taken once", "insert into ftjzmxlsb(iid, fjh, workstation) values(7, 'A1', 'w1')",
         "insert into ftjzmxlsb(iid, fjh, workstation) values(7, 'A2', 'w2')"},
        {"a bill has one header", "insert into ftxhhzb(reallsh) values('XH2612140010001')",
         "insert into ftxhhzb(reallsh) values('XH2612140010001')"},
        {"a bill number is issued once", "insert into zdlshb(zdlsh) values('XH2612140010001')",
         "insert into zdlshb(zdlsh) values('XH2612140010001')"},
        {"one statistics row per method and workstation",
         "insert into x_jstjb(workstation, jsfs, expr1001, expr1002) values('w1', '签单', 0, 0)",
         "insert into x_jstjb(workstation, jsfs, expr1001, expr1002) values('w1', '签单', 1, 1)"},
        {"a work row names its workstation", "insert into ftqdbj(iid, reallsh, workstation) values(1, 'XH1', 'w1')",
         "insert into ftqdbj(iid, reallsh) values(2, 'XH1')"},
        {"a scratch row names its workstation", "insert into tdlsb(workstation, fjh) values('w1', 'A1')",
         "insert into sffxlsb(xmmc) values('茶')"},
    };
    for (const Case &c : cases) {
        // Run outside the expectation: if this statement fails, its exception ends the test rather
        // than passing for the refusal wanted from the second.
        Query(server(), QString::fromUtf8(c.first)).exec();
        EXPECT_THROW(Query(server(), QString::fromUtf8(c.second)).exec(), db::DbError) << c.what;
    }
    // Another workstation keeps statistics rows of its own.
    Query(server(), QStringLiteral("insert into x_jstjb(workstation, jsfs, expr1001, expr1002) values('w2', '签单', 0, 0)"))
        .exec();
}

TEST_F(SettlementSchemaTest, NewLinesStandOnTheBillAndNewBillsAreOwed)
{
    // The inserts leave out iid, hbbz and sfybz, so the values read back are the ones the database
    // fills in.
    Query(server(), QStringLiteral("insert into ftxhmxlsb(fjh, xsje) values('A1', 12.3456)")).exec();
    Query(server(), QStringLiteral("insert into ftxhhzb(reallsh, xsje) values('XH1', 0.1)")).exec();
    // The join has no condition. It yields a single row because each table holds exactly one.
    Query q(server(), QStringLiteral("select l.iid, l.hbbz, l.xsje, h.sfybz from ftxhmxlsb l, ftxhhzb h"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_GT(q.integer(QStringLiteral("iid")), 0);
    EXPECT_EQ(q.text(QStringLiteral("hbbz")), QStringLiteral("N"));
    // Four decimals must survive storage; a column with two would give back 12.35.
    EXPECT_EQ(q.money(QStringLiteral("xsje")).toPlainString(), QStringLiteral("12.3456"));
    EXPECT_EQ(q.text(QStringLiteral("sfybz")), QStringLiteral("否"));
}

// A database made before these tables existed takes them on without losing
// its rows, on either engine.
TEST_F(SettlementSchemaTest, AnExistingDatabaseGainsTheTablesAndKeepsItsRows)
{
    // The migrations the older database has not yet seen. The others are applied first, in their
    // registered order.
    const QStringList added{"frontdesk-003-table-work", "frontdesk-005-work-rows-stamped-off-indexes",
                            "frontdesk-006-return-line-keys",
                            "settlement-001-bills", "settlement-002-workstation-work", "settlement-003-query-indexes",
                            "settlement-004-month-scan-index"};
    QList<db::Migration> before;
    for (const db::Migration &m : db::registeredMigrations(db::Side::Server))
        if (!added.contains(m.id)) before << m;
    // Catches an id in the list that is misspelt or no longer registered. It would filter nothing
    // out, and the two sizes would add up to more than the total.
    ASSERT_EQ(before.size() + added.size(), db::registeredMigrations(db::Side::Server).size());

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("dat"));
    // Opened under a name of its own, beside the fixture's server database.
    db::Database old(QStringLiteral("older"));
    old.open(TestEngine::freshServer(dir.path()));
    db::migrate(old, before);
    // Without this check the later one would prove nothing, as the tables might have been there
    // from the start.
    for (const QString &t : NewTables) EXPECT_FALSE(old.dialect().tableExists(old, t)) << t.toStdString();
    Query(old, QStringLiteral("insert into ftb(fjh, fjmc, fjzt) values('A1', 'A1 大厅', '占用')")).exec();
    Query(old, QStringLiteral("insert into ygtcb(ygxm, zdlsh) values('小王', 'XH1')")).exec();

    // The full list includes the steps already applied, so migrating must pass over those and run
    // just the new ones.
    db::migrate(old, db::registeredMigrations(db::Side::Server));
    for (const QString &t : NewTables) EXPECT_TRUE(old.dialect().tableExists(old, t)) << t.toStdString();
    // The unconditioned join multiplies the matches: one row in each table gives 1, a lost row
    // gives 0 and a doubled one gives 2.
    Query q(old, QStringLiteral("select count(*) from ftb, ygtcb where ftb.fjzt = '占用' and ygtcb.ygxm = '小王'"));
    q.exec();
    EXPECT_EQ(db::scalarInt(q), 1);
    TestEngine::dispose(old);
}

TEST_F(SettlementSchemaTest, TheWorkstationIdIsMadeOnceAndKeptLocally)
{
    const QString first = Workstation::id();
    EXPECT_EQ(first.size(), 36);
    // Drops the id held by the session, so the next read has to find it in the local database.
    Session::reset();
    EXPECT_EQ(Workstation::id(), first);
    EXPECT_EQ(Workstation::ensureId(local()), first);

    // A lost row is made again, and the run takes a test's own id as given.
    Query(local(), QStringLiteral("delete from workstation")).exec();
    // The replacement is a new id, not the old one recovered, and it must be stored at once for
    // the second call to return it.
    const QString again = Workstation::ensureId(local());
    EXPECT_NE(again, first);
    EXPECT_EQ(Workstation::ensureId(local()), again);
    // An id set in the session wins over the one in the local row.
    Session::current().WorkstationId = QStringLiteral("second");
    EXPECT_EQ(Workstation::id(), QStringLiteral("second"));
}

TEST(CheckoutHandOver, ASettledBillTakesThePackageWithIt)
{
    // Sets just these three fields. The table and lines a package belongs to are added after the
    // call where a step needs them.
    auto applyPackage = [] {
        PackageHandOver &p = PackageHandOver::current();
        p.applied = true;
        p.name = QStringLiteral("双人套餐");
        p.count = 2;
    };
    const CheckoutHandOver bill{QStringLiteral("A1"), QStringLiteral("A1 大厅"), Money::fromInt(30), QStringLiteral("w1"),
                                PackageHandOver(), {}, {}};
    applyPackage();
    // With no handler installed, opening the dialog counts as cancelled and the package stays
    // applied.
    setCheckoutDialog({});
    EXPECT_EQ(openCheckoutDialog(nullptr, bill), CheckoutOutcome::Cancelled);
    EXPECT_TRUE(PackageHandOver::current().applied);

    QString seen;
    CheckoutOutcome answer = CheckoutOutcome::Cancelled;
    // The handler holds references to seen and answer, so changing answer later changes what the
    // installed dialog returns.
    setCheckoutDialog([&](QWidget *, const CheckoutHandOver &b) {
        seen = b.tableNumber + u'/' + b.total.toPlainString();
        return answer;
    });
    EXPECT_EQ(openCheckoutDialog(nullptr, bill), CheckoutOutcome::Cancelled);
    EXPECT_EQ(seen, QStringLiteral("A1/30"));
    EXPECT_TRUE(PackageHandOver::current().applied);

    answer = CheckoutOutcome::Settled;
    EXPECT_EQ(openCheckoutDialog(nullptr, bill), CheckoutOutcome::Settled);
    EXPECT_FALSE(PackageHandOver::current().applied);
    // Settling resets the package's count from 2 to 1 as well as clearing its applied mark.
    EXPECT_EQ(PackageHandOver::current().count, 1);

    // A package applied on a table stays until a bill holding that table is settled.
    applyPackage();
    // The package sits on B2 while the bill covers A1, so settling that bill must leave it alone.
    PackageHandOver::current().fjh = QStringLiteral("B2");
    CheckoutHandOver other = bill;
    other.tables = {QStringLiteral("A1")};
    EXPECT_EQ(openCheckoutDialog(nullptr, other), CheckoutOutcome::Settled);
    EXPECT_TRUE(PackageHandOver::current().applied);
    other.tables = {QStringLiteral("A1"), QStringLiteral("B2")};
    EXPECT_EQ(openCheckoutDialog(nullptr, other), CheckoutOutcome::Settled);
    EXPECT_FALSE(PackageHandOver::current().applied);

    // One that put lines on its table goes with the bill that holds them,
    // wherever a change or merge of tables took them.
    applyPackage();
    PackageHandOver::current().fjh = QStringLiteral("B2");
    PackageHandOver::current().lines = {7, 8};
    other.lines = {1, 2};
    EXPECT_EQ(openCheckoutDialog(nullptr, other), CheckoutOutcome::Settled);
    EXPECT_TRUE(PackageHandOver::current().applied);
    other.tables = {QStringLiteral("C3")};
    other.lines = {8, 9};
    EXPECT_EQ(openCheckoutDialog(nullptr, other), CheckoutOutcome::Settled);
    EXPECT_FALSE(PackageHandOver::current().applied);
    // The handler refers to local variables of this test and must be removed before they go out of
    // scope.
    setCheckoutDialog({});
}

} // namespace
