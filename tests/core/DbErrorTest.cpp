/*
 * Provokes failures in the database layer and checks the DbError that comes out: its kind, its
 * message for the user and its detail for the log. The fixture creates the table t_err and can
 * open further connections that act as other workstations. Most failures are rows of one case
 * table, run in order on the same database, with the extra connections closed and t_err emptied
 * after each. The remaining tests cover text that is altered on binding and a transaction that
 * must wait for another connection's lock.
 */
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <functional>
#include <gtest/gtest.h>
#include <future>
#include <memory>
#include <thread>

using namespace db;
using ErrorKind = DbError::Kind;

namespace {

class DbErrors : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Transaction t(server());
        // The cases lean on this shape: n is required and has no default, so an insert without it
        // is refused, and k gets a unique index below.
        createTable(server(), Table{"t_err", {id("iid"), text("k"), text("note"), money("ye").def("0"),
                                              integer("n").required()}});
        createIndex(server(), "t_err", {"k"}, true);
        t.commit();
    }
    void TearDown() override
    {
        // The extra connections are open on the same database, so they go before the base class
        // tears it down.
        others.clear();
        DbTest::TearDown();
    }

    // A second workstation on the same database.
    Database &another(int busyTimeoutMs = 10000)
    {
        const QString name = QStringLiteral("other-%1").arg(others.size());
        // Held by pointer so that the Database handed out stays where it is when the vector grows.
        // It is valid until others is cleared.
        others.push_back(std::make_unique<Connection>(name));
        ConnectParams p = server().params();
        p.busyTimeoutMs = busyTimeoutMs;
        others.back()->db.open(p);
        return others.back()->db;
    }
    void insert(Database &db, const QString &k, const QString &note = QString())
    {
        // n is given as 1 each time; the last test counts on that start value.
        Query(db, "insert into t_err(k, note, n) values(:k, :note, 1)").bind("k", k).bind("note", note).exec();
    }

    struct Connection {
        explicit Connection(const QString &n) : name(n), db(n) {}
        ~Connection()
        {
            // Closed before its name is removed, since Qt expects a connection to be out of use by
            // then.
            db.close();
            QSqlDatabase::removeDatabase(name);
        }
        QString name;
        Database db;
    };
    std::vector<std::unique_ptr<Connection>> others;
};

// The seed is fixed, so each run gives the same text. Characters run from 0x4e00 to 0x9dff, three
// bytes each in UTF-8, and being random they hardly compress: 3000 of them stay near 9000 bytes,
// too long for a PostgreSQL index row.
QString randomHanzi(int n)
{
    QRandomGenerator g(11);
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(char16_t(0x4e00 + g.bounded(0x5000)));
    return s;
}

} // namespace

