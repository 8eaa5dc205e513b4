#include "core/DocumentNumbers.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

using namespace db;
using ErrorKind = DbError::Kind;

namespace {

const QString kLost = QStringLiteral("与数据库的连接已断开，请检查网络后重试");

class ServerTrouble : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Transaction t(server());
        createTable(server(), Table{"t_trouble", {id("iid"), text("k").required()}});
        createIndex(server(), "t_trouble", {"k"}, true);
        t.commit();
    }
    void TearDown() override
    {
        if (QSqlDatabase::contains(QStringLiteral("away"))) {
            away.reset();
            QSqlDatabase::removeDatabase(QStringLiteral("away"));
        }
        if (!role.isEmpty()) {
            try {
                Query(server(), QStringLiteral("drop owned by %1").arg(role)).exec();
                Query(server(), QStringLiteral("drop role %1").arg(role)).exec();
            } catch (const DbError &) {
            }
        }
        DbTest::TearDown();
    }
    qint64 backendOf(Database &db)
    {
        Query q(db, QStringLiteral("select pg_backend_pid()"));
        q.exec();
        return scalarInt(q);
    }
    // Ends a session from the server's side, as a restart does, and waits
    // until it is gone.
    void endSession(qint64 pid)
    {
        Query(server(), QStringLiteral("select pg_terminate_backend(:p, 10000)")).bind("p", pid).exec();
        for (int i = 0; i < 200; ++i) {
            Query q(server(), QStringLiteral("select count(*) from pg_stat_activity where pid = :p"));
            q.bind("p", pid).exec();
            if (scalarInt(q) == 0) return;
            QThread::msleep(20);
        }
        FAIL() << "session " << pid << " did not end";
    }
    qint64 rows()
    {
        Query q(server(), QStringLiteral("select count(*) from t_trouble"));
        q.exec();
        return scalarInt(q);
    }
    std::unique_ptr<Database> away;
    QString role;
};

} // namespace

// A session ended under a transaction: the statement that meets it and every
// one after it on the dead connection speak of the lost connection, and none
// of them is stored. The next operation outside a transaction connects again.
TEST_F(ServerTrouble, ADeadConnectionIsLostForEveryStatementAndComesBackOutsideATransaction)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "a server connection applies to PostgreSQL";
    Database mine(QStringLiteral("mine"));
    mine.open(server().params());
    const qint64 before = backendOf(mine);
    {
        Transaction t(mine);
        Query(mine, "insert into t_trouble(k) values('in flight')").exec();
        endSession(before);
        for (const char *sql : {"insert into t_trouble(k) values('after')", "select count(*) from t_trouble"}) {
            try {
                Query(mine, QString::fromLatin1(sql)).exec();
                ADD_FAILURE() << sql << " ran on a dead connection";
            } catch (const DbError &e) {
                EXPECT_EQ(e.kind(), ErrorKind::ConnectionLost) << sql << ": " << e.detail().toStdString();
                EXPECT_EQ(e.message(), kLost);
            }
        }
        EXPECT_FALSE(mine.isOpen());
        EXPECT_THROW(t.commit(), DbError);
    }
    EXPECT_EQ(rows(), 0);
    Query(mine, "insert into t_trouble(k) values('again')").exec();
    EXPECT_NE(backendOf(mine), before);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(mine.isOpen());
    mine.close();
    QSqlDatabase::removeDatabase(QStringLiteral("mine"));
}

