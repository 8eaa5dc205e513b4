/*
 * Checks how document numbers and item codes are drawn from the rows already stored in a test
 * database. Each test puts hand-written numbers into the relevant table, asks for the next one and
 * compares it with a literal. Bare tables are created on demand, so a draw can also start from an
 * empty one. The last tests cover the session-based generators and the retry when a drawn number
 * turns out to be taken.
 */
#include "core/DocumentNumbers.h"

#include "core/Session.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"

#include <stdexcept>

using namespace DocumentNumbers;

namespace {

// Fixed so that the expected literals can spell the date out, here as 261212.
const QDate Day(2026, 12, 12);

class DocumentNumbersTest : public DbTest {
protected:
    // The number tables belong to their subsystems; a bare table is enough here.
    void ensureTable(const QString &table, const QString &column)
    {
        if (!server().dialect().tableExists(server(), table))
            db::createTable(server(), db::Table{table, {db::id("iid"), db::text(column)}});
    }
    // Table and column names cannot be bound as parameters, so they are put into the SQL text; the
    // number itself is bound.
    void store(const QString &table, const QString &column, const QString &number)
    {
        ensureTable(table, column);
        db::Query(server(), QStringLiteral("insert into %1 (%2) values (:n)").arg(table, column))
            .bind("n", number)
            .exec();
    }
    void store(Kind kind, const QString &number) { store(format(kind).table, format(kind).column, number); }
    // Drawing stores nothing: until a test stores the result, a second call gives the same number.
    QString nextOf(Kind kind, const QString &op = QStringLiteral("002"), const QDate &day = Day)
    {
        ensureTable(format(kind).table, format(kind).column);
        return next(server(), kind, day, op);
    }
};

} // namespace

TEST_F(DocumentNumbersTest, EveryGeneratorStartsTheDayAtOne)
{
    struct Case { Kind kind; const char *first; };
    // After the prefix come the date as yyMMdd, the operator and the sequence. CK, RK and CZ pad
    // the sequence to four digits (CK 261212 002 0001), the others to five (YY 261212 002 00001).
    const Case cases[] = {
        {Kind::StockOut, "CK2612120020001"},         {Kind::StockIn, "RK2612120020001"},
        {Kind::Appointment, "YY26121200200001"},     {Kind::MedicalRecord, "DZ26121200200001"},
        {Kind::TreatmentVoucher, "DZ26121200200001"}, {Kind::Bill, "XH26121200200001"},
        {Kind::TopUpVoucher, "CZ2612120020001"},
    };
    for (const Case &c : cases) EXPECT_EQ(nextOf(c.kind), QString::fromLatin1(c.first));
}

TEST_F(DocumentNumbersTest, FollowsTheLargestOfTheSameDayAndOperator)
{
    store(Kind::StockIn, "RK2612120020007");
    store(Kind::StockIn, "RK2612120020003");
    store(Kind::StockIn, "RK2612120030050"); // another operator
    store(Kind::StockIn, "RK2612110020090"); // the day before
    // 0007 was stored before 0003, so the answer 0008 shows that the largest number counts, not
    // the latest row.
    EXPECT_EQ(nextOf(Kind::StockIn), "RK2612120020008");
    EXPECT_EQ(nextOf(Kind::StockIn, "003"), "RK2612120030051");
    EXPECT_EQ(nextOf(Kind::StockIn, "004"), "RK2612120040001");
    EXPECT_EQ(nextOf(Kind::StockIn, "002", Day.addDays(1)), "RK2612130020001");

    // The same prefix in another table counts separately.
    store(Kind::TreatmentVoucher, "DZ26121200200041");
    EXPECT_EQ(nextOf(Kind::TreatmentVoucher), "DZ26121200200042");
    EXPECT_EQ(nextOf(Kind::MedicalRecord), "DZ26121200200001");
}

