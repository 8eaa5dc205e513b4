#include "core/db/DbError.h"
#include "core/db/InsertRows.h"
#include "core/db/Query.h"
#include "core/db/RowBatches.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"
#include "support/RoundTrips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>

using namespace db;

namespace {

class DbLayer : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Transaction t(server());
        createTable(server(), Table{"t_card", {id("iid"), text("khkh"), text("khmc"), money("ye").def("0"),
                                               date("drq"), timestamp("sj"), boolean("flag").defBool(false),
                                               real("sl"), exactText("pd")}});
        createIndex(server(), "t_card", {"khkh"}, true);
        t.commit();
    }

    qint64 insert(const QString &card, const QString &name, const char *amount, const QDate &d = QDate(2026, 1, 1))
    {
        Query q(server(), "insert into t_card(khkh, khmc, ye, drq, sj, flag, sl) "
                          "values(:k, :m, :ye, :d, :sj, :f, :sl) returning iid");
        q.bind("k", card).bind("m", name).bind("ye", *Money::parse(QString::fromLatin1(amount))).bind("d", d);
        q.bind("sj", QDateTime(d, QTime(23, 59, 59))).bind("f", true).bind("sl", 1.5).exec();
        EXPECT_TRUE(q.next());
        return q.integer("iid");
    }
};

} // namespace

TEST_F(DbLayer, RoundTripsTypedValuesAndReturnsNewKeys)
{
    const qint64 a = insert("A001", "张三", "12345678.1234");
    const qint64 b = insert("A002", "李四", "-0.0001");
    EXPECT_GT(b, a);
    Query q(server(), "select * from t_card where iid = :i");
    q.bind("i", a).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.money("ye").toString(4), QStringLiteral("12345678.1234"));
    EXPECT_EQ(q.date("drq"), QDate(2026, 1, 1));
    EXPECT_EQ(q.dateTime("sj"), QDateTime(QDate(2026, 1, 1), QTime(23, 59, 59)));
    EXPECT_TRUE(q.boolean("flag"));
    EXPECT_DOUBLE_EQ(q.real("sl"), 1.5);
    EXPECT_EQ(q.text("khmc"), QStringLiteral("张三"));
    EXPECT_EQ(q.text("drq"), QStringLiteral("2026-01-01"));
    EXPECT_TRUE(q.isNull("pd"));

    // A time kept as text reads as the engines write it, and nothing else does.
    const struct {
        const char *text;
        QDateTime read;
    } times[] = {
        {"2026-01-01 23:59:59", QDateTime(QDate(2026, 1, 1), QTime(23, 59, 59))},
        {"2026-01-01T08:05:00", QDateTime(QDate(2026, 1, 1), QTime(8, 5))},
        {"2026-01-01 08:05:00.5", QDateTime(QDate(2026, 1, 1), QTime(8, 5))},
        {" 2026-03-01 00:00:00 ", QDateTime(QDate(2026, 3, 1), QTime(0, 0))},
        {"2026-03-01", QDate(2026, 3, 1).startOfDay()},
        {"2026-02-30 10:00:00", QDateTime()},
        {"2026-03-01 24:00:00", QDateTime()},
        {"2026-3-01 10:00:00x", QDateTime()},
        {"abcd-ef-gh ij:kl:mn", QDateTime()},
    };
    for (const auto &t : times) {
        Query text(server(), "select cast(:t as varchar(40)) as t");
        text.bind("t", QString::fromLatin1(t.text)).exec();
        ASSERT_TRUE(text.next());
        EXPECT_EQ(text.dateTime("t"), t.read) << t.text;
    }
}

TEST_F(DbLayer, ColumnsAreFoundByNameWhateverTheirCaseAndRebindingKeepsTheLastValue)
{
    insert("A001", "张三", "10");
    insert("A002", "李四", "20");
    Query q(server(), "select khmc as Name, ye, khkh as ye2, khmc as name from t_card where khkh = :k or khkh = :k2 "
                      "order by khkh");
    // A value bound twice is sent once, as last bound.
    q.bind("k", QStringLiteral("X")).bind("k2", QStringLiteral("A002")).bind("k", QStringLiteral("A001")).exec();
    ASSERT_TRUE(q.next());
    const struct {
        const char *name;
        const char *value;
    } cases[] = {{"name", "张三"}, {"NAME", "张三"}, {"YE2", "A001"}, {"ye2", "A001"}};
    for (const auto &c : cases) EXPECT_EQ(q.text(c.name), QString::fromUtf8(c.value)) << c.name;
    EXPECT_EQ(q.money("Ye").toString(4), QStringLiteral("10.0000"));
    EXPECT_EQ(q.column("name"), 0) << "the first column of a name";
    EXPECT_THROW(q.text("khmc"), DbError);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("Name"), QStringLiteral("李四"));
    // Names asked again and again, as literals or made anew, find their own columns.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(q.text(QStringLiteral("ye2")), QStringLiteral("A002"));
        EXPECT_EQ(q.text(QString::fromLatin1("name")), QStringLiteral("李四"));
        EXPECT_EQ(q.column(QStringLiteral("ye") + (i % 2 ? QStringLiteral("2") : QString())), i % 2 ? 2 : 1);
        EXPECT_EQ(q.column(QStringLiteral("ye")), 1);
    }
    EXPECT_FALSE(q.next());
}

TEST_F(DbLayer, SumsMoneyExactlyAndNothingIsZero)
{
    Query none(server(), "select sum(ye) as expr1001 from t_card");
    none.exec();
    EXPECT_EQ(scalarMoney(none), Money());
    for (int i = 0; i < 10; ++i) insert(QStringLiteral("C%1").arg(i), "x", "0.1");
    Query sum(server(), "select sum(ye) as expr1001 from t_card");
    sum.exec();
    EXPECT_EQ(scalarMoney(sum), Money::fromInt(1));
    // Relative updates keep cents exact.
    Query(server(), "update t_card set ye = ye - :a where khkh = :k").bind("a", *Money::parse("0.03")).bind("k", "C1").exec();
    Query one(server(), "select ye from t_card where khkh = :k");
    one.bind("k", "C1").exec();
    ASSERT_TRUE(one.next());
    EXPECT_EQ(one.money("ye").toString(), QStringLiteral("0.07"));
}

TEST_F(DbLayer, DateBoundsIncludeBothEndDays)
{
    insert("D1", "x", "1", QDate(2026, 3, 1));
    insert("D2", "x", "1", QDate(2026, 3, 31));
    insert("D3", "x", "1", QDate(2026, 4, 1));
    Query q(server(), "select count(*) as expr1001 from t_card where drq >= :a and drq <= :b");
    q.bind("a", QDate(2026, 3, 1)).bind("b", QDate(2026, 3, 31)).exec();
    EXPECT_EQ(scalarInt(q), 2);
    Query t(server(), "select count(*) as expr1001 from t_card where sj >= :a and sj < :b");
    t.bind("a", QDate(2026, 3, 31).startOfDay()).bind("b", QDate(2026, 4, 1).startOfDay()).exec();
    EXPECT_EQ(scalarInt(t), 1);
}

