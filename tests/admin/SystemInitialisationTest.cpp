/*
 * Fills tables with a few rows, runs the system reset and counts what is left. Most tests go
 * through SystemInitialisationScreen, where ticked group boxes and the date choose what is
 * cleared, and a few call SystemInitialisation::run directly. A run has a fixed part, done
 * whatever is ticked, and optional groups with their own tables. The walk-in card 0000 is the
 * thread through the fixture: the fixed part spares it and its rows, and the new-cards group does
 * not. Answers must be queued in the prompt before the button is clicked, because the question is
 * asked during the click.
 */
#include "admin/SystemInitialisation.h"
#include "admin/ui/SystemInitialisationScreen.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/ui/DateBox.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QHash>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using db::Query;
using SystemInitialisation::Group;

namespace {

// Adds helpers to make tables, fill them, count rows and run the reset through its screen. Rows of
// one test stay until something deletes them, so a test that repeats its set-up clears the tables
// first.
class SystemInitialisationTest : public DbTest {
protected:
    // Tables of other subsystems get a minimal stand-in, whether or not that
    // subsystem is installed: only their rows matter here.
    void standIn(const char *table, QList<db::Column> columns)
    {
        const QString name = QString::fromLatin1(table);
        // The table may already exist with other columns, so it is dropped before being made again
        // with just the ones the test needs.
        insert(QStringLiteral("drop table if exists ") + name);
        // Callers leave out the iid column, which is added here. The list is taken by value, so
        // the caller's own is not changed.
        columns.prepend(db::id(QStringLiteral("iid")));
        db::createTable(server(), db::Table{name, columns});
    }
    // Runs whatever statement it is given. The tests use it for drop, update and delete as well as
    // for inserts.
    void insert(const QString &sql) { Query(server(), sql).exec(); }
    // The condition is put into the SQL as it stands, without the word where. An empty one counts
    // the whole table.
    int count(const QString &table, const QString &where = QString())
    {
        Query q(server(), QStringLiteral("select count(*) from ") + table + (where.isEmpty() ? QString() : " where " + where));
        q.exec();
        return int(db::scalarInt(q));
    }
    // Cards A001 and A002 beside the walk-in card, which keeps a loss row too.
    void cards()
    {
        // The walk-in card may already be there, so it is inserted just when missing. Either way
        // fkb then holds three cards, the number the tests below rely on.
        if (count(QStringLiteral("fkb"), QStringLiteral("khkh = '0000'")) == 0)
            insert(QStringLiteral("insert into fkb(khkh, khmc) values('0000', 'x')"));
        for (const char *k : {"A001", "A002"})
            insert(QStringLiteral("insert into fkb(khkh, khmc) values('%1', 'x')").arg(QLatin1String(k)));
        insert(QStringLiteral("insert into gsb(khkh) values('A001')"));
        insert(QStringLiteral("insert into gsb(khkh) values('0000')"));
        insert(QStringLiteral("insert into bkpzh(khkh) values('A002')"));
        // This voucher belongs to A001, a card the fixed part deletes, so it shows whether
        // vouchers go with their card.
        insert(QStringLiteral("insert into czpzb(czpzh, khkh) values('CZ1', 'A001')"));
    }
    // Runs "初始化" on a screen set up by `setUp`, answering the question with `yes`.
    void initialise(bool yes, const std::function<void(SystemInitialisationScreen &)> &setUp = {})
    {
        // A new screen for each run, so ticks and dates of an earlier run do not carry over.
        SystemInitialisationScreen screen;
        if (setUp) setUp(screen);
        // Set before the click, since the question comes up while the click is being handled.
        prompt->answers = {yes};
        screen.initialiseButton()->click();
    }
    // Supplies the queued answers and records each message shown, so no real message box waits for
    // a user.
    PromptScope prompt;
};

TEST_F(SystemInitialisationTest, FixedDeletesEmptyChargesAndCardsButKeepTheWalkInCard)
{
    // Tables of subsystems not installed are skipped.
    insert(QStringLiteral("drop table if exists x_jsb"));
    standIn("x_yyb", {db::text("djh")});
    standIn("xhpzh", {db::text("khkh"), db::date("dxhrq")});
    standIn("xhpzhhz", {db::text("khkh"), db::date("drq")});
    standIn("gzkgs", {db::text("khkh")});
    cards();
    insert(QStringLiteral("insert into x_yyb(djh) values('YY1')"));
    insert(QStringLiteral("insert into xhpzh(khkh) values('A001')"));
    insert(QStringLiteral("insert into xhpzhhz(khkh) values('A001')"));
    insert(QStringLiteral("insert into gzkgs(khkh) values('A001')"));

    SystemInitialisationScreen screen;
    // The screen is never shown here, so visibility is asked relative to it: would the box appear
    // if the screen did?
    EXPECT_FALSE(screen.selectionBox()->isVisibleTo(&screen));
    EXPECT_TRUE(screen.allRadio()->isChecked());
    EXPECT_EQ(screen.dateBox()->date(), QDate::currentDate());
    prompt->answers = {true};
    screen.initialiseButton()->click();

    // Exactly two messages: the question, then the report of success.
    ASSERT_EQ(prompt->shown.size(), 2);
    EXPECT_EQ(prompt->shown[0].kind, QStringLiteral("question"));
    EXPECT_EQ(prompt->shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(prompt->shown[0].text, QStringLiteral("您确定要初始化吗？"));
    EXPECT_EQ(prompt->shown[1].title, QStringLiteral("系统提示"));
    EXPECT_EQ(prompt->shown[1].text, QStringLiteral("系统初始化完毕!"));
    for (const char *t : {"x_yyb", "xhpzh", "xhpzhhz", "gzkgs", "bkpzh"}) EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
    // Of the three cards just 0000 is left, and its loss row stays with it.
    EXPECT_EQ(count(QStringLiteral("fkb")), 1);
    EXPECT_EQ(count(QStringLiteral("fkb"), QStringLiteral("khkh = '0000'")), 1);
    EXPECT_EQ(count(QStringLiteral("gsb"), QStringLiteral("khkh = '0000'")), 1);
    // Top-up vouchers belong to an optional group that was not ticked, so this row outlives its
    // card.
    EXPECT_EQ(count(QStringLiteral("czpzb")), 1);
    // The reset reports the tables it had to skip. With no options it does the fixed part alone,
    // which still names x_jsb, dropped at the start.
    EXPECT_TRUE(SystemInitialisation::run(server(), {}).contains(QStringLiteral("x_jsb")));
}

// A card's own rows go with the card: a new card of the number is not born
// lost and shows no old photo. History keeps to its own groups.
TEST_F(SystemInitialisationTest, RowsOfADeletedCardGoWithIt)
{
    cards();
    insert(QStringLiteral("update gsb set gsflag = 'Y' where khkh = 'A001'"));
    // Both a card that will be deleted and the walk-in card get rows, so the checks can tell
    // deletion by card from emptying the table.
    for (const char *k : {"A001", "0000"}) {
        insert(QStringLiteral("insert into x_tpb(khkh, khxm) values('%1', 'x')").arg(QLatin1String(k)));
        insert(QStringLiteral("insert into fyjfb(khkh, kdhjf) values('%1', 5)").arg(QLatin1String(k)));
    }
    // A history row of the same card. It belongs to an optional group, so deleting the card must
    // leave it alone.
    insert(QStringLiteral("insert into jfdhmxb(khkh, bcdhjf, rq) values('A001', 5, '2026-12-01')"));
    initialise(true);
    for (const char *t : {"gsb", "x_tpb", "fyjfb"}) {
        EXPECT_EQ(count(QString::fromLatin1(t), QStringLiteral("khkh = 'A001'")), 0) << t;
        EXPECT_EQ(count(QString::fromLatin1(t), QStringLiteral("khkh = '0000'")), 1) << t;
    }
    EXPECT_EQ(count(QStringLiteral("czpzb")), 1);
    EXPECT_EQ(count(QStringLiteral("jfdhmxb")), 1);

    // Ticking new cards goes further than the fixed part: 0000 and its rows are removed too, so
    // the four tables end up empty.
    initialise(true, [](SystemInitialisationScreen &s) { s.groupBox(Group::NewCards)->setChecked(true); });
    for (const char *t : {"fkb", "gsb", "x_tpb", "fyjfb"}) EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
}

TEST_F(SystemInitialisationTest, AnsweringNoChangesNothing)
{
    cards();
    initialise(false, [](SystemInitialisationScreen &s) { s.groupBox(Group::NewCards)->setChecked(true); });
    // One message means that the question was asked and no report followed it.
    EXPECT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(count(QStringLiteral("fkb")), 3);
    EXPECT_EQ(count(QStringLiteral("bkpzh")), 1);
}

TEST_F(SystemInitialisationTest, EachOptionalGroupEmptiesItsOwnTables)
{
    // For each group, kept names tables of other groups, so a group that clears too much is caught
    // as surely as one that clears too little.
    struct Case {
        Group group;
        QStringList emptied;
        QStringList kept;
    };
    const QList<Case> cases{
        {Group::NewCards, {"fkb", "gsb", "bkpzh"}, {"czpzb", "qddwb", "tcmlb"}},
        {Group::TopUpVouchers, {"czpzb"}, {"gsb", "qddwb", "tcmlb"}},
        {Group::Commissions, {"ygtcb"}, {"gsb", "czpzb"}},
        {Group::Packages, {"tcmlb", "tcszb"}, {"qddwb", "gsb", "czpzb"}},
        {Group::CreditUnits, {"qddwb"}, {"tcmlb", "gsb", "czpzb"}},
    };
    // Made once, before the loop. Each round afterwards just deletes and refills the rows.
    standIn("qddwb", {db::text("dwbh"), db::text("dwmc")});
    standIn("tcmlb", {db::text("tcmc")});
    standIn("tcszb", {db::text("tcmc"), db::text("xmmc")});
    for (const Case &c : cases) {
        // Leftovers of the previous group are cleared so that each round starts from the same
        // rows. That includes 0000, which cards() then puts back.
        for (const char *t : {"fkb", "gsb", "bkpzh", "czpzb", "qddwb", "tcmlb", "tcszb", "ygtcb"})
            insert(QStringLiteral("delete from ") + QLatin1String(t));
        cards();
        insert(QStringLiteral("insert into qddwb(dwbh, dwmc) values('01', 'u')"));
        insert(QStringLiteral("insert into tcmlb(tcmc) values('p')"));
        insert(QStringLiteral("insert into tcszb(tcmc, xmmc) values('p', 'i')"));
        insert(QStringLiteral("insert into ygtcb(ygxm) values('w')"));
        initialise(true, [&c](SystemInitialisationScreen &s) { s.groupBox(c.group)->setChecked(true); });
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("系统初始化完毕!"));
        for (const QString &t : c.emptied) EXPECT_EQ(count(t), 0) << t.toStdString() << " group " << int(c.group);
        // For gsb, more than zero is the right test: the row of A001 goes in each run with its
        // card, and the row of 0000 is what remains.
        for (const QString &t : c.kept) EXPECT_GT(count(t), 0) << t.toStdString() << " group " << int(c.group);
    }
}

TEST_F(SystemInitialisationTest, ConsumptionTablesKeepRowsAfterTheDateAndFreeEveryTable)
{
    const char *dated[] = {"ftxhmxlsb", "ftjzmxlsb", "ftxhhzb", "ftxhmxb"};
    // One table is occupied and one reserved, so freeing is tried from both states.
    insert(QStringLiteral("insert into ftb(fjh, fjzt) values('1', '占用')"));
    insert(QStringLiteral("insert into ftb(fjh, fjzt) values('2', '预订')"));
    insert(QStringLiteral("insert into dxjzfjb(fjh, fjmc, workstation) values('1', '1', 'w')"));
    // A choice for checkout of a workstation that is gone, with its work lines.
    insert(QStringLiteral("insert into zbjzfjb(fjh, fjmc, workstation) values('2', '2', 'gone')"));
    const QDate today = QDate::currentDate();
    // All four statements take the date as :d. Two also need an iid as :n and one a text number as
    // :r, which is why the loop binds those two by looking for them in the SQL.
    const QHash<QString, QString> inserts{
        {"ftxhmxlsb", "insert into ftxhmxlsb(fjh, djrq) values('1', :d)"},
        {"ftjzmxlsb", "insert into ftjzmxlsb(iid, fjh, djrq, workstation) values(:n, '1', :d, 'w')"},
        {"ftxhhzb", "insert into ftxhhzb(reallsh, fjh, djrq) values(:r, '1', :d)"},
        {"ftxhmxb", "insert into ftxhmxb(iid, fjh, djrq) values(:n, '1', :d)"}};
    for (const char *t : {"ftxhmxlsb", "ftjzmxlsb", "ftxhhzb", "ftxhmxb"})
        for (int back : {0, 1, 2}) {
            const QString sql = inserts.value(QString::fromLatin1(t));
            Query q(server(), sql);
            q.bind(QStringLiteral("d"), today.addDays(-back));
            // back + 1 gives the numbers 1, 2 and 3 for today, yesterday and the day before.
            if (sql.contains(QLatin1String(":n"))) q.bind(QStringLiteral("n"), back + 1);
            if (sql.contains(QLatin1String(":r"))) q.bind(QStringLiteral("r"), QStringLiteral("XH%1").arg(back));
            q.exec();
        }

    initialise(true, [&](SystemInitialisationScreen &s) {
        s.groupBox(Group::Consumption)->setChecked(true);
        // The chosen day itself is cleared. With yesterday as the date, the rows of yesterday and
        // the day before go and today's row stays.
        s.dateBox()->setDate(today.addDays(-1));
    });

    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("系统初始化完毕!"));
    for (const char *t : dated) {
        // Of three rows per table one is left, and its date must be today's, so it is the right
        // one that survived.
        EXPECT_EQ(count(QString::fromLatin1(t)), 1) << t;
        Query q(server(), QStringLiteral("select djrq from %1").arg(QLatin1String(t)));
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.date(QStringLiteral("djrq")), today) << t;
    }
    EXPECT_EQ(count(QStringLiteral("ftb"), QStringLiteral("fjzt = '空闲'")), 2);
    // Every table is free: no choice of the front cashier is left.
    for (const char *t : {"dxjzfjb", "zbjzfjb"}) EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
}