// Every way the layer refuses gives a short Chinese message: no English, no
// SQL. The engine's text is kept in detail() for the log.
TEST_F(DbErrors, EveryRefusalSpeaksChineseAndKeepsTheEngineTextForTheLog)
{
    enum Engines { Both, SQLiteOnly, PostgresOnly };
    // says is optional: when it is left null, the exact wording of the message is not compared.
    struct Case { const char *name; Engines on; ErrorKind kind; std::function<void()> run; const char *says = nullptr; };
    const bool pg = TestEngine::postgres();
    const QList<Case> cases = {
        {"duplicate key", Both, ErrorKind::Duplicate, [&] { insert(server(), "A"); insert(server(), "a"); }},
        {"not null", Both, ErrorKind::Constraint, [&] { Query(server(), "insert into t_err(k) values('B')").exec(); }},
        {"foreign key", Both, ErrorKind::Constraint, [&] {
             Query(server(), "create table t_parent (iid integer primary key)").exec();
             Query(server(), "create table t_child (pid integer references t_parent(iid))").exec();
             // t_parent is empty, so 7 refers to no row.
             Query(server(), "insert into t_child(pid) values(7)").exec();
         }},
        {"text past an index row", PostgresOnly, ErrorKind::TooLong, [&] { insert(server(), randomHanzi(3000)); }},
        {"amount bound past the range", Both, ErrorKind::OutOfRange, [&] {
             Query(server(), "update t_err set ye = :y").bind("y", Money::fromUnits(Money::MaxUnits + 1)).exec();
         }},
        {"sum past the range", Both, ErrorKind::OutOfRange, [&] {
             // Three balances of 900000000000000 add up to 2700000000000000: it is the total that
             // passes the range.
             for (const char *k : {"S1", "S2", "S3"}) {
                 insert(server(), k);
                 Query(server(), "update t_err set ye = 900000000000000 where k = :k").bind("k", k).exec();
             }
             Query s(server(), "select " + server().dialect().moneySum("ye") + " from t_err");
             s.exec();
             scalarMoney(s);
         }},
        {"syntax", Both, ErrorKind::Failed, [&] { Query(server(), "selec 1").exec(); }},
        {"no such table", Both, ErrorKind::Failed, [&] { Query(server(), "select * from t_nowhere").exec(); }},
        {"no such column read", Both, ErrorKind::Failed, [&] {
             insert(server(), "C");
             Query q(server(), "select k from t_err");
             q.exec();
             // Standing on a row first leaves the unknown column name as the only thing wrong with
             // the read.
             q.next();
             q.text("nowhere");
         }},
        {"read on after a transaction began", Both, ErrorKind::Failed, [&] {
             insert(server(), "R1");
             insert(server(), "R2");
             Query q(server(), "select k from t_err order by k");
             q.exec();
             q.next();
             Transaction t(server());
             t.commit();
             EXPECT_FALSE(q.text("k").isEmpty()); // the row it stood on stays readable
             // R2 was not fetched yet. Returning false here would pass for the end of the list, so
             // the read has to throw.
             q.next();
         }},
        {"statement failed inside a transaction", Both, ErrorKind::Refused, [&] {
             Transaction t(server());
             // The error is swallowed on purpose: the commit must still refuse, or the caller
             // would take half-done work for stored.
             try {
                 Query(server(), "insert into t_nowhere values(1)").exec();
             } catch (const DbError &) {
             }
             t.commit();
         }},
        {"busy", Both, ErrorKind::Busy, [&] {
             Database &holder = another();
             // Inserted before the holder begins, because on SQLite the holder's write lock would
             // make this insert wait as well.
             insert(server(), "L");
             Transaction hold(holder);
             Query(holder, hold.lockForUpdate("select k from t_err where k = 'L'")).exec();
             Query(holder, "update t_err set n = 2 where k = 'L'").exec();
             // A wait of 150 ms in place of the default 10000, so the case gives up soon.
             Database &mine = another(150);
             Transaction t(mine);
             Query(mine, t.lockForUpdate("select k from t_err where k = 'L'")).exec();
             Query(mine, "update t_err set n = 3 where k = 'L'").exec();
         }, "数据库正忙，请稍后再试"},
        {"cannot connect", Both, ErrorKind::CannotConnect, [&] {
             ConnectParams p = server().params();
             // Both ways to fail are set at once: the missing folder stops SQLite, the port stops
             // PostgreSQL.
             p.sqliteFile = folder->file("no/such/folder/x.db");
             p.port = 1;
             p.connectTimeoutSec = 2;
             Connection c(QStringLiteral("nowhere"));
             c.db.open(p);
         }},
        {"connection lost", PostgresOnly, ErrorKind::ConnectionLost, [&] {
             Database &mine = another();
             // Inside a transaction: outside one the layer would find the
             // session gone and open a new one before the statement.
             Transaction t(mine);
             Query pid(mine, "select pg_backend_pid()");
             pid.exec();
             const qint64 id = scalarInt(pid);
             // Sent from another session. The second argument waits up to 10000 ms for the end of
             // the first, so the next statement meets a dead connection.
             Query(server(), "select pg_terminate_backend(:p, 10000)").bind("p", id).exec();
             Query(mine, "select 1").exec();
         }},
        {"newer program", Both, ErrorKind::Unusable, [&] {
             Query(server(), "insert into schema_version(id, description, applied_at) values('z-999', 'future', '')").exec();
             migrate(server(), registeredMigrations(Side::Server));
         }},
        // Last: the file stays full.
        {"disk full", SQLiteOnly, ErrorKind::DiskFull, [&] {
             Query pages(server(), "pragma page_count");
             pages.exec();
             // One page of room is left: a file of 20 pages may grow to 21. The inserts below
             // bring about 6000 bytes of note each, so they run out of space well before the
             // hundredth.
             Query(server(), QStringLiteral("pragma max_page_count = %1").arg(scalarInt(pages) + 1)).exec();
             for (int i = 0; i < 100; ++i) insert(server(), QStringLiteral("F%1").arg(i), randomHanzi(2000));
         }},
    };
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const Case &c : cases) {
        if ((c.on == SQLiteOnly && pg) || (c.on == PostgresOnly && !pg)) continue;
        SCOPED_TRACE(c.name);
        try {
            c.run();
            // Records the failure without leaving the test, so the clean-up below and the
            // remaining cases still run.
            ADD_FAILURE() << "not refused";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.detail().toStdString();
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_FALSE(e.message().contains(latin)) << e.what();
            if (c.says) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.says));
            }
            // A refused commit is the layer's own decision, so no engine text is asked of it.
            if (c.kind != ErrorKind::Refused) {
                EXPECT_FALSE(e.detail().isEmpty());
            }
        }
        // Closed before the delete, so that no lock of theirs can hold it up. The next case's
        // names start again at other-0.
        others.clear();
        Query(server(), "delete from t_err").exec();
    }
}

