// The prefix search helper, rows read by name, the long-list model and the engine statistics of
// the database layer, on the engine under test.
#include "core/Money.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/KeyedList.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "core/db/Rows.h"
#include "core/db/RowsModel.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

using namespace db;

namespace {

class SearchAndLists : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Transaction t(server());
        createTable(server(), Table{"t_name", {id("iid"), text("mc")}});
        createIndex(server(), "t_name", {"mc"});
        for (const QString &v : values) Query(server(), "insert into t_name(mc) values(:v)").bind("v", v).exec();
        t.commit();
    }

    QSet<QString> matching(const QString &typed)
    {
        const PrefixMatch m("mc", typed);
        Query q(server(), "select mc from t_name where 1 = 1" + m.andCondition());
        m.bind(q);
        q.exec();
        QSet<QString> out;
        while (q.next()) out << q.text(0);
        return out;
    }

    const QStringList values{"ABc",   "abd",  "ab",     "ab中", QString::fromUcs4(U"ab\U00020000x"), "ac", "a",
                             "AB%x",  "ab_y", "ab\\z",  "张三", "张三丰",                          "张", "章", "12345",
                             "12399", "124"};
};

} // namespace

TEST_F(SearchAndLists, PrefixMatchFindsWhatALikeWouldAndNothingElse)
{
    const QList<QPair<QString, QStringList>> cases{
        {"ab", {"ABc", "abd", "ab", "ab中", QString::fromUcs4(U"ab\U00020000x"), "AB%x", "ab_y", "ab\\z"}},
        {"AB", {"ABc", "abd", "ab", "ab中", QString::fromUcs4(U"ab\U00020000x"), "AB%x", "ab_y", "ab\\z"}},
        {"ab%", {"AB%x"}}, // typed wildcards are plain characters
        {"ab_", {"ab_y"}},
        {"ab\\", {"ab\\z"}},
        {"张三", {"张三", "张三丰"}},
        {"123", {"12345", "12399"}},
        {"x", {}},
    };
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(matching(typed), QSet<QString>(expected.begin(), expected.end())) << typed.toStdString();
}

TEST_F(SearchAndLists, AnEmptyBoxGivesNoCondition)
{
    const PrefixMatch m("mc", "");
    EXPECT_TRUE(m.condition().isEmpty());
    EXPECT_TRUE(m.andCondition().isEmpty());
    EXPECT_EQ(matching("").size(), values.size());
}

namespace {

// A list of 3 pages and a bit, with ties on every key but the id: names that
// differ in case only, and numbers with nulls among them.
class KeyedLists : public DbTest {
protected:
    static constexpr int Total = 3 * RowsModel::Batch + 7;
    void SetUp() override
    {
        DbTest::SetUp();
        createTable(server(), Table{"t_list", {id("iid"), text("mc"), integer("v"), integer("g")}});
        fill();
    }
    // The rows anew, with new ids.
    void fill()
    {
        Transaction t(server());
        Query(server(), "delete from t_list").exec();
        Query ins(server(), "insert into t_list(mc, v, g) values(:mc, :v, :g)");
        for (int i = 0; i < Total; ++i) {
            ins.bind("mc", QStringLiteral("%1%2").arg(i % 2 ? "N" : "n").arg(i % 50, 2, 10, QLatin1Char('0')));
            if (i % 7 == 0) ins.bindNull("v");
            else ins.bind("v", i % 13);
            ins.bind("g", i % 2).exec();
        }
        t.commit();
    }

    static QStringList idsOf(RowsModel &model)
    {
        QStringList ids;
        for (int r = 0; r < model.rowCount(); ++r) ids << model.text(r, "iid");
        return ids;
    }
};

} // namespace

