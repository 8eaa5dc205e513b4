// A clinic that started on SQLite moves to the shared server whole: what every
// screen's queries show, the next key and the next number of every kind, the
// pictures' bytes; the file stays as it was, and a move cut short leaves the
// server empty for the next try.
#include "SettledBillFixture.h"

#include "app/MoveToPostgres.h"
#include "clinic/Appointments.h"
#include "clinic/MedicalRecord.h"
#include "clinic/TreatmentPictures.h"
#include "core/DataModule.h"
#include "core/DocumentNumbers.h"
#include "core/Jpeg.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "inventory/StockDocSave.h"
#include "inventory/StockDocument.h"
#include "inventory/StockQueries.h"
#include "members/CardHistory.h"
#include "members/CardQueries.h"
#include "members/TopUp.h"
#include "settlement/ManagerQueries.h"
#include "settlement/PaymentMethod.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>

using db::Query;

namespace {

// A digest stands in for the contents, so a failed comparison prints little. A file that cannot be
// opened gives an empty array, which equals no digest.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// A cell as both engines hand it over alike: an amount the same with either
// engine's decimals.
QString cellText(const QString &text)
{
    // Whatever parses as an amount is written with four decimals, so "90" from one engine and
    // "90.0000" from the other both become "90.0000". Other text passes unchanged.
    const std::optional<Money> m = Money::parse(text);
    return m ? m->toString(4) : text;
}

// QVariantMap iterates in key order, so the order of columns in a query does not matter here. The
// order of the rows is kept and therefore compared.
QStringList mapsText(const QList<QVariantMap> &rows)
{
    QStringList out;
    for (const QVariantMap &r : rows) {
        QStringList cells;
        for (auto it = r.cbegin(); it != r.cend(); ++it) {
            // A list's sort key, which PostgreSQL hands over folded.
            const QString text = it.key() == u"code" ? it.value().toString().toLower() : it.value().toString();
            cells << it.key() + u'=' + cellText(text);
        }
        out << cells.join(u'|');
    }
    return out;
}

QStringList rowsText(const Rows &rows)
{
    QList<QVariantMap> maps;
    for (const Row &r : rows) maps << r.toVariantMap();
    return mapsText(maps);
}

// Compares a report by its row count and totals, not by its cells. A result without rows counts as
// 0.
QStringList totalsText(const ManagerQueries::Result &r)
{
    QStringList out{QString::number(r.rows ? r.rows->rowCount() : 0)};
    for (auto it = r.totals.cbegin(); it != r.totals.cend(); ++it) out << it.key() + u'=' + it.value();
    return out;
}

// Each test starts with a filled SQLite clinic still open, its path in `file`, and an empty
// PostgreSQL target in `target`. A test that wants the move to go through calls quit() first,
// because an open file is refused.
class MoveToPostgresTest : public SettledBillTest {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp() before `target` is set, but GoogleTest still calls
        // TearDown(), which is why that checks the schema name.
        if (!TestEngine::postgres()) GTEST_SKIP() << "the move needs a PostgreSQL server beside the SQLite file: set VELMORA_TEST_PG";
        // The clinic is filled on SQLite, whatever the suite's engine.
        const QByteArray pg = qgetenv("VELMORA_TEST_PG");
        qunsetenv("VELMORA_TEST_PG");
        SettledBillTest::SetUp();
        // Put back before the target is made; the test of the cut-short move also reads it to open
        // its second session.
        qputenv("VELMORA_TEST_PG", pg);
        // Taken while the workstation is open, since the tests go on using the path after quit().
        file = server().params().sqliteFile;
        target = TestEngine::freshServer(folder->path());
        // An ASSERT that fails in fill() leaves fill() alone, but GoogleTest does not run the test
        // body after a fatal failure in SetUp().
        fill();
    }
    void TearDown() override
    {
        if (!target.schema.isEmpty()) {
            db::Database t(QStringLiteral("move_test_target"));
            t.open(target);
            TestEngine::dispose(t);
        }
        SettledBillTest::TearDown();
    }