TEST_F(DbLayer, TextComparesCaseInsensitivelyAndLikeEscapesTypedWildcards)
{
    insert("abc", "x", "1");
    insert("ab%1", "x", "1");
    insert("abX1", "x", "1");
    insert("ab_2", "x", "1");
    Query eq(server(), "select count(*) as expr1001 from t_card where khkh = :k");
    eq.bind("k", "ABC").exec();
    EXPECT_EQ(scalarInt(eq), 1);

    struct Case { const char *typed; int hits; };
    const Case cases[] = {{"AB", 4}, {"ab%", 1}, {"ab_", 1}, {"abx", 1}, {"", 4}, {"zz", 0}, {"'; drop table t_card; --", 0}};
    for (const Case &c : cases) {
        Query q(server(), "select count(*) as expr1001 from t_card where khkh like :k" + Dialect::likeEscape());
        q.bind("k", likePrefix(QString::fromUtf8(c.typed))).exec();
        EXPECT_EQ(scalarInt(q), c.hits) << c.typed;
    }
}

TEST_F(DbLayer, UniqueKeyIsCaseInsensitive)
{
    insert("K1", "x", "1");
    EXPECT_THROW(insert("k1", "y", "1"), DbError);
}

TEST_F(DbLayer, TransactionsRollBackUnlessCommitted)
{
    insert("T1", "x", "100");
    {
        Transaction t(server());
        Query(server(), "update t_card set ye = ye - 30 where khkh = 'T1'").exec();
        // no commit: the destructor rolls back
    }
    try {
        Transaction t(server());
        Query(server(), "update t_card set ye = ye - 30 where khkh = 'T1'").exec();
        Query(server(), "insert into no_such_table values(1)").exec();
        t.commit();
        FAIL() << "expected an error";
    } catch (const DbError &) {
    }
    {
        Transaction outer(server());
        {
            Transaction inner(server());
            Query(server(), "update t_card set ye = ye + 1 where khkh = 'T1'").exec();
            inner.commit();
        }
        Query lock(server(), outer.lockForUpdate("select ye from t_card where khkh = 'T1'"));
        lock.exec();
        ASSERT_TRUE(lock.next());
        EXPECT_EQ(lock.money("ye"), Money::fromInt(101));
        outer.commit();
    }
    Query q(server(), "select ye from t_card where khkh = 'T1'");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.money("ye"), Money::fromInt(101));
}

// Work done while the server makes a commit durable never hides the commit's
// outcome: a refused commit is what is thrown, whatever the work did, and
// nothing else goes out on the connection before the outcome is in.
TEST_F(DbLayer, WorkDoneWhileCommittingNeverHidesTheCommitsOutcome)
{
    // A reference checked only at the commit, which it refuses.
    Query(server(), "create table t_owner(id integer primary key)").exec();
    Query(server(), "create table t_owned(owner integer references t_owner(id) deferrable initially deferred)").exec();
    struct Case {
        const char *name;
        bool refused, workFails;
        const char *thrown;
    };
    const Case cases[] = {{"both hold", false, false, ""},
                          {"the work fails", false, true, "work"},
                          {"the commit is refused", true, false, "commit"},
                          {"both fail", true, true, "commit"}};
    for (const Case &c : cases) {
        Query(server(), "delete from t_card").exec();
        QString thrown;
        bool sentMeanwhile = false;
        try {
            Transaction t(server());
            Query(server(), "insert into t_card(khkh, khmc) values('T1', 'x')").exec();
            if (c.refused) Query(server(), "insert into t_owned(owner) values(1)").exec();
            t.commit([&] {
                try {
                    Query(server(), "select count(*) from t_card").exec();
                    sentMeanwhile = true;
                } catch (const DbError &) {
                }
                if (c.workFails) throw std::runtime_error("work");
            });
        } catch (const DbError &) {
            thrown = "commit";
        } catch (const std::runtime_error &) {
            thrown = "work";
        }
        EXPECT_EQ(thrown, QString::fromLatin1(c.thrown)) << c.name;
        Query n(server(), "select count(*) from t_card");
        n.exec();
        EXPECT_EQ(scalarInt(n), c.refused ? 0 : 1) << c.name;
        // Where the commit is sent ahead, the work runs before its outcome.
        if (server().engine() == Engine::PostgreSQL) EXPECT_FALSE(sentMeanwhile) << c.name;
    }
}