// Page after page, each its own statement, the rows come once each and in
// the order one statement sorting them all gives, whatever the keys' direction,
// nulls among them, or parts merged.
TEST_F(KeyedLists, PagesGiveEveryRowOnceInTheListsOrder)
{
    using K = KeyedList::Key;
    const K id{.column = "iid", .field = "iid"}, idDown{.column = "iid", .field = "iid", .descending = true};
    const K name{.column = "mc", .field = "mc"}, code{.column = "mc", .field = "mc", .code = true};
    const K number{.column = "v", .field = "v", .nullable = true};
    const K numberDown{.column = "v", .field = "v", .descending = true, .nullable = true};
    const QString all = "select iid, mc, v from t_list where 1 = 1";
    const struct {
        const char *what;
        QStringList parts;
        QList<K> keys;
    } cases[] = {
        {"name", {all}, {name, id}},
        {"name down", {all}, {K{.column = "mc", .field = "mc", .descending = true}, idDown}},
        {"code", {all}, {code, id}},
        {"number with nulls", {all}, {number, id}},
        {"number with nulls down, id up", {all}, {numberDown, id}},
        {"number down, name, id", {all}, {numberDown, name, id}},
        {"two parts merged", {all + " and g = 0", all + " and g = 1"}, {code, id}},
        {"two parts merged, nulls", {all + " and g = 0", all + " and g = 1"}, {number, idDown}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = std::make_shared<KeyedList>(server(), c.parts, c.keys);
        // One statement, no page: the engine's own order.
        QStringList expected;
        for (const Row &r : list->rest()) expected << r.value("iid");
        ASSERT_EQ(expected.size(), Total);

        RowsModel model(QList<RowsModel::Column>{{"iid", "iid"}});
        model.show(list);
        EXPECT_EQ(model.rowCount(), RowsModel::Batch);
        while (model.canFetchMore({})) model.fetchMore({});
        EXPECT_EQ(idsOf(model), expected);

        // A print reads the rest at once from where the grid stands.
        model.show(list);
        model.fetchMore({});
        EXPECT_EQ(model.allRows().size(), Total);
        EXPECT_EQ(idsOf(model), expected);
    }
}

// An empty value is the smallest on both engines: first going up, last going
// down, in a list read whole, page by page (a page ending among them), merged
// from parts, and in an order read once (sorted by the engine, or here for an
// amount); each row shows once.
TEST_F(KeyedLists, EmptyValuesAreTheSmallestOnBothEnginesAndPagesCrossThemOnce)
{
    Query(server(), "update t_list set v = null where iid % 3 = 0").exec();
    Query(server(), "update t_list set v = -v where iid % 5 = 0").exec();
    struct Stored {
        qint64 id;
        std::optional<qint64> v;
    };
    QList<Stored> stored;
    Query read(server(), "select iid, v from t_list");
    read.exec();
    while (read.next()) stored << Stored{read.integer(0), read.isNull(1) ? std::nullopt : std::optional(read.integer(1))};
    const auto expected = [&](bool descending) {
        QList<Stored> sorted = stored;
        std::sort(sorted.begin(), sorted.end(), [&](const Stored &a, const Stored &b) {
            if (a.v != b.v) return descending ? b.v < a.v : a.v < b.v; // an empty optional is the smallest
            return a.id < b.id;
        });
        QStringList ids;
        for (const Stored &r : sorted) ids << QString::number(r.id);
        return ids;
    };
    using K = KeyedList::Key;
    const K id{.column = "iid", .field = "iid"};
    const QString all = "select iid, mc, v from t_list where 1 = 1";
    for (const bool descending : {false, true})
        for (const auto &[changes, amount] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}})
            for (const QStringList &parts : {QStringList{all}, QStringList{all + " and g = 0", all + " and g = 1"}}) {
                SCOPED_TRACE(testing::Message() << (descending ? "down" : "up") << (changes ? ", read once" : "")
                                                << (amount ? " as an amount" : "") << ", " << parts.size() << " part(s)");
                const K number{.column = "v", .field = "v", .descending = descending, .nullable = true, .changes = changes,
                               .amount = amount};
                const auto list = std::make_shared<KeyedList>(server(), parts, QList<K>{number, id});
                QStringList whole;
                for (const Row &r : list->rest()) whole << r.value("iid");
                EXPECT_EQ(whole, expected(descending));
                RowsModel model(QList<RowsModel::Column>{{"iid", "iid"}});
                model.show(list);
                while (model.canFetchMore({})) model.fetchMore({});
                EXPECT_EQ(idsOf(model), expected(descending));
            }
}