TEST_F(SystemInitialisationTest, EveryFrontDeskAndSettlementTableItNamesIsThere)
{
    SystemInitialisation::Options all;
    // Walks the enum by number, which works as long as its values are consecutive and NewCards and
    // CreditUnits are its two ends. A group added outside them would not be tried.
    for (int g = int(Group::NewCards); g <= int(Group::CreditUnits); ++g) all.groups << Group(g);
    all.upTo = QDate::currentDate();
    // A table the reset cannot find is skipped and named in this list instead of failing, so a
    // misspelt name would leave its rows behind unnoticed. The loop below catches that for the
    // tables it lists.
    const QStringList skipped = SystemInitialisation::run(server(), all);
    for (const char *t : {"ftb", "sfxmb", "cpkcb", "fwydjb", "qddwb", "tcmlb", "tcszb", "tdyyb", "dxjzfjb", "zbjzfjb",
                          "ftjzmxlsb", "ftxhmxlsb", "ftxhhzb", "ftxhmxb", "ygtcb", "jfdhmxb", "xhpzh", "xhpzhhz"})
        EXPECT_FALSE(skipped.contains(QString::fromLatin1(t))) << t;
}

TEST_F(SystemInitialisationTest, MissingDateStopsBeforeAnythingIsDeleted)
{
    cards();
    initialise(true, [](SystemInitialisationScreen &s) {
        s.groupBox(Group::Consumption)->setChecked(true);
        // Empties the date after ticking the one group here that needs it.
        s.dateBox()->setText(QString());
    });
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("日期不能为空!"));
    // All three cards are still there, so the date is checked before the fixed part deletes
    // anything.
    EXPECT_EQ(count(QStringLiteral("fkb")), 3);
    EXPECT_EQ(count(QStringLiteral("bkpzh")), 1);
}