// Writes sent ahead are read where a savepoint can still undo them: a refused
// one is thrown at the release (on SQLite at the statement itself), nothing
// after it runs, and the transaction goes on; a read, a count asked for or an
// error on its way reads them first.
TEST_F(DbLayer, WritesSentAheadAreReadWhereTheyCanStillBeUndone)
{
    struct Case {
        const char *name;
        bool refused;     // the second write breaks the unique card number
        bool readBetween; // a read after the writes, before the release
        bool thrownHere;  // an error of the program's own after the writes
    };
    const Case cases[] = {{"all hold", false, false, false},
                          {"one refused", true, false, false},
                          {"a read between", false, true, false},
                          {"a read between a refused one", true, true, false},
                          {"an error of our own", false, false, true}};
    const bool ahead = server().engine() == Engine::PostgreSQL;
    for (const Case &c : cases) {
        Query(server(), "delete from t_card").exec();
        insert("T0", "x", "10");
        QString thrownAt;
        int changed = -1, seen = -1;
        try {
            Transaction t(server());
            try {
                Pipeline writes(server());
                Savepoint sp(server());
                try {
                    Query(server(), "insert into t_card(khkh, khmc) values(:k, 'a')").bind("k", "T1").exec();
                    Query(server(), "insert into t_card(khkh, khmc) values(:k, 'b')").bind("k", c.refused ? "T1" : "T2").exec();
                    Query up(server(), "update t_card set ye = ye + :d where khkh = :k");
                    up.bind("d", Money::fromInt(5)).bind("k", "T0").exec();
                    if (c.thrownHere) throw std::runtime_error("ours");
                    if (c.readBetween) {
                        Query n(server(), "select count(*) from t_card where khmc = :m");
                        n.bind("m", "a").exec();
                        seen = int(scalarInt(n));
                    }
                    sp.release();
                    changed = up.rowsAffected();
                } catch (const DbError &) {
                    thrownAt = c.readBetween ? "read" : "release";
                    EXPECT_TRUE(sp.rollback()) << c.name;
                }
            } catch (const std::runtime_error &) {
                thrownAt = "ours";
            }
            if (thrownAt != "ours") {
                Query(server(), "insert into t_card(khkh, khmc) values(:k, 'c')").bind("k", "T3").exec();
                t.commit();
            }
        } catch (const DbError &e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
        Query rows(server(), "select khkh from t_card order by khkh");
        rows.exec();
        QStringList stored;
        while (rows.next()) stored << rows.text(0);
        Query ye(server(), "select ye from t_card where khkh = 'T0'");
        ye.exec();
        const Money balance = scalarMoney(ye);
        if (c.thrownHere) {
            EXPECT_EQ(thrownAt, "ours") << c.name;
            EXPECT_EQ(stored, QStringList({"T0"})) << c.name;
            EXPECT_EQ(balance, Money::fromInt(10)) << c.name;
        } else if (c.refused) {
            // On SQLite the refusal comes at the statement, before any read.
            if (ahead) EXPECT_EQ(thrownAt, c.readBetween ? "read" : "release") << c.name;
            else EXPECT_FALSE(thrownAt.isEmpty()) << c.name;
            EXPECT_EQ(stored, QStringList({"T0", "T3"})) << c.name;
            EXPECT_EQ(balance, Money::fromInt(10)) << c.name; // sent after the refused one: never ran
        } else {
            EXPECT_TRUE(thrownAt.isEmpty()) << c.name;
            EXPECT_EQ(stored, QStringList({"T0", "T1", "T2", "T3"})) << c.name;
            EXPECT_EQ(balance, Money::fromInt(15)) << c.name;
            EXPECT_EQ(changed, 1) << c.name;
            if (c.readBetween) EXPECT_EQ(seen, 1) << c.name;
        }
    }
    // The connection is as it was: a statement outside any transaction runs.
    Query n(server(), "select count(*) from t_card");
    n.exec();
    EXPECT_GE(scalarInt(n), 1);
}

// A read sent ahead reads as the driver's own read of it does, value by value,
// nulls and every type a table or an expression of ours gives; a write sent
// before it is seen, and the read waits once with it.
TEST_F(DbLayer, AReadSentAheadReadsAsTheDriversOwnRead)
{
    if (server().engine() != Engine::PostgreSQL) GTEST_SKIP() << "nothing is sent ahead on SQLite";
    {
        Transaction t(server());
        createTable(server(), Table{"t_types", {id("iid"), text("t"), exactText("x"), money("m"), date("d"), timestamp("ts"),
                                                boolean("f"), real("r"), integer("n"), bigint("b"), blob("bl")}});
        t.commit();
    }
    Query(server(), "insert into t_types(t, x, m, d, ts, f, r, n, b, bl) values('张三', 'Ab', -12345678.1234, '2026-12-16', "
                    "'2026-12-16 23:59:59', true, 0.1, -7, -9000000000, '\\x00ff41')").exec();
    Query(server(), "insert into t_types(t) values(null)").exec();
    const QString sql = "select k.*, count(*) over () as c, -count(*) over () as nc, sum(m) over () as s, "
                        "cast(1 as smallint) as sm, cast('infinity' as double precision) as inf, "
                        "timestamp '2026-01-02 03:04:05' as lit, cast(null as date) as nd "
                        "from t_types k where iid >= :lo order by iid";
    struct Read {
        QStringList names;
        QList<QList<QVariant>> rows;
        QList<QStringList> texts;
    };
    const auto readAll = [&](Query &q) {
        Read r;
        r.names = q.columnNames();
        while (q.next()) {
            QList<QVariant> values;
            QStringList texts;
            for (int c = 0; c < r.names.size(); ++c) {
                values << (q.isNull(c) ? QVariant() : q.value(c));
                texts << q.text(c);
            }
            r.rows << values;
            r.texts << texts;
        }
        return r;
    };
    Transaction t(server());
    Query byDriver(server(), sql);
    byDriver.bind("lo", 0).exec();
    const Read driver = readAll(byDriver);
    Read ahead;
    int trips = 0;
    {
        Pipeline p(server());
        RoundTrips seen(server());
        Query(server(), "update t_types set x = :x where t = :t").bind("x", "Ab").bind("t", "张三").exec();
        Query sent(server(), sql);
        sent.bind("lo", 0).exec();
        ahead = readAll(sent);
        trips = seen.roundTrips();
    }
    t.commit();
    // Outside a transaction reads go ahead too, in one of their own, after a
    // read of the driver's own.
    Read alone;
    {
        Query byDriverAgain(server(), sql);
        byDriverAgain.bind("lo", 0).exec();
        readAll(byDriverAgain);
        Pipeline p(server());
        RoundTrips seen(server());
        Query first(server(), sql), second(server(), "select count(*) from t_types where iid >= :lo");
        first.bind("lo", 0).exec();
        second.bind("lo", 0).exec();
        alone = readAll(first);
        EXPECT_EQ(scalarInt(second), 2);
        EXPECT_EQ(seen.roundTrips(), 1);
    }
    EXPECT_EQ(trips, 1);
    ASSERT_EQ(ahead.names, driver.names);
    EXPECT_EQ(alone.texts, driver.texts);
    ASSERT_EQ(ahead.rows.size(), 2);
    ASSERT_EQ(ahead.rows.size(), driver.rows.size());
    for (qsizetype r = 0; r < driver.rows.size(); ++r)
        for (qsizetype c = 0; c < driver.names.size(); ++c) {
            const QVariant &a = ahead.rows[r][c], &d = driver.rows[r][c];
            EXPECT_EQ(a.isNull(), d.isNull()) << driver.names[c].toStdString() << " row " << r;
            if (d.isNull()) continue;
            EXPECT_EQ(std::string(a.metaType().name()), std::string(d.metaType().name())) << driver.names[c].toStdString();
            EXPECT_EQ(a, d) << driver.names[c].toStdString() << ": " << a.toString().toStdString() << " / "
                            << d.toString().toStdString();
            EXPECT_EQ(ahead.texts[r][c], driver.texts[r][c]) << driver.names[c].toStdString();
        }
}

// Reads sent ahead together, one of which fails at a late row: the failure is
// thrown where their outcomes are read, and again at the failed read's own
// reading and at that of a read sent after it, which never ran; neither reads
// as an empty list. A read sent before it keeps its rows.
TEST_F(DbLayer, AReadSentAheadThatFailedIsThatErrorAtItsOwnReading)
{
    if (server().engine() != Engine::PostgreSQL) GTEST_SKIP() << "nothing is sent ahead on SQLite";
    QList<qint64> ids;
    for (const char *card : {"T1", "T2", "T3", "T4"}) ids << insert(QString::fromLatin1(card), "x", "1");
    Pipeline p(server());
    Query before(server(), "select count(*) from t_card where iid >= :lo");
    Query failing(server(), "select iid, 100 / (iid - :bad + cast(random() * 0 as integer)) as f from t_card "
                            "where iid >= :lo order by iid");
    Query after(server(), "select khkh from t_card where iid >= :lo");
    before.bind("lo", 0).exec();
    failing.bind("bad", ids[2]).bind("lo", 0).exec();
    after.bind("lo", 0).exec();
    EXPECT_THROW(after.next(), DbError);
    EXPECT_THROW(failing.next(), DbError);
    EXPECT_THROW(after.next(), DbError);
    EXPECT_EQ(scalarInt(before), 4);
}

// What the program sends is seen whole, with where it commits: a benchmark
// replays exactly that as its baseline.
TEST_F(DbLayer, TheObserverSeesTransactionsAsSent)
{
    insert("T1", "x", "100");
    QStringList seen;
    Query::setObserver([&seen](Database &, const QString &sql, const QList<QPair<QString, QVariant>> &) {
        seen << sql.section(u' ', 0, 0).toLower();
    });
    {
        Transaction outer(server());
        {
            Transaction inner(server()); // joins: sends nothing
            Query(server(), "update t_card set ye = ye + 1 where khkh = 'T1'").exec();
            Savepoint sp(server());
            Query(server(), "update t_card set ye = ye + 1 where khkh = 'T1'").exec();
            EXPECT_TRUE(sp.rollback());
            inner.commit();
        }
        outer.commit();
    }
    {
        Transaction undone(server());
    }
    Query::setObserver(nullptr);
    EXPECT_EQ(seen, QStringList({"begin", "update", "savepoint", "update", "rollback", "release", "commit", "begin", "rollback"}));
}

// An import's rows go many to a transaction, each behind a savepoint: a row
// the database refuses is undone alone and the import goes on; anything else
// thrown ends it with the rows of its transaction undone and those before kept.
TEST_F(DbLayer, RowsGoManyToATransactionAndARefusedOneIsLeftOut)
{
    const int rows = RowsATransaction * 2 + 1, taken = RowsATransaction + 10; // a row of the second
    insert(QStringLiteral("R%1").arg(taken), "earlier", "1");
    QList<int> refused;
    int commits = 0;
    Query::setObserver([&](Database &, const QString &sql, const QList<QPair<QString, QVariant>> &) {
        commits += sql.trimmed().compare(QStringLiteral("commit"), Qt::CaseInsensitive) == 0;
    });
    const int stored = writeRows(
        server(), rows,
        [&](int i) {
            if (i == 5) return false;
            Query(server(), "update t_card set khmc = 'touched' where khkh = :k").bind("k", QStringLiteral("R%1").arg(i)).exec();
            Query(server(), "insert into t_card(khkh, khmc) values(:k, 'new')").bind("k", QStringLiteral("R%1").arg(i)).exec();
            return true;
        },
        [&](int i, const DbError &) { refused << i; });
    Query::setObserver(nullptr);
    EXPECT_EQ(stored, rows - 2);
    EXPECT_EQ(commits, 3);
    EXPECT_EQ(refused, QList<int>{taken});
    Query count(server(), "select count(*) from t_card where khmc = :m");
    EXPECT_EQ(scalarInt(count.bind("m", QStringLiteral("new")).exec()), rows - 2);
    EXPECT_EQ(scalarInt(count.bind("m", QStringLiteral("earlier")).exec()), 1); // its update undone with it

    Query(server(), "delete from t_card").exec();
    EXPECT_THROW(writeRows(
                     server(), rows,
                     [&](int i) {
                         if (i == RowsATransaction + 3) throw std::runtime_error("stop");
                         Query(server(), "insert into t_card(khkh) values(:k)").bind("k", QStringLiteral("S%1").arg(i)).exec();
                         return true;
                     },
                     [](int, const DbError &e) { throw e; }),
                 std::runtime_error);
    EXPECT_EQ(scalarInt(Query(server(), "select count(*) from t_card").exec()), RowsATransaction);
}

TEST_F(DbLayer, NamesSortInPinyinOrder)
{
    insert("N1", "张", "1");
    insert("N2", "阿", "1");
    insert("N3", "李", "1");
    Query q(server(), "select khmc from t_card order by " + server().dialect().orderByText("khmc"));
    q.exec();
    QStringList names;
    while (q.next()) names << q.text("khmc");
    EXPECT_EQ(names, (QStringList{"阿", "李", "张"}));
}

// The quicker sort key of long lists keeps the column's own order: case
// folded, Chinese by pinyin (a byte order would put 张 before 阿).
TEST_F(DbLayer, CodesSortByTheirKeyAsTheColumnOrdersThem)
{
    const char *codes[] = {"dz2612010100002", "DZ2612010100001", "DZ-1", "dz_1", "DZ10", "dz9", "B1", "a1",
                           "张01", "阿02", "Äb", "äa", "a b", "Z", ""};
    for (const char *c : codes) insert(QString::fromUtf8(c), "x", "1");
    auto sorted = [this](const QString &key) {
        Query q(server(), "select khkh from t_card order by " + key + ", iid");
        q.exec();
        QStringList out;
        while (q.next()) out << q.text("khkh");
        return out;
    };
    const QStringList byColumn = sorted("khkh");
    EXPECT_EQ(sorted(server().dialect().orderByCode("khkh")), byColumn);
}

TEST_F(DbLayer, MigrationsRunOnceAndANewerDatabaseIsRefused)
{
    int runs = 0;
    QList<Migration> ms = registeredMigrations(Side::Server);
    ms << Migration{"x-001", "one", [&](Database &d) {
        ++runs;
        createTable(d, Table{"t_mig", {id("iid")}});
    }};
    migrate(server(), ms);
    migrate(server(), ms);
    EXPECT_EQ(runs, 1);
    Query(server(), "insert into schema_version(id, description, applied_at) values('z-999', 'future', '')").exec();
    EXPECT_THROW(migrate(server(), ms), DbError);
}

TEST_F(DbLayer, AFailedMigrationLeavesNoTrace)
{
    QList<Migration> ms = registeredMigrations(Side::Server);
    ms << Migration{"y-001", "broken", [](Database &d) {
        createTable(d, Table{"t_half", {id("iid")}});
        Query(d, "insert into nowhere values(1)").exec();
    }};
    // Told as a failed upgrade, whatever the statement's own failure was.
    try {
        migrate(server(), ms);
        ADD_FAILURE() << "migrated";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Unusable);
        EXPECT_TRUE(e.message().contains(QStringLiteral("升级没有完成"))) << e.what();
        EXPECT_TRUE(e.detail().startsWith(QStringLiteral("y-001"))) << qPrintable(e.detail());
    }
    EXPECT_FALSE(server().dialect().tableExists(server(), "t_half"));
    Query q(server(), "select count(*) from schema_version where id = 'y-001'");
    q.exec();
    EXPECT_EQ(scalarInt(q), 0);
}