// A key that other workstations change fixes the list when it is made: rows
// whose key changed after it was shown come once, in their place of that
// moment, with the sums of that moment, on the same pages in two parts; rows
// deleted since are left out, a whole page of them too, and the rest follow;
// a row added since is not in the list.
TEST_F(KeyedLists, AChangingKeyKeepsTheRowsAndOrderOfTheMomentShown)
{
    using K = KeyedList::Key;
    const K id{.column = "iid", .field = "iid"};
    const K changing{.column = "v", .field = "v", .descending = true, .nullable = true, .changes = true};
    const QString all = "select iid, mc, v from t_list where 1 = 1";
    const QList<QStringList> partings{{all}, {all + " and g = 0", all + " and g = 1"}};
    for (const QStringList &parts : partings) {
        SCOPED_TRACE(parts.size());
        Query sum(server(), "select sum(v) from t_list where iid > :none");
        sum.bind("none", 0).exec();
        const Money before = scalarMoney(sum);
        const auto list = std::make_shared<KeyedList>(server(), parts, QList<K>{changing, id}, KeyedList::Binder(),
                                                      QStringList{"v"});
        ASSERT_EQ(list->sums().size(), 1);
        EXPECT_EQ(list->sums().first(), before);
        QStringList expected;
        for (const Row &r : KeyedList(server(), parts, {K{.column = "v", .field = "v", .descending = true, .nullable = true}, id}).rest())
            expected << r.value("iid");
        ASSERT_EQ(expected.size(), Total);
        EXPECT_EQ(KeyedList(server(), {parts.first() + " and iid < 0"}, {changing, id}).size(), 0);

        RowsModel model(QList<RowsModel::Column>{{"iid", "iid"}});
        model.show(list);
        ASSERT_EQ(model.rowCount(), RowsModel::Batch);
        const QString firstShown = expected.first(), lastToCome = expected.last();
        Query(server(), "update t_list set v = -100 where iid = :i").bind("i", firstShown.toLongLong()).exec();
        Query(server(), "update t_list set v = 100 where iid = :i").bind("i", lastToCome.toLongLong()).exec();
        Query(server(), "insert into t_list(mc, v, g) values('new', 50, 0)").exec();
        const QStringList gone = expected.mid(RowsModel::Batch, RowsModel::Batch + 1);
        {
            Transaction t(server());
            for (const QString &i : gone) Query(server(), "delete from t_list where iid = :i").bind("i", i.toLongLong()).exec();
            t.commit();
        }
        while (model.canFetchMore({})) model.fetchMore({});
        QStringList left = expected;
        for (const QString &i : gone) left.removeOne(i);
        EXPECT_EQ(idsOf(model), left);
        // A print from where the grid stood reads the same.
        model.show(list);
        EXPECT_EQ(model.allRows().size(), left.size());
        EXPECT_EQ(idsOf(model), left);
        fill();
    }
}