TEST_F(SystemInitialisationTest, FailingStatementUndoesTheWholeRunAndSaysSo)
{
    // A table of the consumption group without its date column makes its delete fail.
    standIn("dxjzfjb", {db::text("fjh")});
    // Both tables are remade without djrq, the column used to pick consumption rows by date.
    standIn("ftxhmxlsb", {db::text("fjh")});
    cards();
    insert(QStringLiteral("insert into dxjzfjb(fjh) values('1')"));
    initialise(true, [](SystemInitialisationScreen &s) { s.groupBox(Group::Consumption)->setChecked(true); });

    ASSERT_EQ(prompt->shown.size(), 2);
    // The second message is an error and not the report of success.
    EXPECT_EQ(prompt->shown[1].title, QStringLiteral("错误"));
    EXPECT_NE(prompt->lastMessage(), QStringLiteral("系统初始化完毕!"));
    // The fixed deletes must be undone as well as those of the failing group, so the run has to be
    // a single transaction.
    EXPECT_EQ(count(QStringLiteral("fkb")), 3);
    EXPECT_EQ(count(QStringLiteral("bkpzh")), 1);
    EXPECT_EQ(count(QStringLiteral("dxjzfjb")), 1);
}

TEST_F(SystemInitialisationTest, RunWithoutADateForConsumptionIsRefused)
{
    SystemInitialisation::Options o;
    o.groups = {Group::Consumption};
    // The screen answers a missing date with a message. A direct caller gets an exception, because
    // running without a limit is not a choice it can make by accident.
    EXPECT_THROW(SystemInitialisation::run(server(), o), std::invalid_argument);
}

}