// The upgrade lock is held by one connection at a time, whichever workstation
// it belongs to, and goes with the connection that held it.
TEST_F(DbLayer, TheUpgradeLockIsOneConnectionsAtATimeAndGoesWithItsConnection)
{
    const Dialect &d = server().dialect();
    Database other(QStringLiteral("other workstation"));
    other.open(server().params());
    ASSERT_TRUE(d.tryLockUpgrade(server()));
    EXPECT_FALSE(d.tryLockUpgrade(other));
    d.unlockUpgrade(server());
    ASSERT_TRUE(d.tryLockUpgrade(other));
    EXPECT_FALSE(d.tryLockUpgrade(server()));
    other.close();
    // The server ends a closed session a moment after the close.
    bool taken = false;
    for (int i = 0; i < 100 && !(taken = d.tryLockUpgrade(server())); ++i) QThread::msleep(50);
    EXPECT_TRUE(taken);
    d.unlockUpgrade(server());
}

// The program's connection notices a server that vanished (its packets
// dropped) within a minute: keepalives on an idle connection, and a limit on
// data sent without an answer, both far below the system's hours.
TEST_F(DbLayer, AConnectionToAVanishedServerEndsWithinAMinute)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "a connection over the network";
    const QVariant h = server().handle().driver()->handle();
    const int fd = PQsocket(*static_cast<PGconn *const *>(h.constData()));
    ASSERT_GE(fd, 0);
    const auto option = [fd](int level, int name) {
        int v = -1;
        socklen_t n = sizeof v;
        EXPECT_EQ(getsockopt(fd, level, name, &v, &n), 0) << name;
        return v;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_LE(option(IPPROTO_TCP, TCP_KEEPIDLE) + option(IPPROTO_TCP, TCP_KEEPINTVL) * option(IPPROTO_TCP, TCP_KEEPCNT), 45);
    const int unanswered = option(IPPROTO_TCP, TCP_USER_TIMEOUT);
    EXPECT_GT(unanswered, 0);
    EXPECT_LE(unanswered, 45000);
}

// A session holds the upgrade lock once: a try on a session that holds it
// already (a wait granted the lock as it timed out, then tried again) takes
// nothing more, and one unlock lets it go for the others.
TEST_F(DbLayer, ASessionHoldsTheUpgradeLockOnceHoweverOftenItTries)
{
    const Dialect &d = server().dialect();
    Database other(QStringLiteral("other workstation"));
    other.open(server().params());
    ASSERT_TRUE(d.tryLockUpgrade(server()));
    EXPECT_TRUE(d.tryLockUpgrade(server()));
    EXPECT_TRUE(d.tryLockUpgrade(server(), 100));
    d.unlockUpgrade(server());
    EXPECT_TRUE(d.tryLockUpgrade(other));
    d.unlockUpgrade(other);
}