// A list on screen holds nothing on the connection: another statement runs at
// its own cost (the list reads nothing for it), and another workstation can
// take the table for itself at once.
TEST_F(KeyedLists, AListShownHoldsNothingOnTheConnection)
{
    RowsModel model({{"mc", "名称"}, {"nosuch", "无"}});
    model.show(std::make_shared<KeyedList>(server(), QStringList{"select iid, mc from t_list where 1 = 1"},
                                           QList<KeyedList::Key>{{.column = "mc", .field = "mc"}, {.column = "iid", .field = "iid"}}));
    EXPECT_EQ(model.rowCount(), RowsModel::Batch);
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid());

    Query count(server(), "select count(*) from t_list");
    count.exec();
    EXPECT_EQ(scalarInt(count), Total);
    EXPECT_EQ(model.rowCount(), RowsModel::Batch);
    EXPECT_TRUE(model.canFetchMore({}));

    ConnectParams p = server().params();
    p.busyTimeoutMs = 0;
    Database other("keyed-lists-other");
    other.open(p);
    {
        Transaction t(other);
        if (other.engine() == Engine::PostgreSQL) {
            Query(other, "set local lock_timeout = 200").exec();
            Query(other, "lock table t_list in access exclusive mode").exec();
        } else {
            // Taking the write lock and writing: an open read would hold it off.
            Query(other, "update t_list set g = g where iid = 1").exec();
        }
        t.commit();
    }
    other.close();

    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * RowsModel::Batch);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));
}

// A read whose row fails part-way through the result (the value of a late row
// cannot be computed, as a connection lost mid-read ends it) is that error on
// every road that reads rows: none of them takes it for the end of the list,
// and the grid keeps no part of the page that failed.
TEST_F(KeyedLists, AReadEndedByAnErrorIsThatErrorOnEveryRoad)
{
    Query at(server(), "select iid from t_list order by iid");
    at.exec();
    const Rows ids = fetchRows(at);
    ASSERT_EQ(ids.size(), Total);
    // Computed row by row in the list's order: SQLite walks the rows by their
    // key; PostgreSQL postpones a volatile value past its sort (and computes
    // it for the order read once too, which needs no such value).
    const auto failingAt = [&](int place, bool sorted = true) {
        const QString bad = ids[place]["iid"];
        const QString postponed = sorted ? QStringLiteral(" + cast(random() * 0 as integer)") : QString();
        return "select iid, mc, v, "
            + (server().engine() == Engine::PostgreSQL
                   ? QStringLiteral("100 / (iid - %1%2)").arg(bad, postponed)
                   : QStringLiteral("case when iid = %1 then abs(iid * 0 - 9223372036854775807 - 1) else 0 end").arg(bad))
            + " as f from t_list where 1 = 1";
    };
    const QString part = failingAt(450);
    using K = KeyedList::Key;
    const K id{.column = "iid", .field = "iid"};
    const auto keyed = std::make_shared<KeyedList>(server(), QStringList{part}, QList<K>{id});
    const KeyedList readOnce(server(), {failingAt(450, false)},
                             {K{.column = "v", .field = "v", .nullable = true, .changes = true}, id});
    ASSERT_EQ(readOnce.size(), Total);

    const struct {
        const char *road;
        std::function<void()> read;
    } roads[] = {
        {"a query read to its end", [&] {
             Query q(server(), part + " order by iid");
             q.exec();
             fetchRows(q);
         }},
        {"a keyed list's rest", [&] { keyed->rest(); }},
        {"a list whose order was read once", [&] { readOnce.rest(); }},
        {"a grid's print", [&] {
             RowsModel model(QList<RowsModel::Column>{{"iid", "iid"}});
             model.show(keyed);
             model.allRows();
         }},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        EXPECT_THROW(r.read(), DbError);
    }

    // Page by page: the page that fails shows nothing of itself, and the list
    // still has more to read.
    RowsModel model(QList<RowsModel::Column>{{"iid", "iid"}});
    model.show(keyed);
    int shown = model.rowCount();
    bool failed = false;
    while (!failed && model.canFetchMore({})) {
        shown = model.rowCount();
        try {
            model.fetchMore({});
        } catch (const DbError &) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(model.rowCount(), shown);
    EXPECT_LE(shown, 450);
    EXPECT_TRUE(model.canFetchMore({}));
    EXPECT_EQ(idsOf(model).last(), ids[shown - 1]["iid"]);

    // A first page that fails leaves the grid empty, reading nothing more by itself.
    EXPECT_THROW(model.show(std::make_shared<KeyedList>(server(), QStringList{failingAt(50)}, QList<K>{id})), DbError);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));
}