    // Cards of both kinds, a top-up, a treatment charge, table bills settled
    // by card, on a credit account and as a debt, a medical record with a
    // picture, a stock-in document, appointments (the last one deleted, so the
    // file's last key is past its highest row).
    void fill()
    {
        // The third and fourth decimals count: cellText() compares to four places, so a move that
        // rounded 1000.0050 to cents would alter the figures.
        card(QStringLiteral("S1"), QStringLiteral("金卡"), "1000.0050");
        card(QStringLiteral("C1"), QStringLiteral("金卡"), "10", true);
        Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values('分店1')")).exec();
        // The top-up form carries the card's total and balance as they were looked up, so exactly
        // one row must be found before found[0] is read.
        const Rows found = TopUp(server()).lookUp(QStringLiteral("S1"));
        ASSERT_EQ(found.size(), 1);
        TopUpForm t;
        t.cardNumber = QStringLiteral("S1");
        t.lookedUp = CardHistory::ofNumber(server(), t.cardNumber);
        t.name = found[0]["khmc"];
        t.total = Money::fromDbText(found[0]["cvalue"]).toPlainString();
        t.balance = Money::fromDbText(found[0]["ye"]).toPlainString();
        t.branch = QStringLiteral("分店1");
        t.cash = QStringLiteral("200");
        t.credited = QStringLiteral("233.33");
        const TopUp::Outcome topUp = TopUp(server()).topUp(t);
        ASSERT_TRUE(topUp.ok) << topUp.message.toStdString();
        ASSERT_EQ(charge(treatment(QStringLiteral("S1")), false), QString());
        settled(QStringLiteral("T1"), PaymentMethod::StoredValueCard, QStringLiteral("S1"));
        owed(RepaymentKind::CreditAccount, QStringLiteral("T2"), today);
        owed(RepaymentKind::Debt, QStringLiteral("T3"), today);

        MedicalRecord r;
        r.djh = QStringLiteral("DZ-S1");
        r.dzblbh = QStringLiteral("BL-S1");
        r.kh = QStringLiteral("S1");
        r.xm = QStringLiteral("甲");
        r.kbrq = today.toString(Qt::ISODate);
        r.sections[0] = QStringLiteral("腰椎间盘突出");
        MedicalRecords::save(server(), r, 0, QStringLiteral("1"), QStringLiteral("007"));
        QImage image(64, 48, QImage::Format_RGB32);
        // Red and green stay within a byte (63 * 4 = 252, 47 * 5 = 235); the product can reach
        // 2961 and needs the remainder.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
        // The encoded bytes are kept because the first test searches the figures for exactly
        // these.
        picture = Jpeg::encode(image);
        TreatmentPictures::add(server(), QStringLiteral("1"), CardHistory::ofNumber(server(), QStringLiteral("S1")),
                               QStringLiteral("甲"), QStringLiteral("甲腰部"), picture, today);

        // The branch must be the one figures() asks the stock list for, and P1 the item the
        // stock-in line below names.
        Query(server(), QStringLiteral("insert into dd_spmcb(spbh, spmc, dw, jhdj, xsdj, sfkc, fdmc) "
                                       "values('P1', '当归', '克', 1.5, 2, '是', '分店1')"))
            .exec();
        StockDocHeader h;
        h.kind = StockDocKind::In;
        h.number = DocumentNumbers::next(server(), DocumentNumbers::Kind::StockIn, today, QStringLiteral("007"));
        h.date = today.toString(Qt::ISODate);
        h.partnerName = QStringLiteral("同仁药业");
        h.branch = QStringLiteral("分店1");
        StockWorkTable::NewLine l;
        l.spbh = QStringLiteral("P1");
        l.spmc = QStringLiteral("当归");
        l.dw = QStringLiteral("克");
        l.sl = 3;
        l.dj = *Money::parse(QStringLiteral("1.505"));
        // 1.505 * 3 = 4.515, an amount with a third decimal for the move to carry.
        l.je = l.dj.times(l.sl);
        // The line goes into the local work table first; save() is handed both databases and the
        // header.
        StockWorkTable(local(), StockDocKind::In).addLine(h, l, QStringLiteral("张三"));
        const StockDocSave::Result stockIn = StockDocSave::save(server(), local(), h, 0, QStringLiteral("张三"), QStringLiteral("007"));
        ASSERT_TRUE(stockIn.saved) << stockIn.refusal.toStdString();

        for (const char *djh : {"YY1", "YY2"}) {
            Appointment a;
            a.djh = QString::fromLatin1(djh);
            a.khkh = QStringLiteral("S1");
            a.day = today.toString(Qt::ISODate);
            a.sfjs = QStringLiteral("否");
            a.fdmc = QStringLiteral("分店1");
            ASSERT_TRUE(Appointments::save(server(), a, QStringLiteral("张三"), QStringLiteral("007")).refusal.isEmpty());
        }
        // Say the two appointments took keys 1 and 2. With 2 deleted the file still gives 3 next,
        // whereas a server counting on from its highest row would give 2 again.
        Query last(server(), QStringLiteral("select max(iid) from x_yyb"));
        last.exec();
        Appointments::remove(server(), db::scalarInt(last));
    }