// Waiting for the upgrade lock writes nothing into the server's log, however
// many times it tries (read where this machine's test server writes it).
TEST_F(DbLayer, AWaitForTheUpgradeLockLogsNothing)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "a log of the server's";
    Query dir(server(), "select setting from pg_settings where name = 'data_directory'");
    dir.exec();
    ASSERT_TRUE(dir.next());
    QFile log(dir.text("setting") + "/server.log");
    if (!log.open(QIODevice::ReadOnly)) GTEST_SKIP() << "the server's log is not readable here";
    const qint64 start = log.size();
    Query pid(server(), "select pg_backend_pid()");
    pid.exec();
    const QByteArray waiter = "[" + QByteArray::number(scalarInt(pid)) + "]";
    Database other(QStringLiteral("other workstation"));
    other.open(server().params());
    const Dialect &d = server().dialect();
    ASSERT_TRUE(d.tryLockUpgrade(other));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(d.tryLockUpgrade(server(), 100));
    d.unlockUpgrade(other);
    log.seek(start);
    const QByteArray written = log.readAll();
    for (const QByteArray &line : written.split('\n'))
        EXPECT_FALSE(line.contains(waiter)) << line.constData();
}

// A start that finds another connection upgrading waits for it, then reads
// again what is applied and applies nothing twice.
TEST_F(DbLayer, AnUpgradeWaitsForTheOneUnderWayAndAppliesNothingTwice)
{
    std::atomic<int> runs{0};
    QList<Migration> ms = registeredMigrations(Side::Server);
    ms << Migration{"x-001", "one", [&](Database &d) {
        ++runs;
        createTable(d, Table{"t_once", {id("iid")}});
    }};
    Database other(QStringLiteral("other workstation"));
    other.open(server().params());
    ASSERT_TRUE(server().dialect().tryLockUpgrade(other));
    int pauses = 0, overs = 0;
    const UpgradeWait wait{[&](const UpgradeHolder &) {
                               // The other one finishes its upgrade meanwhile.
                               if (++pauses == 3) {
                                   server().dialect().unlockUpgrade(other);
                                   migrate(other, ms);
                               }
                               return true;
                           },
                           [&] { ++overs; }};
    migrate(server(), ms, QString(), wait);
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(runs.load(), 1);
}

// What a copy cut by a kill left in the backup folder (another workstation
// finished the upgrade meanwhile) goes at the next start, with nothing to apply.
TEST_F(DbLayer, AStartTakesAwayWhatACutCopyLeftInItsBackupFolder)
{
    const QString backups = folder->file("cut-backup");
    ASSERT_TRUE(QDir().mkpath(backups));
    for (const char *name : {"hqlndb-20261201-101500.db.part", "hqlndb-20261201-101500.db.part-journal", "notes.txt"}) {
        QFile f(QDir(backups).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("half a copy") > 0);
    }
    migrate(server(), registeredMigrations(Side::Server), backups);
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
}

// A SQLite database reached through a link to its file is that file: one
// upgrade lock. A lock file that cannot be made is named, with the reason.
TEST_F(DbLayer, TheUpgradeLockOfAFileIsOneWhateverThePathAndAFailingLockFileIsNamed)
{
    if (TestEngine::postgres()) GTEST_SKIP() << "files of SQLite";
    const Dialect &d = server().dialect();
    const QString file = server().params().sqliteFile;
    const QString link = folder->file("linked.db");
    ASSERT_TRUE(QFile::link(file, link));
    ConnectParams p = server().params();
    p.sqliteFile = link;
    Database linked(QStringLiteral("through a link"));
    linked.open(p);
    ASSERT_TRUE(d.tryLockUpgrade(server()));
    EXPECT_FALSE(d.tryLockUpgrade(linked));
    EXPECT_TRUE(d.upgradeHolder(linked).known());
    d.unlockUpgrade(server());
    ASSERT_TRUE(d.tryLockUpgrade(linked));
    d.unlockUpgrade(linked);

    // The lock file's place is a link into a folder that does not exist.
    const QString lockFile = QFileInfo(file).canonicalFilePath() + "-lock";
    QFile::remove(lockFile);
    ASSERT_TRUE(QFile::link(folder->file("gone/lock"), lockFile));
    try {
        d.tryLockUpgrade(linked);
        ADD_FAILURE() << "locked";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Unusable);
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(lockFile))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("文件夹不存在"))) << e.what();
    }
    QFile::remove(lockFile);
}

// A start held up by an upgrade that does not move on (its workstation
// stopped) is told which workstation holds it and since when, and may stop
// waiting: nothing is applied, nothing copied.
TEST_F(DbLayer, AWaitingStartNamesTheHolderAndMayStopWaitingHavingChangedNothing)
{
    QList<Migration> ms = registeredMigrations(Side::Server);
    ms << Migration{"x-001", "one", [](Database &d) { createTable(d, Table{"t_never", {id("iid")}}); }};
    Database stopped(QStringLiteral("stopped workstation"));
    stopped.open(server().params());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(server().dialect().tryLockUpgrade(stopped));
    QList<UpgradeHolder> told;
    int overs = 0;
    const UpgradeWait wait{[&](const UpgradeHolder &h) {
                               told << h;
                               return told.size() < 3;
                           },
                           [&] { ++overs; }};
    const QString backups = folder->file("waiting-backup");
    try {
        migrate(server(), ms, backups, wait);
        ADD_FAILURE() << "migrated";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Left);
    }
    ASSERT_EQ(told.size(), 3);
    const QString host = QSysInfo::machineHostName();
    EXPECT_TRUE(told.last().workstation.startsWith(host.left(20))) << qPrintable(told.last().workstation);
    EXPECT_GE(told.last().since, before);
    EXPECT_LE(told.last().since, QDateTime::currentDateTime());
    EXPECT_EQ(overs, 1);
    EXPECT_FALSE(server().dialect().tableExists(server(), "t_never"));
    EXPECT_FALSE(QFileInfo::exists(backups));
    // Let go, the lock names no one.
    server().dialect().unlockUpgrade(stopped);
    EXPECT_FALSE(server().dialect().upgradeHolder(server()).known());
}

// An upgrading connection whose session the server ended (the lock went with
// it) and which the layer opened again runs no migration without the lock:
// it takes the lock again, waiting for whoever took it meanwhile, and reads
// again what is applied. Nothing is applied twice.
TEST_F(DbLayer, AnUpgraderThatLostItsSessionTakesTheLockAgainBeforeItsNextMigration)
{
    Database other(QStringLiteral("other workstation"));
    other.open(server().params());
    const Dialect &d = server().dialect();
    std::map<QString, int> runs;
    int unlocked = 0;
    QList<Migration> ms = registeredMigrations(Side::Server);
    for (const char *m : {"x-001", "x-002", "x-003"})
        ms << Migration{m, "one", [&, m](Database &db) {
            ++runs[m];
            if (!d.holdsUpgradeLock(db)) ++unlocked;
            createTable(db, Table{QStringLiteral("t_%1").arg(QString::fromLatin1(m).mid(2)), {id("iid")}});
        }};
    qint64 pid = 0;
    if (TestEngine::postgres()) {
        Query q(server(), "select pg_backend_pid()");
        q.exec();
        pid = scalarInt(q);
    }
    ASSERT_TRUE(d.tryLockUpgrade(other));
    bool otherTookIt = false;
    int pauses = 0;
    const UpgradeWait wait{[&](const UpgradeHolder &) {
                               ++pauses;
                               // Let go: this start takes it.
                               if (pauses == 1) d.unlockUpgrade(other);
                               // While this one waits to take it again, the other upgrades.
                               if (pauses == 2 && otherTookIt) {
                                   migrate(other, ms);
                                   d.unlockUpgrade(other);
                               }
                               return pauses < 200;
                           },
                           [&] {
                               if (pauses != 1) return;
                               // Just taken: the session that took it goes, and the other takes it.
                               if (TestEngine::postgres()) {
                                   Query(other, "select pg_terminate_backend(:pid)").bind("pid", pid).exec();
                                   for (int i = 0; i < 100 && !(otherTookIt = d.tryLockUpgrade(other)); ++i)
                                       QThread::msleep(20);
                                   EXPECT_TRUE(otherTookIt);
                               } else {
                                   server().reconnect();
                                   // The file's lock is the process's, not the connection's: still held.
                                   EXPECT_FALSE(d.tryLockUpgrade(other));
                               }
                           }};
    migrate(server(), ms, QString(), wait);
    EXPECT_EQ(unlocked, 0);
    for (const char *m : {"x-001", "x-002", "x-003"}) EXPECT_EQ(runs[m], 1) << m;
    Query q(server(), "select count(*), count(distinct id) from schema_version where id like 'x-%'");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 3);
    EXPECT_EQ(q.integer(1), 3);
    EXPECT_EQ(pauses, TestEngine::postgres() ? 2 : 1);
}