// An idle session ended by the server is noticed before the next statement,
// which goes through on a new one; while the server still refuses, every try
// says the connection is lost, and the first try after it is back succeeds.
TEST_F(ServerTrouble, AnIdleConnectionEndedByTheServerReconnectsAndSaysSoWhileItCannot)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "a server connection applies to PostgreSQL";
    role = QStringLiteral("velmora_away_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    Query(server(), QStringLiteral("create role %1 login").arg(role)).exec();
    // Its connection names the test's schema, which takes the right to create one.
    Query(server(), QStringLiteral("grant create on database %1 to %2").arg(server().params().name, role)).exec();
    Query schema(server(), QStringLiteral("select current_schema()"));
    schema.exec();
    schema.next();
    Query(server(), QStringLiteral("grant usage on schema %1 to %2").arg(schema.value(0).toString(), role)).exec();
    Query(server(), QStringLiteral("grant select on t_trouble to %1").arg(role)).exec();
    ConnectParams p = server().params();
    p.user = role;
    away = std::make_unique<Database>(QStringLiteral("away"));
    away->open(p);
    const auto count = [&] {
        Query q(*away, QStringLiteral("select count(*) from t_trouble"));
        q.exec();
        return scalarInt(q);
    };
    EXPECT_EQ(count(), 0);

    endSession(backendOf(*away));
    EXPECT_EQ(count(), 0); // noticed and reconnected before the statement

    Query(server(), QStringLiteral("alter role %1 nologin").arg(role)).exec();
    endSession(backendOf(*away));
    for (int i = 0; i < 2; ++i) {
        try {
            count();
            ADD_FAILURE() << "read while the server refuses";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), ErrorKind::ConnectionLost) << e.detail().toStdString();
            EXPECT_EQ(e.message(), kLost);
        }
    }
    Query(server(), QStringLiteral("alter role %1 login").arg(role)).exec();
    EXPECT_EQ(count(), 0);
}

// The session ends while a long read is on its way (the server stops): the
// rows that came before are not the whole result; the read says the
// connection was lost.
TEST_F(ServerTrouble, AReadCutByTheEndOfItsSessionSaysTheConnectionWasLost)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "a server connection applies to PostgreSQL";
    Database mine(QStringLiteral("mine"));
    mine.open(server().params());
    // Far more than the sockets between them hold: the server waits to send the rest.
    const int total = 300000;
    const qint64 session = backendOf(mine);
    Query q(mine, QStringLiteral("select i, repeat('x', 100) as t from generate_series(1, :n) i"));
    q.bind("n", total).exec();
    ASSERT_TRUE(q.next());
    endSession(session);
    int read = 1;
    try {
        while (q.next()) ++read;
        ADD_FAILURE() << "the read ended as if whole after " << read << " rows";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::ConnectionLost) << e.detail().toStdString();
        EXPECT_EQ(e.message(), kLost);
    }
    EXPECT_LT(read, total);
    mine.close();
    QSqlDatabase::removeDatabase(QStringLiteral("mine"));
}

// Undoing a failed store must not put its own failure in the place of the
// store's error: neither a savepoint that went with its transaction (SQLite
// rolls a full disk's transaction back whole; a lost connection takes it
// along) nor a look at the number that fails as well.
TEST_F(ServerTrouble, AFailingRollbackOrLookNeverHidesTheErrorThatCausedIt)
{
    Query(server(), "insert into t_trouble(k) values('N1')").exec();
    struct Case {
        const char *name;
        bool transactionGoes;
    };
    for (const Case c : {Case{"transaction gone under the savepoint", true}, Case{"the look fails too", false}}) {
        SCOPED_TRACE(c.name);
        Transaction t(server());
        try {
            DocumentNumbers::storeUnderFreeNumber(
                server(), [] { return QStringLiteral("N1"); },
                [](const QString &) -> bool { throw DbError(ErrorKind::Failed, QStringLiteral("look failed")); },
                [&](const QString &n) {
                    if (c.transactionGoes) QSqlQuery(server().handle()).exec(QStringLiteral("rollback"));
                    Query(server(), "insert into t_trouble(k) values(:k)").bind("k", n).exec();
                });
            ADD_FAILURE() << "stored a taken number";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), ErrorKind::Duplicate) << e.detail().toStdString();
        }
        if (c.transactionGoes) {
            EXPECT_THROW(t.commit(), DbError);
        }
    }
    EXPECT_EQ(rows(), 1);
}