// Rows read as text by name: each kind of cell as Query::text() gives it, the
// rows of one result sharing one store, and a row changed on its own.
TEST_F(SearchAndLists, RowsReadEveryCellAsTextByName)
{
    {
        Transaction t(server());
        createTable(server(), Table{"t_cells", {id("iid"), text("mc"), money("ye"), real("sl"), date("drq"), timestamp("sj")}});
        Query(server(), "insert into t_cells(mc, ye, sl, drq, sj) values(:mc, :ye, :sl, :d, :sj)")
            .bind("mc", QStringLiteral("张三"))
            .bind("ye", *Money::parse(QStringLiteral("12.5")))
            .bind("sl", 1.25)
            .bind("d", QDate(2026, 12, 14))
            .bind("sj", QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)))
            .exec();
        Query(server(), "insert into t_cells(mc) values('')").exec();
        Query(server(), "insert into t_cells(mc) values(null)").exec();
        Query(server(), "insert into t_cells(mc, ye, sl) values(:mc, :ye, :sl)")
            .bind("mc", QString::fromUcs4(U"ab\U00020000x"))
            .bind("ye", *Money::parse(QStringLiteral("-0.0001")))
            .bind("sl", 0.1 + 0.2)
            .exec();
        t.commit();
    }
    // Every kind of cell a list keeps reads as the query's text gives it,
    // whichever way the engine's driver hands it over.
    const QString columns = "mc, ye, sl, drq, sj, iid, cast(iid as bigint) as big, (iid > 1) as flag, cast(mc as "
                            "varchar(20)) as plain, ye * 2 as doubled, cast(sl as varchar(30)) as sltext";
    const int n = 11;
    QList<QStringList> texts;
    {
        Query each(server(), "select " + columns + " from t_cells order by iid");
        each.exec();
        while (each.next()) {
            QStringList row;
            for (int c = 0; c < n; ++c) row << each.text(c);
            texts << row;
        }
    }
    Query q(server(), "select mc as MC, " + columns.mid(4) + " from t_cells order by iid");
    q.exec();
    const Rows rows = fetchRows(q);
    ASSERT_EQ(rows.size(), 4);
    ASSERT_EQ(rows[0].keys(), (QStringList{"mc", "ye", "sl", "drq", "sj", "iid", "big", "flag", "plain", "doubled", "sltext"}));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < n; ++c) {
            EXPECT_EQ(rows[r].value(rows[r].keys()[c]), texts[r][c]) << r << "," << c;
            EXPECT_EQ(rows[r].isNull(rows[r].keys()[c]), texts[r][c].isNull()) << r << "," << c;
        }
    EXPECT_EQ(rows[3]["mc"], QString::fromUcs4(U"ab\U00020000x"));
    EXPECT_EQ(rows[0]["mc"], "张三");
    EXPECT_EQ(rows[0]["drq"], "2026-12-14");
    EXPECT_FALSE(rows[1].isNull("mc"));
    EXPECT_TRUE(rows[2].isNull("mc"));
    EXPECT_TRUE(rows[2]["mc"].isEmpty());
    // Names are kept lower-case and looked up as such; a missing one gives the fallback.
    EXPECT_FALSE(rows[0].contains("MC"));
    EXPECT_TRUE(rows[0].value("nosuch").isNull());
    EXPECT_EQ(rows[0].value("nosuch", "-"), "-");

    Row changed = rows[0];
    changed.insert("mc", "李四");
    changed.insert("extra", "1");
    EXPECT_EQ(changed["mc"], "李四");
    EXPECT_EQ(changed["ye"], rows[0]["ye"]);
    EXPECT_EQ(changed["extra"], "1");
    EXPECT_EQ(rows[0]["mc"], "张三");
    EXPECT_FALSE(rows[0].contains("extra"));
    EXPECT_EQ(rows[1]["mc"], "");
    EXPECT_FALSE(changed == rows[0]);
    EXPECT_TRUE(rows[0] == rows[0]);
    EXPECT_EQ((Row{{"a", "1"}, {"b", "2"}}).keys(), (QStringList{"a", "b"}));
}

