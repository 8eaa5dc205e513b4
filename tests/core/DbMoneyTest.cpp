#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

class DbMoney : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Transaction t(server());
        createTable(server(), Table{"t_acct", {id("iid"), text("k"), money("ye").def("0")}});
        t.commit();
    }

    void add(const QString &k, Money ye)
    {
        Query(server(), "insert into t_acct(k, ye) values(:k, :ye)").bind("k", k).bind("ye", ye).exec();
    }
    // The guarded relative debit every balance change uses.
    bool change(const QString &k, Money delta)
    {
        const Dialect &d = server().dialect();
        Query up(server(), "update t_acct set ye = " + d.money("ye + :d") + " where k = :k and " + d.money("ye + :d2") +
                               " >= 0");
        up.bind("d", delta).bind("d2", delta).bind("k", k).exec();
        return up.rowsAffected() == 1;
    }
    Money balance(const QString &k)
    {
        Query q(server(), "select ye from t_acct where k = :k");
        q.bind("k", k).exec();
        EXPECT_TRUE(q.next());
        return q.money("ye");
    }
};

Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

} // namespace

// Binary floating point makes 0.7 + 0.1 fall short of 0.8; the guard must still
// let the whole balance be spent, and not a ten-thousandth more.
TEST_F(DbMoney, RelativeChangesAreExactAtTheGuard)
{
    struct Case { const char *name; QList<const char *> credits; const char *debit; bool taken; const char *after; };
    const Case cases[] = {
        {"0.7 + 0.1 pays 0.8", {"0.7", "0.1"}, "0.8", true, "0"},
        {"0.1 ten times pays 1", {"0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1"}, "1", true, "0"},
        {"0.7 + 0.1 does not pay 0.8001", {"0.7", "0.1"}, "0.8001", false, "0.8"},
        {"large and small", {"99999999.99", "0.01", "0.0001"}, "100000000", true, "0.0001"},
        {"cents of a split bill", {"33.33", "33.33", "33.34"}, "100", true, "0"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString k = QStringLiteral("A%1").arg(++n);
        add(k, Money());
        for (const char *credit : c.credits) ASSERT_TRUE(change(k, m(credit)));
        EXPECT_EQ(change(k, -m(c.debit)), c.taken);
        EXPECT_EQ(balance(k), m(c.after));
    }
}

// Thousands of lines are enough for a plain sum of doubles to drift by a
// ten-thousandth (these 6,000 sum to 637034678.0199236 instead of .02); the
// money sum must equal the decimal sum. The two-million-line check is in bench/.
TEST_F(DbMoney, SumOverManyLinesIsTheDecimalSum)
{
    const char *small[] = {"0.7", "0.1", "98765.43", "0.0001", "-12.34"};
    Money expected;
    {
        Transaction t(server());
        Query ins(server(), "insert into t_acct(k, ye) values('s', :ye)");
        for (int i = 0; i < 6000; ++i) {
            const Money a = m(i % 6 == 5 ? small[(i / 6) % 5] : "123456.78");
            ins.bind("ye", a).exec();
            expected += a;
        }
        t.commit();
    }
    Query s(server(), "select " + server().dialect().moneySum("ye") + " as total from t_acct where k = 's'");
    s.exec();
    EXPECT_EQ(scalarMoney(s), expected);
    Query none(server(), "select " + server().dialect().moneySum("ye") + " as total from t_acct where k = 'none'");
    none.exec();
    EXPECT_EQ(scalarMoney(none), Money());
}

// Each row to the fen by the one rule, then added: halves to even on both
// engines, whatever the sign, where the engines' own round() takes them away
// from zero (SQLite on a binary double).
TEST_F(DbMoney, SumToTheFenRoundsEachRowAsItIsShown)
{
    const char *rows[] = {"16.665", "16.675", "-16.665", "-16.675", "12.345", "0.005", "0.015", "-0.005",
                          "1000.0001", "2.9999", "29.15", "33.3350", "1060.325", "0.0049", "-0.0051"};
    for (const char *r : rows) {
        add(QString::fromLatin1(r), m(r));
        Query one(server(), "select " + server().dialect().moneySumToFen("ye") + " from t_acct where k = :k");
        one.bind("k", QString::fromLatin1(r)).exec();
        EXPECT_EQ(scalarMoney(one), RoundToDecimals(m(r), 2)) << r;
    }
    Money expected;
    for (const char *r : rows) expected += RoundToDecimals(m(r), 2);
    Query all(server(), "select " + server().dialect().moneySumToFen("ye") + " from t_acct");
    all.exec();
    EXPECT_EQ(scalarMoney(all), expected);
    Query none(server(), "select " + server().dialect().moneySumToFen("ye") + " from t_acct where k = 'none'");
    none.exec();
    EXPECT_EQ(scalarMoney(none), Money());
}

// Beyond Money's range nothing is bound and nothing is read: a stored 1.8e15
// once came back as a negative balance.
TEST_F(DbMoney, AmountsBeyondTheRangeAreRefusedNotWrapped)
{
    EXPECT_FALSE(Money::parse(QStringLiteral("100000000000")).has_value());
    EXPECT_TRUE(Money::parse(QStringLiteral("99999999999.9999")).has_value());

    add("max", Money::fromUnits(Money::MaxUnits));
    EXPECT_EQ(balance("max"), Money::fromUnits(Money::MaxUnits));
    try {
        add("over", Money::fromUnits(Money::MaxUnits + 1));
        FAIL() << "bound beyond the range";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::OutOfRange);
        EXPECT_EQ(e.message(), QStringLiteral("金额超出允许范围"));
    }

    // PostgreSQL's numeric(19,4) refuses it on the way in, SQLite on the way out.
    add("huge", Money());
    try {
        Query(server(), "update t_acct set ye = 1800000000000000 where k = 'huge'").exec();
        balance("huge");
        FAIL() << "read a stored 1.8e15";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::OutOfRange);
    }
    // A sum past the range is refused the same way.
    add("max", Money::fromUnits(Money::MaxUnits));
    Query sum(server(), "select " + server().dialect().moneySum("ye") + " from t_acct where k = 'max'");
    sum.exec();
    EXPECT_THROW(scalarMoney(sum), DbError);
}

// An older program left SQLite amounts such as 0.7999999999999999 behind;
// the migration makes them the decimals they stand for.
TEST_F(DbMoney, MigrationMakesStoredSqliteAmountsExact)
{
    if (TestEngine::postgres()) GTEST_SKIP() << "numeric was exact all along";
    Query(server(), "insert into t_acct(k, ye) values('old', 0.7 + 0.1)").exec();
    Query(server(), "insert into t_acct(k, ye) values('sum', 0)").exec();
    Query(server(), "update t_acct set ye = ye + 0.1 where k = 'sum'").exec();
    Query(server(), "update t_acct set ye = ye + 0.2 where k = 'sum'").exec();
    auto exactCount = [&] {
        Query q(server(), "select count(*) from t_acct where (k = 'old' and ye + -0.8 >= 0) or (k = 'sum' and ye = 0.3)");
        q.exec();
        return scalarInt(q);
    };
    ASSERT_EQ(exactCount(), 0); // the fault as stored: neither reaches its decimal

    Query(server(), "delete from schema_version where id = 'core-002-exact-money'").exec();
    migrate(server(), registeredMigrations(Side::Server));
    EXPECT_EQ(exactCount(), 2);
    EXPECT_EQ(balance("old"), m("0.8"));
}