// The texts a long list reads are made without the general formatting where
// that is faster; they stay what the general form gives, at every edge.
TEST(QueryTexts, FastFormsGiveWhatTheGeneralFormGives)
{
    for (const double v : {0.0, -0.0, 1.0, -3.0, 10.0, 1e5, 1e14, 999999999999999.0, 1e15, -1e15, 1e16, 0.5, 10.25,
                           -2.5, 1.0 / 3, 123456789012345.6, 1e-5, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(db::Query::realText(v), QString::number(v, 'g', 15)) << v;
    // Amounts and rates of four decimals at most, the doubles SQLite keeps
    // for them, and doubles near them that are no such decimal.
    for (const double v : {0.1, 0.2, 0.1 + 0.2, 0.29, 0.0001, -0.0001, 0.00005, 0.00015, 1.005, 12.345, -12.5, 0.7 + 0.1,
                           99999999999.9999, -99999999999.9999, 12345678901.2345, 99999999999.99995, 1e11 + 0.5,
                           1234.56789, 0.30000000000000004, std::nextafter(2.5, 3.0), std::nextafter(0.0001, 0.0)})
        EXPECT_EQ(db::Query::realText(v), QString::number(v, 'g', 15)) << v;
    // An amount read as a double is the one its fifteen digits give, or is
    // refused as they are.
    const auto amountOf = [](const std::function<Money()> &read) {
        try {
            return read().toString(4);
        } catch (const MoneyRangeError &) {
            return QStringLiteral("beyond");
        }
    };
    const auto sameAmount = [&](double v) {
        return amountOf([v] { return Money::fromDouble(v); })
            == amountOf([v] { return Money::fromDbText(QString::number(v, 'g', 15)); });
    };
    for (const double v : {0.0, -0.0, 1.0, 1e14, 999999999999999.0, 0.1 + 0.2, 0.00005, 0.00015, 0.000149999, 1.005, -12.5,
                           99999999999.9999, 99999999999.99995, 1e11, 1e11 + 0.5, 1234.56789, 2.00005,
                           std::nextafter(2.5, 3.0), std::nextafter(0.0001, 0.0), 1.0 / 3})
        EXPECT_TRUE(sameAmount(v)) << v;
    int differ = 0;
    for (qint64 units = -2000003; units <= 2000003; units += 7) {
        const double v = double(units) / 10000, scaled = double(units * 1234567) / 10000;
        differ += db::Query::realText(v) != QString::number(v, 'g', 15);
        differ += db::Query::realText(scaled) != QString::number(scaled, 'g', 15);
        differ += !sameAmount(v) + !sameAmount(scaled) + !sameAmount(scaled / 7);
    }
    EXPECT_EQ(differ, 0);
    for (const QDate &d : {QDate(2026, 12, 1), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(999, 12, 31),
                           QDate(10000, 1, 1), QDate(-44, 3, 15), QDate()})
        EXPECT_EQ(db::Query::dateText(d), d.toString(QStringLiteral("yyyy-MM-dd"))) << d.toString().toStdString();
    for (const QDateTime &t : {QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)),
                               QDateTime(QDate(1000, 1, 1), QTime(9, 5, 7)), QDateTime(QDate(999, 12, 31), QTime(12, 0)),
                               QDateTime(QDate(2026, 6, 1), QTime(8, 30), Qt::UTC), QDateTime()})
        EXPECT_EQ(db::Query::dateTimeText(t), t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << t.toString().toStdString();
}

// Rows beyond what one statement takes go on in the next ones, in their
// order, each with its own values; a colon in quoted text is no parameter.
// Inside a Pipeline they go in statements of powers of two rows.
TEST_F(DbLayer, ManyRowsGoInFewStatementsInTheirOrder)
{
    struct Case {
        bool pipelined;
        int rows, statements;
    };
    // Three parameters a row: 333 rows a statement at most.
    const Case cases[] = {{false, 700, 3}, {true, 700, 7}, {true, 11, 3}, {true, 1, 1}};
    for (const Case &c : cases) {
        Query(server(), "delete from t_card").exec();
        int statements = 0;
        Query::setObserver([&](Database &, const QString &sql, const auto &) { statements += sql.startsWith(u"insert"); });
        {
            Transaction t(server());
            std::optional<Pipeline> ahead;
            if (c.pipelined) ahead.emplace(server());
            insertRows(server(), "insert into t_card(khkh, khmc, ye, pd)", "(:k, :m, :ye, 'note:pd')", c.rows,
                       [](Query &q, int i, const RowName &name) {
                           q.bind(name("k"), QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')));
                           q.bind(name("m"), QStringLiteral("名%1").arg(i)).bind(name("ye"), Money::fromUnits(i * 100));
                       });
            if (ahead) ahead->flush();
            t.commit();
        }
        Query::setObserver(nullptr);
        EXPECT_EQ(statements, c.statements) << c.rows;
        Query q(server(), "select khkh, khmc, ye, pd from t_card order by iid");
        q.exec();
        int i = 0;
        for (; q.next(); ++i) {
            ASSERT_EQ(q.text("khkh"), QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')));
            ASSERT_EQ(q.text("khmc"), QStringLiteral("名%1").arg(i));
            ASSERT_EQ(q.money("ye"), Money::fromUnits(i * 100));
            ASSERT_EQ(q.text("pd"), QStringLiteral("note:pd"));
        }
        EXPECT_EQ(i, c.rows);
    }
}

// A write sends its values apart from its text on PostgreSQL: every kind of
// value arrives as it was bound, whatever its text looks like.
TEST_F(DbLayer, WritesStoreEveryValueAsBound)
{
    {
        Transaction t(server());
        createTable(server(), Table{"t_types", {id("iid"), text("txt"), exactText("raw"), integer("n"), bigint("big"),
                                                real("r"), boolean("b"), blob("bytes"), money("m")}});
        t.commit();
    }
    const QByteArray bytes("a\0b\\\x01\xff'", 7);
    const QStringList texts = {QStringLiteral("it's"), QStringLiteral("back\\slash"), QStringLiteral("$1 and :k"),
                               QStringLiteral("张三 \U0001F600"), QString(), QStringLiteral("E'x'")};
    for (const QString &txt : texts) {
        Query w(server(), "insert into t_types(txt, raw, n, big, r, b, bytes, m) "
                          "values(:t, :t, :n, :big, :r, :b, :bytes, cast(:m as numeric(19,4)))");
        w.bind("t", txt).bind("n", -7).bind("big", qint64(1) << 40).bind("r", 0.1).bind("b", true);
        w.bind("bytes", bytes).bind("m", Money::fromUnits(-12345)).exec();
        EXPECT_EQ(w.rowsAffected(), 1);
    }
    // A null bound, a name left unbound, a cast and a quoted colon.
    Query(server(), "insert into t_types(txt, raw, n) values(:t, 'a:b', cast(:n as integer))").bindNull("n").bind("t", "q").exec();

    Query q(server(), "select txt, raw, n, big, r, b, bytes, m from t_types order by iid");
    q.exec();
    for (const QString &txt : texts) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text("txt"), txt.isNull() ? QStringLiteral("") : txt);
        EXPECT_EQ(q.text("raw"), q.text("txt"));
        EXPECT_EQ(q.integer("n"), -7);
        EXPECT_EQ(q.integer("big"), qint64(1) << 40);
        EXPECT_EQ(q.real("r"), 0.1);
        EXPECT_TRUE(q.boolean("b"));
        EXPECT_EQ(q.blob("bytes"), bytes);
        EXPECT_EQ(q.money("m"), Money::fromUnits(-12345));
    }
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("raw"), QStringLiteral("a:b"));
    EXPECT_TRUE(q.isNull("n"));
    EXPECT_FALSE(q.next());

    // Rows counted, a refusal told by its kind, and a row read before a write
    // still readable after it.
    Query up(server(), "update t_types set n = n + :d where txt <> :t");
    up.bind("d", 1).bind("t", "q").exec();
    EXPECT_EQ(up.rowsAffected(), int(texts.size()));
    Query none(server(), "delete from t_types where n = :n");
    none.bind("n", 12345).exec();
    EXPECT_EQ(none.rowsAffected(), 0);
    {
        Transaction t(server());
        createIndex(server(), "t_types", {"raw"}, true);
        t.commit();
    }
    Query read(server(), "select iid, raw from t_types where raw = :r order by iid");
    read.bind("r", "a:b").exec();
    ASSERT_TRUE(read.next());
    try {
        Query(server(), "insert into t_types(raw) values(:r)").bind("r", "a:b").exec();
        ADD_FAILURE() << "a duplicate was stored";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Duplicate);
    }
    EXPECT_EQ(read.text("raw"), QStringLiteral("a:b"));
    Query(server(), "update t_types set raw = :r where iid = :i").bind("r", "c").bind("i", read.integer("iid")).exec();
    EXPECT_EQ(read.text("raw"), QStringLiteral("a:b"));
}