TEST_F(DocumentNumbersTest, KeepsRisingPastTheWidth)
{
    store(Kind::StockOut, "CK2612120029998");
    store(Kind::StockOut, "CK2612120029999");
    // 9999 + 1 takes a fifth digit. As text, ...10000 sorts before ...9999, so a plain text
    // maximum would stay at 9999 and give out 10000 again; the next draw guards against that by
    // expecting 10001.
    EXPECT_EQ(nextOf(Kind::StockOut), "CK26121200210000");
    store(Kind::StockOut, "CK26121200210000");
    EXPECT_EQ(nextOf(Kind::StockOut), "CK26121200210001");

    store(Kind::Bill, "XH26121200299999");
    EXPECT_EQ(nextOf(Kind::Bill), "XH261212002100000");
    store(Kind::Bill, "XH261212002100000");
    EXPECT_EQ(nextOf(Kind::Bill), "XH261212002100001");

    // A width used up in turn, and the draw a save sends ahead of its writes.
    store(Kind::StockOut, "CK26121200299999");
    EXPECT_EQ(nextOf(Kind::StockOut), "CK261212002100000");
    db::Transaction t(server());
    Drawn drawn = askNext(server(), Kind::Bill, Day, "002");
    // The earlier draw of 100001 was never stored, so the same number comes up again here and is
    // now written by the callback.
    EXPECT_EQ(storeNext(server(), drawn, [&](const QString &n) { store(Kind::Bill, n); }), "XH261212002100001");
    t.commit();
}

// Only the sequence's own width counts, and a longer one past its rollover: a
// number typed by hand with another width neither starts nor breaks it.
TEST_F(DocumentNumbersTest, NumbersOfAnotherWidthAreNotTheSequence)
{
    // The sequence here is four digits wide. 00009 has five but is below 10000, so it cannot come
    // from a rollover and is passed over; 099 is too short. When only such numbers exist, the day
    // still starts at 0001.
    const struct {
        QStringList stored;
        const char *next;
    } cases[] = {
        {{"RK2612120020003", "RK26121200200009"}, "RK2612120020004"},
        {{"RK2612120020003", "RK261212002099"}, "RK2612120020004"},
        {{"RK261212002099"}, "RK2612120020001"},
        {{"RK26121200200009"}, "RK2612120020001"},
    };
    for (const auto &c : cases) {
        ensureTable("dd_rkhzb", "ddbh");
        // The cases share one table, so rows left from the case before would change the result.
        db::Query(server(), QStringLiteral("delete from dd_rkhzb")).exec();
        for (const QString &n : c.stored) store(Kind::StockIn, n);
        EXPECT_EQ(nextOf(Kind::StockIn), QString::fromLatin1(c.next)) << c.stored.join(u' ').toStdString();
    }
}

TEST_F(DocumentNumbersTest, PrefixCharactersAreNotWildcards)
{
    // In a LIKE pattern "_" matches any character, so RK261212_2 would also fit this number and
    // leave 20009 as its sequence. The expected 0001 shows that the operator is matched literally.
    store(Kind::StockIn, "RK2612120220009");
    EXPECT_EQ(nextOf(Kind::StockIn, "_2"), "RK261212_20001");
}

TEST_F(DocumentNumbersTest, ANonNumericSequenceIsAnError)
{
    // The X stands within the normal four-digit width, so the number is not skipped as one of
    // another width; the draw throws instead of guessing a successor.
    store(Kind::StockIn, "RK261212002000X");
    EXPECT_THROW(nextOf(Kind::StockIn), std::runtime_error);
}

TEST_F(DocumentNumbersTest, ANumberTakenByAnotherWorkstationBecomesTheNextFree)
{
    ensureTable("dd_rkhzb", "ddbh");
    EXPECT_EQ(freeNumber(server(), Kind::StockIn, "RK2612120020001", "002"), "RK2612120020001");
    store(Kind::StockIn, "RK2612120020001");
    store(Kind::StockIn, "RK2612120020002");
    EXPECT_TRUE(isTaken(server(), Kind::StockIn, "RK2612120020001"));
    // The offered number is kept while it is free. Once taken, it gives way to the one after the
    // largest stored, 0003, still on the day in the offered number.
    EXPECT_EQ(freeNumber(server(), Kind::StockIn, "RK2612120020001", "002"), "RK2612120020003");
}