    // What the screens show of it, through their own queries.
    QStringList figures(db::Database &db)
    {
        // Both runs are compared as one joined text, so the order of the appended parts is part of
        // the result. The queries and numbers depend on `today`, which has to be the same for
        // both.
        QStringList out;
        const CardQueries::BalanceList balances = CardQueries::balances(db, {});
        out << rowsText(balances.rows) << balances.paidIn.toString(4) << balances.balance.toString(4);
        CardQueries::TopUpFilter topUps;
        topUps.from = topUps.to = today.toString(Qt::ISODate);
        const CardQueries::TopUpList t = CardQueries::topUps(db, topUps);
        out << rowsText(t.rows) << t.issueTotal.toString(4) << t.topUpTotal.toString(4);
        out << totalsText(ManagerQueries::settledBills(db, today, today, ManagerQueries::allStaff()));
        out << totalsText(ManagerQueries::settlementMethods(db, today, today));
        out << totalsText(ManagerQueries::creditAccounts(db, today, today, ManagerQueries::allUnits(), ManagerQueries::CreditMode::Receivable));
        Appointments::Filter f;
        f.finished = QStringLiteral("所有");
        out << rowsText(Appointments::list(db, f));
        out << mapsText(StockQueries::stockList(db, QString(), QStringLiteral("分店1")).rows);
        out << mapsText(MedicalRecords::list(db, {}));
        // Hex turns the bytes into text, so a single changed byte shows up as a difference in the
        // joined figures.
        for (const QVariantMap &p : TreatmentPictures::list(db, QStringLiteral("1"), QStringLiteral("S1")))
            out << QString::fromLatin1(TreatmentPictures::picture(db, QStringLiteral("1"), p.value(QStringLiteral("iid")).toLongLong()).toHex());
        using K = DocumentNumbers::Kind;
        // Asking must not use a number up: the file is asked before the move, and the copy has to
        // give the same answers afterwards.
        for (K k : {K::StockOut, K::StockIn, K::Appointment, K::MedicalRecord, K::TreatmentVoucher, K::Bill, K::TopUpVoucher})
            out << DocumentNumbers::next(db, k, today, QStringLiteral("007"));
        return out;
    }

    // The key the next row of a table takes: a new appointment's.
    qint64 nextAppointmentKey(db::Database &db)
    {
        // This inserts a row, so it is called once per database and after the figures have been
        // compared; a second YY9 would make the select below ambiguous.
        Appointment a;
        a.djh = QStringLiteral("YY9");
        a.khkh = QStringLiteral("C1");
        a.day = today.toString(Qt::ISODate);
        a.sfjs = QStringLiteral("否");
        a.fdmc = QStringLiteral("分店1");
        // EXPECT, because GoogleTest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(Appointments::save(db, a, QStringLiteral("张三"), QStringLiteral("007")).refusal.isEmpty());
        Query q(db, QStringLiteral("select iid from x_yyb where djh = 'YY9'"));
        q.exec();
        return db::scalarInt(q);
    }

    // Lets go of the file as the workstation's quitting does.
    void quit() { data.reset(); }

    bool targetHasTables()
    {
        // A connection of its own, local to the call, so that it is not held during the moves that
        // follow.
        db::Database t(QStringLiteral("move_test_look"));
        t.open(target);
        return t.dialect().hasTables(t);
    }

    QString file;
    // The schema name stays empty until SetUp() has made the target, and TearDown() relies on
    // that.
    db::ConnectParams target;
    QByteArray picture;
};