// A session keeps a bounded number of writes prepared, whatever it writes.
TEST_F(DbLayer, ManyDifferentWritesKeepABoundedNumberPrepared)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "statements are kept prepared on PostgreSQL";
    const auto prepared = [&] {
        Query q(server(), "select count(*) + :none from pg_prepared_statements");
        q.bind("none", 0).exec();
        return scalarInt(q);
    };
    const qint64 before = prepared();
    for (int i = 0; i < 600; ++i) {
        // Inside a transaction now and then: nothing is let go there.
        std::optional<Transaction> t;
        if (i % 7 == 0) t.emplace(server());
        Query(server(), QStringLiteral("insert into t_card(khkh, khmc) values(:k, 'n%1')").arg(i))
            .bind("k", QStringLiteral("M%1").arg(i))
            .exec();
        if (t) t->commit();
    }
    EXPECT_LE(prepared() - before, 300);
    Query q(server(), "select count(*) + :none from t_card where khkh like 'M%'");
    q.bind("none", 0).exec();
    EXPECT_EQ(scalarInt(q), 600);
}

// PostgreSQL keeps statements prepared on the connection and runs them again
// by name; nothing the session goes through may leave one behind that no
// longer fits its table or its session.
// A statement is kept for its next run (SQLite parses it once): a read left
// unfinished still lets go of what it held, so this workstation sees what
// another one wrote since, and a table changed here is read with its new columns.
TEST_F(DbLayer, KeptStatementsHoldNothingAndFollowATableChangedHere)
{
    insert("K1", "x", "1");
    insert("K2", "y", "2");
    const auto nameOfFirst = [&] {
        Query q(server(), "select khkh, khmc from t_card where ye >= :m order by khkh");
        q.bind("m", Money()).exec();
        EXPECT_TRUE(q.next());
        return q.text("khmc"); // K2 is left unread
    };
    EXPECT_EQ(nameOfFirst(), QStringLiteral("x"));
    Database other(QStringLiteral("other-workstation"));
    other.open(server().params());
    {
        Transaction t(other);
        Query(other, "update t_card set khmc = :m where khkh = :k").bind("m", "z").bind("k", "K1").exec();
        t.commit();
    }
    EXPECT_EQ(nameOfFirst(), QStringLiteral("z"));

    const auto columns = [&] {
        Query q(server(), "select * from t_card where khkh = :k");
        q.bind("k", "K1").exec();
        EXPECT_TRUE(q.next());
        return q.columnNames().size();
    };
    const qsizetype before = columns();
    Query(server(), "alter table t_card add column extra integer").exec();
    EXPECT_EQ(columns(), before + 1);
}

TEST_F(DbLayer, KeptStatementsFollowTheirTablesAndTheirSession)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "statements are kept prepared on PostgreSQL";
    insert("K1", "x", "1");
    const auto columns = [&] {
        Query q(server(), "select * from t_card where khkh = :k");
        q.bind("k", "K1").exec();
        EXPECT_TRUE(q.next());
        return q.columnNames().size();
    };
    // Writes are kept prepared too, by the dialect.
    const auto write = [&](const char *card) {
        Query(server(), "insert into t_card(khkh, khmc) values(:k, :m)").bind("k", card).bind("m", "w").exec();
        Query gone(server(), "delete from t_card where khkh = :k");
        gone.bind("k", card).exec();
        EXPECT_EQ(gone.rowsAffected(), 1) << card;
    };
    const qsizetype before = columns();
    write("W1");
    Database other(QStringLiteral("other-workstation"));
    other.open(server().params());
    const auto widen = [&](const char *column) {
        Query(other, QStringLiteral("alter table t_card add column %1 integer").arg(QLatin1String(column))).exec();
    };

    // Another workstation's upgrade widened the table: prepared afresh.
    widen("extra1");
    EXPECT_EQ(columns(), before + 1);
    write("W2");
    // Inside a transaction the refusal ends it; the next one runs afresh.
    widen("extra2");
    {
        Transaction t(server());
        EXPECT_THROW(columns(), DbError);
    }
    EXPECT_EQ(columns(), before + 2);

    // The same text twice at once: each reads its own rows.
    insert("K2", "y", "2");
    {
        Query a(server(), "select khkh from t_card where ye >= :m order by khkh");
        a.bind("m", Money()).exec();
        ASSERT_TRUE(a.next());
        Query b(server(), "select khkh from t_card where ye >= :m order by khkh");
        b.bind("m", Money::fromInt(2)).exec();
        ASSERT_TRUE(b.next());
        EXPECT_EQ(b.text("khkh"), QStringLiteral("K2"));
        EXPECT_EQ(a.text("khkh"), QStringLiteral("K1"));
    }

    // A session the server ended while idle, after a kept statement, is
    // noticed before the next statement, which prepares it again on a new one.
    const qint64 session = [&] {
        Query pid(server(), "select pg_backend_pid() + :none");
        pid.bind("none", 0).exec();
        return scalarInt(pid);
    }();
    Query(other, "select pg_terminate_backend(:p, 10000)").bind("p", session).exec();
    for (int i = 0; i < 200; ++i) {
        Query gone(other, "select count(*) from pg_stat_activity where pid = :p");
        gone.bind("p", session).exec();
        if (scalarInt(gone) == 0) break;
        QThread::msleep(20);
    }
    EXPECT_EQ(columns(), before + 2);
    other.close();
}