TEST_F(DocumentNumbersTest, AutomaticCodes)
{
    ensureTable("dd_spmcb", "zdspbh");
    ensureTable("dd_gysmcb", "zdgysbh");
    // Codes have no prefix or date, just the operator and a five-digit sequence.
    EXPECT_EQ(nextCode(server(), CodeKind::Goods, "002"), "00200001");
    store("dd_spmcb", "zdspbh", "00200041");
    store("dd_spmcb", "zdspbh", "002999");       // hand-typed, another length
    store("dd_spmcb", "zdspbh", "0029999999");   // likewise
    store("dd_spmcb", "zdspbh", "00300077");     // another operator
    EXPECT_EQ(nextCode(server(), CodeKind::Goods, "002"), "00200042");
    EXPECT_EQ(nextCode(server(), CodeKind::Supplier, "002"), "00200001");
    EXPECT_EQ(freeCode(server(), CodeKind::Goods, "002", "00200041"), "00200042");
    // 00050 is free, so it is kept even though it leaves a gap after 00041.
    EXPECT_EQ(freeCode(server(), CodeKind::Goods, "002", "00200050"), "00200050");

    store("dd_gysmcb", "zdgysbh", "00299999");
    EXPECT_EQ(nextCode(server(), CodeKind::Supplier, "002"), "002100000");
    store("dd_gysmcb", "zdgysbh", "002100000");
    EXPECT_EQ(nextCode(server(), CodeKind::Supplier, "002"), "002100001");
}

TEST_F(DocumentNumbersTest, GeneratorsUseTodayAndTheLoggedInOperator)
{
    ensureTable("zdlshb", "zdlsh");
    ensureTable("dd_spmcb", "zdspbh");
    // The generators called below take no arguments, so the operator has to be in the shared
    // session before they run.
    Session::current().OperatorId = QStringLiteral("007");
    const QString today = QDate::currentDate().toString("yyMMdd");
    EXPECT_EQ(NextBillNumber(), "XH" + today + "00700001");
    EXPECT_EQ(NextGoodsCode(), "00700001");
}

TEST_F(DocumentNumbersTest, AStoreRefusedForATakenNumberRetriesUnderASavepoint)
{
    db::createTable(server(), db::Table{QStringLiteral("numbered"), {db::id("iid"), db::text("n")}});
    // The unique index is what makes a second insert of N1 fail.
    db::createIndex(server(), QStringLiteral("numbered"), {QStringLiteral("n")}, true);
    store("numbered", "n", "N1");
    auto insert = [&](const QString &n) {
        db::Query(server(), QStringLiteral("insert into numbered(n) values(:n)")).bind("n", n).exec();
    };
    // Tells a refusal caused by the number from any other failure: N1 is found here and leads to a
    // new draw, N3 is not and its error is passed on.
    auto taken = [&](const QString &n) {
        db::Query q(server(), QStringLiteral("select count(*) from numbered where n = :n"));
        q.bind("n", n).exec();
        return db::scalarInt(q) > 0;
    };

    db::Transaction t(server());
    // Written ahead of the refused insert to show that only the failed attempt is undone.
    // PostgreSQL rejects further statements after an error until a rollback, hence the savepoint.
    insert(QStringLiteral("before"));
    // The first draw is stale, as when another workstation committed it meanwhile.
    QStringList draws{QStringLiteral("N1"), QStringLiteral("N2")};
    EXPECT_EQ(storeUnderFreeNumber(server(), [&] { return draws.takeFirst(); }, taken, insert), "N2");
    // A failure that is not about the number is passed on, undone, and the transaction goes on.
    EXPECT_THROW(storeUnderFreeNumber(
                     server(), [] { return QStringLiteral("N3"); }, taken,
                     [&](const QString &n) {
                         // This insert succeeds before the next statement fails, so N3 must be
                         // rolled back with it and be missing from the final list.
                         insert(n);
                         db::Query(server(), QStringLiteral("insert into no_such_table values(1)")).exec();
                     }),
                 db::DbError);
    insert(QStringLiteral("after"));
    t.commit();

    db::Query q(server(), QStringLiteral("select n from numbered order by iid"));
    q.exec();
    QStringList stored;
    while (q.next()) stored << q.text("n");
    EXPECT_EQ(stored, (QStringList{"N1", "before", "N2", "after"}));
}