TEST_F(MoveToPostgresTest, CarriesAClinicFilledOnEveryRoadWhole)
{
    const QStringList before = figures(server());
    ASSERT_FALSE(before.isEmpty());
    // Makes sure the later comparison really covers the picture, since two lists that both lacked
    // it would also be equal.
    EXPECT_TRUE(before.join(u'\n').contains(QString::fromLatin1(picture.toHex())));

    // The workstation still has it open.
    EXPECT_THROW(MoveToPostgres::move(file, target), MoveToPostgres::Refused);
    EXPECT_FALSE(targetHasTables());
    quit();
    // Taken after quit(), so that whatever closing the file writes is already in the digest.
    const QByteArray fileBytes = bytesOf(file);

    QStringList told;
    const MoveToPostgres::Comparison c = MoveToPostgres::move(file, target, [&told](const QString &l) { told << l; });
    EXPECT_TRUE(c.same());
    EXPECT_TRUE(told.join(u'\n').contains(c.text()));
    EXPECT_EQ(bytesOf(file), fileBytes);
    // SQLite keeps its rollback journal under this name; one left behind would point to a write
    // transaction on the source.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));

    // A second move finds the server's database taken.
    EXPECT_THROW(MoveToPostgres::move(file, target), MoveToPostgres::Refused);

    // The program opens it with nothing to set up, and shows what it showed.
    DataModule moved;
    moved.connectServer(target);
    // Joined into std::string so that a mismatch is printed by GoogleTest as a line-by-line
    // difference.
    EXPECT_EQ(figures(moved.server()).join(u'\n').toStdString(), before.join(u'\n').toStdString());

    // The workstation's own connection is gone since quit(), so the source is opened again
    // directly. This comes after the digest check because the next key is found by inserting.
    db::Database sqlite(QStringLiteral("move_test_source"));
    db::ConnectParams s;
    s.sqliteFile = file;
    sqlite.open(s);
    EXPECT_EQ(nextAppointmentKey(moved.server()), nextAppointmentKey(sqlite));
}

TEST_F(MoveToPostgresTest, RefusesAServerDatabaseThatHoldsTables)
{
    quit();
    {
        // The inner block ends this connection before the move looks at the target.
        db::Database t(QStringLiteral("move_test_clinic"));
        t.open(target);
        db::migrate(t, db::registeredMigrations(db::Side::Server));
    }
    EXPECT_THROW(MoveToPostgres::move(file, target), MoveToPostgres::Refused);
    db::Database t(QStringLiteral("move_test_look"));
    t.open(target);
    Query cards(t, QStringLiteral("select count(*) from fkb"));
    cards.exec();
    // The source also holds the cards S1 and C1, so a count of 1 shows that the refused move
    // neither copied cards in nor cleared what was there.
    EXPECT_EQ(db::scalarInt(cards), 1); // the new clinic's walk-in card alone
}

TEST_F(MoveToPostgresTest, AMoveCutShortLeavesTheServerEmptyAndRunsAgain)
{
    quit();
    const QByteArray fileBytes = bytesOf(file);
    // The server ends the move's session once the cards are copied.
    db::Database admin(QStringLiteral("move_test_admin"));
    // A second session is needed, because the one doing the move is the one to be ended.
    admin.open(db::ConnectParams::fromPgString(qEnvironmentVariable("VELMORA_TEST_PG")));
    bool cut = false;
    EXPECT_THROW(MoveToPostgres::move(file, target,
                                      [&](const QString &line) {
                                          // The callback runs inside the move, on its progress
                                          // lines. The flag limits the cut to the first line about
                                          // fkb, and checking it afterwards proves that the error
                                          // came after a real cut.
                                          if (cut || !line.startsWith(QStringLiteral("fkb:"))) return;
                                          cut = true;
                                          // The move's session is found by the advisory lock it
                                          // holds for this schema, so the class number and the
                                          // hash must match those the move locks with. hashtext()
                                          // is signed while objid is unsigned, hence the mask: -1
                                          // becomes 4294967295.
                                          Query(admin, QStringLiteral("select pg_terminate_backend(l.pid) from pg_locks l "
                                                                      "where l.locktype = 'advisory' and l.classid = 1447382093 "
                                                                      "and l.objid::bigint = (hashtext(:s)::bigint & 4294967295)"))
                                              .bind(QStringLiteral("s"), target.schema)
                                              .exec();
                                      }),
                 db::DbError);
    EXPECT_TRUE(cut);
    // The cards had already been copied, so a target without tables means that the move's work was
    // undone as a whole.
    EXPECT_FALSE(targetHasTables());
    EXPECT_EQ(bytesOf(file), fileBytes);

    // The second try runs on the same target with no clearing up in between.
    EXPECT_TRUE(MoveToPostgres::move(file, target).same());
    EXPECT_TRUE(targetHasTables());
}

}