// A long result fills its store block after block: every cell reads back as
// it went in, text, empty or null, on either side of a block's edge, and a
// row of a later block changed on its own keeps its other cells.
TEST(RowStore, CellsReadBackAcrossBlocks)
{
    auto table = std::make_shared<RowTable>(std::make_shared<const RowColumns>(QStringList{"k", "t", "n"}));
    const int rows = 2 * RowTable::BlockRows + 3;
    auto textOf = [](int r) { return r % 9 == 0 ? QString(u""_qs) : QString(r % 13, u'字') + QString::number(r); };
    for (int r = 0; r < rows; ++r) {
        table->append(QString::number(r));
        table->append(textOf(r));
        table->append(r % 5 == 0 ? QString() : QStringLiteral("n%1").arg(r), r % 5 == 0);
    }
    ASSERT_EQ(table->rowCount(), rows);
    for (const int r : {0, 1, RowTable::BlockRows - 1, RowTable::BlockRows, RowTable::BlockRows + 1, 2 * RowTable::BlockRows,
                        rows - 1}) {
        const Row row(table, r);
        EXPECT_EQ(row["k"], QString::number(r)) << r;
        EXPECT_EQ(row["t"], textOf(r)) << r;
        EXPECT_FALSE(row.isNull("t")) << r;
        EXPECT_EQ(row.isNull("n"), r % 5 == 0) << r;
        EXPECT_EQ(row["n"], r % 5 == 0 ? QString() : QStringLiteral("n%1").arg(r)) << r;
    }
    int wrong = 0;
    for (int r = 0; r < rows; ++r)
        wrong += table->cell(r, 0) != QString::number(r) || table->cell(r, 1) != textOf(r) || table->isNull(r, 2) != (r % 5 == 0);
    EXPECT_EQ(wrong, 0);

    Row changed(table, RowTable::BlockRows + 1);
    changed.insert("t", "改");
    EXPECT_EQ(changed["k"], QString::number(RowTable::BlockRows + 1));
    EXPECT_EQ(changed["t"], "改");
    EXPECT_EQ(Row(table, RowTable::BlockRows + 1)["t"], textOf(RowTable::BlockRows + 1));
}

// A SQLite file that grew without statistics gets them when it is opened.
TEST(SqliteStatistics, AGrownFileIsAnalysedOnOpen)
{
    QTemporaryDir dir;
    ConnectParams p;
    p.engine = Engine::SQLite;
    p.sqliteFile = QDir(dir.path()).filePath("grown.db");
    auto statistics = [](Database &db) {
        Query q(db, "select count(*) from sqlite_master where name = 'sqlite_stat1'");
        q.exec();
        if (scalarInt(q) == 0) return qint64(0);
        Query rows(db, "select count(*) from sqlite_stat1");
        rows.exec();
        return scalarInt(rows);
    };
    {
        Database db("grown");
        db.open(p);
        Query(db, "create table schema_version(id integer)").exec(); // a file of this program
        Query(db, "create table t(a text, b text)").exec();
        Query(db, "create index ix_t_a on t(a)").exec();
        EXPECT_EQ(statistics(db), 0); // a small file is left alone
        Query(db, "with recursive g(i) as (select 1 union all select i + 1 from g where i < 60000) "
                  "insert into t select 'key' || i, hex(randomblob(60)) from g")
            .exec();
    }
    Database db("grown");
    db.open(p);
    EXPECT_GT(statistics(db), 0);
}