// A kept read refused as stale (the session lost it, or another workstation
// changed its table) runs afresh and reads every row, not its first alone.
TEST_F(DbLayer, AReadPreparedAfreshReadsEveryRow)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "statements are kept prepared on PostgreSQL";
    for (const char *card : {"R1", "R2", "R3"}) insert(QString::fromLatin1(card), "x", "1");
    const auto cards = [&] {
        Query q(server(), "select * from t_card where ye >= :m order by khkh");
        q.bind("m", Money()).exec();
        QStringList out;
        while (q.next()) out << q.text("khkh");
        return out;
    };
    ASSERT_EQ(cards().size(), 3);
    Database other(QStringLiteral("other-workstation"));
    other.open(server().params());
    const struct {
        const char *what;
        std::function<void()> stale;
    } cases[] = {
        {"the session let go of it", [&] { QSqlQuery(server().handle()).exec(QStringLiteral("deallocate all")); }},
        {"its table changed", [&] { Query(other, "alter table t_card add column extra integer").exec(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.stale();
        EXPECT_EQ(cards(), QStringList({"R1", "R2", "R3"}));
    }
    other.close();
}

namespace {
QStringList g_logged;
void keepLogged(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged << message;
}

void waitUntilGone(Database &observer, qint64 session)
{
    for (int i = 0; i < 200; ++i) {
        Query gone(observer, "select count(*) from pg_stat_activity where pid = :p");
        gone.bind("p", session).exec();
        if (scalarInt(gone) == 0) return;
        QThread::msleep(20);
    }
}
} // namespace

// Another workstation's upgrade changed a table's columns under statements
// this one keeps: the first try of a transaction that runs them is refused,
// saying the database was changed, and the one retry runs, every kept
// statement prepared afresh, however many the change made stale.
TEST_F(DbLayer, AChangedTableCostsOneTryWhateverItsStatements)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "statements are kept prepared on PostgreSQL";
    insert("K1", "x", "1");
    const char *const reads[] = {"select * from t_card where khkh = :k", "select khkh, sl from t_card where khkh = :k",
                                 "select sl, khmc from t_card where khkh = :k"};
    const auto work = [&] {
        Transaction t(server());
        for (const char *sql : reads) {
            Query q(server(), sql);
            q.bind("k", "K1").exec();
            EXPECT_TRUE(q.next());
        }
        t.commit();
    };
    work();
    Database other(QStringLiteral("other-workstation"));
    other.open(server().params());
    for (const char *change : {"alter table t_card add column extra1 integer", "alter table t_card alter column sl type numeric"}) {
        SCOPED_TRACE(change);
        Query(other, change).exec();
        try {
            work();
            ADD_FAILURE() << "ran with statements of the old shape";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Changed);
            EXPECT_TRUE(e.tellsWhy());
            EXPECT_EQ(e.message(), QStringLiteral("数据库刚被其他工作站改动过，本次操作没有完成，请再操作一次"));
        }
        EXPECT_NO_THROW(work());
        EXPECT_NO_THROW(work());
    }
    other.close();
}

// The server ended the session (a restart): the statements kept on it go
// with it, and nothing is logged of them.
TEST_F(DbLayer, StatementsOfASessionTheServerEndedGoQuietly)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "statements are kept prepared on PostgreSQL";
    insert("K1", "x", "1");
    for (int i = 0; i < 20; ++i) {
        Query q(server(), QStringLiteral("select khkh, %1 as n from t_card where khkh = :k").arg(i));
        q.bind("k", "K1").exec();
        ASSERT_TRUE(q.next());
    }
    const qint64 session = [&] {
        Query pid(server(), "select pg_backend_pid() + :none");
        pid.bind("none", 0).exec();
        return scalarInt(pid);
    }();
    Database other(QStringLiteral("other-workstation"));
    other.open(server().params());
    Query(other, "select pg_terminate_backend(:p, 10000)").bind("p", session).exec();
    waitUntilGone(other, session);

    g_logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepLogged);
    bool read = false;
    try {
        Query q(server(), "select khkh from t_card where khkh = :k");
        q.bind("k", "K1").exec();
        read = q.next();
    } catch (const DbError &) {
    }
    qInstallMessageHandler(before);
    EXPECT_TRUE(read) << qPrintable(g_logged.join(u'\n'));
    EXPECT_TRUE(g_logged.filter(QStringLiteral("Unable to free statement")).isEmpty()) << qPrintable(g_logged.join(u'\n'));
    other.close();
}

// Another workstation's upgrade adds a column to a table under statements
// this one keeps, by every road it keeps them: each runs with the table's new
// columns, at once on SQLite (which refuses the statement before it runs) and
// on PostgreSQL after at most one refusal that says to repeat the work (the
// refusal ends its transaction). Never with the old idea of its columns.
TEST_F(DbLayer, KeptStatementsFollowATableAnotherWorkstationChanged)
{
    insert("K1", "x", "1");
    const char *const byCard = "select * from t_card where khkh = :k";
    const auto width = [](Query &q) {
        EXPECT_TRUE(q.next());
        const qsizetype n = q.columnNames().size();
        q.raw().finish(); // the read's lock would hold the other's change back
        return n;
    };
    const auto read = [&](const char *sql, const char *value) {
        Query q(server(), sql);
        q.bind("k", value).exec();
        return width(q);
    };
    Query ahead(server(), byCard);
    ahead.prepare();
    const struct {
        const char *road;
        std::function<qsizetype()> run;
    } roads[] = {
        {"kept read", [&] { return read(byCard, "K1"); }},
        {"read of a like", [&] { return read("select * from t_card where khmc like :k escape '\\'", "x%"); }},
        {"read prepared ahead", [&] {
             ahead.bind("k", "K1").exec();
             return width(ahead);
         }},
        {"read in a transaction", [&] {
             Transaction t(server());
             const qsizetype n = read(byCard, "K1");
             t.commit();
             return n;
         }},
        {"read sent ahead", [&] {
             Pipeline p(server());
             return read(byCard, "K1");
         }},
        {"read and write sent ahead in a transaction", [&] {
             Transaction t(server());
             Pipeline p(server());
             Query write(server(), "update t_card set sl = sl + :d where khkh = :k");
             write.bind("d", 1).bind("k", "K1").exec();
             const qsizetype n = read(byCard, "K1");
             EXPECT_EQ(write.rowsAffected(), 1);
             t.commit();
             return n;
         }},
    };
    Database other(QStringLiteral("other-workstation"));
    other.open(server().params());
    int added = 0;
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        const qsizetype before = road.run();
        Query(other, QStringLiteral("alter table t_card add column zz%1 text").arg(++added)).exec();
        std::optional<qsizetype> after;
        try {
            after = road.run();
        } catch (const DbError &e) {
            EXPECT_TRUE(TestEngine::postgres()) << e.detail().toStdString();
            EXPECT_EQ(e.kind(), DbError::Kind::Changed) << e.detail().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("数据库刚被其他工作站改动过，本次操作没有完成，请再操作一次"));
        }
        if (!after) EXPECT_NO_THROW(after = road.run());
        EXPECT_EQ(after, before + 1);
        EXPECT_EQ(road.run(), before + 1);
    }
    other.close();
}