// A NUL cannot be typed and neither engine takes it in text (PostgreSQL
// answered with a syntax error): bound text loses it.
TEST_F(DbErrors, NulInBoundTextIsRemoved)
{
    const QChar nul(0);
    insert(server(), QStringLiteral("N") + nul + QStringLiteral(" 1"), QStringLiteral("备") + nul + QStringLiteral("注"));
    Query q(server(), "select note from t_err where k = :k");
    // Looked up by the key without its NUL, so finding the row shows that the key lost it; the
    // note is checked below.
    q.bind("k", QStringLiteral("N 1")).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("note"), QStringLiteral("备注"));
}

// Another workstation holds the write lock for a while. A read this one left
// open must not make its transaction fail at once (SQLite gives up without
// waiting when a connection that reads asks for the write lock): the layer
// finishes the read, the transaction waits and then goes through.
TEST_F(DbErrors, ATransactionWaitsForAnotherWorkstationsWriteDespiteAReadLeftOpen)
{
    insert(server(), "W");
    // A second row, so that the read below stops at W with X still to come and is really left
    // open.
    insert(server(), "X");
    std::promise<void> locked;
    // The parameters are copied before the thread starts, and the thread opens its own connection:
    // a Qt database connection belongs to the thread that made it.
    std::thread holder([&, params = server().params()] {
        {
            Database db(QStringLiteral("holder"));
            db.open(params);
            Transaction t(db);
            Query(db, t.lockForUpdate("select k from t_err where k = 'W'")).exec();
            Query(db, "update t_err set n = n + 1 where k = 'W'").exec();
            // Signalled only once the update holds the lock, so the other side cannot get in
            // first.
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            t.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    });
    locked.get_future().wait();
    QElapsedTimer waited;
    waited.start();
    Query open(server(), "select k from t_err order by k");
    open.exec();
    ASSERT_TRUE(open.next());
    // Caught here so that a failure still reaches the join; destroying a thread not yet joined
    // would end the program.
    try {
        Transaction t(server());
        Query(server(), t.lockForUpdate("select k from t_err where k = 'W'")).exec();
        Query(server(), "update t_err set n = n + 10 where k = 'W'").exec();
        t.commit();
    } catch (const DbError &e) {
        ADD_FAILURE() << e.detail().toStdString();
    }
    const qint64 ms = waited.elapsed();
    holder.join();
    // Below the 400 ms the lock is held, because the clock starts a little after the lock was
    // taken.
    EXPECT_GE(ms, 250);
    Query n(server(), "select n from t_err where k = 'W'");
    n.exec();
    // 1 from the insert, 1 from the holder and 10 from this side: neither update was lost.
    EXPECT_EQ(scalarInt(n), 12);
}
