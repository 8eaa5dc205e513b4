#include "ChargeFixture.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "members/TopUp.h"
#include "support/LostConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

using db::Query;
namespace TC = TreatmentCharge;

namespace {

const QString OutageCard = QStringLiteral("8001");

class ServerOutage : public ChargeTest {
protected:
    void SetUp() override
    {
        ChargeTest::SetUp();
        addCard(OutageCard, QStringLiteral("金卡"), "500", false);
        addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("否"), 0);
    }
    void TearDown() override
    {
        db::Query::setObserver(nullptr);
        if (admin) {
            admin->close();
            admin.reset();
            QSqlDatabase::removeDatabase(QStringLiteral("admin"));
        }
        ChargeTest::TearDown();
    }

    TopUp::Outcome topUp(const char *amount, const QString &saveKey = QString())
    {
        const Rows rows = TopUp(server()).lookUp(OutageCard);
        TopUpForm f;
        f.saveKey = saveKey;
        f.cardNumber = OutageCard;
        f.lookedUp = CardHistory::ofNumber(server(), f.cardNumber);
        f.name = rows.value(0).value(QStringLiteral("khmc"));
        f.balance = Money::fromDbText(rows.value(0).value(QStringLiteral("ye"))).toPlainString();
        f.cash = QString::fromLatin1(amount);
        f.credited = QString::fromLatin1(amount);
        f.branch = QStringLiteral("总店");
        return TopUp(server()).topUp(f);
    }
    // A pending 50.00 line charged to the card.
    ChargeResult charge()
    {
        if (count(QStringLiteral("xhmxlsb")) == 0) line(QStringLiteral("A"), "50", 1, 10, QStringLiteral("否"));
        ChargeForm f = memberForm(OutageCard, QStringLiteral("金卡"));
        const ChargePlan plan = TC::prepareSave(server(), local(), f);
        return TC::save(server(), local(), plan, f, context());
    }
    qint64 vouchers()
    {
        Query q(server(), QStringLiteral("select count(*) from xhpzhhz"));
        q.exec();
        return db::scalarInt(q);
    }

    // PostgreSQL ends the program's session as a restart of the server does.
    void endProgramSession()
    {
        if (!admin) {
            admin = std::make_unique<db::Database>(QStringLiteral("admin"));
            admin->open(server().params());
        }
        if (!programPid) {
            Query q(server(), QStringLiteral("select pg_backend_pid()"));
            q.exec();
            programPid = db::scalarInt(q);
        }
        Query(*admin, QStringLiteral("select pg_terminate_backend(:p, 10000)")).bind("p", programPid).exec();
        for (int i = 0; i < 200; ++i) {
            Query q(*admin, QStringLiteral("select count(*) from pg_stat_activity where pid = :p"));
            q.bind("p", programPid).exec();
            if (db::scalarInt(q) == 0) break;
            QThread::msleep(20);
        }
        programPid = 0;
    }

    std::unique_ptr<db::Database> admin;
    qint64 programPid = 0;
};

} // namespace

// The program stays open while the server restarts under it: the next top-up
// and charge go through on a new session, without a reconnect by hand.
TEST_F(ServerOutage, AfterTheServerEndedTheSessionATopUpAndAChargeGoThrough)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "a server restart applies to PostgreSQL";
    endProgramSession();
    const TopUp::Outcome t = topUp("100");
    EXPECT_TRUE(t.ok) << t.message.toStdString();
    EXPECT_EQ(balanceOf(OutageCard), cash("600"));

    endProgramSession();
    EXPECT_NO_THROW(charge());
    EXPECT_EQ(balanceOf(OutageCard), cash("550"));
    EXPECT_EQ(vouchers(), 1);
}

// The session ends under a charge's transaction: nothing of it is stored, the
// user hears the connection is lost (not a general failure), the lines wait,
// and pressing again books the charge once.
TEST_F(ServerOutage, AChargeCutOffInFlightStoresNothingAndGoesThroughWhenPressedAgain)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "a server restart applies to PostgreSQL";
    line(QStringLiteral("A"), "50", 1, 10, QStringLiteral("否"));
    Query pid(server(), QStringLiteral("select pg_backend_pid()"));
    pid.exec();
    programPid = db::scalarInt(pid);
    bool ended = false;
    db::Query::setObserver([&](db::Database &db, const QString &sql, const auto &) {
        if (ended || &db != &server() || !sql.startsWith(QStringLiteral("insert into xhpzh("))) return;
        ended = true;
        endProgramSession();
    });
    try {
        charge();
        ADD_FAILURE() << "charged on a connection that was gone";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.kind(), db::DbError::Kind::ConnectionLost) << e.detail().toStdString();
        EXPECT_EQ(e.message(), QStringLiteral("与数据库的连接已断开，请检查网络后重试"));
    }
    db::Query::setObserver(nullptr);
    EXPECT_TRUE(ended);
    EXPECT_EQ(balanceOf(OutageCard), cash("500"));
    EXPECT_EQ(vouchers(), 0);
    EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 1);

    EXPECT_NO_THROW(charge());
    EXPECT_EQ(balanceOf(OutageCard), cash("450"));
    EXPECT_EQ(vouchers(), 1);
}

// The connection goes after the commit of a charge or a top-up reached the
// server, which keeps it, and before its answer: the user hears it may be
// stored and to look before repeating it, not the plain lost connection's
// "try again"; pressed again as it stands, it is refused as stored.
TEST_F(ServerOutage, AnAnswerLostAfterTheCommitSaysToLookAndARepeatBooksNothing)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "a commit's answer comes over a connection on PostgreSQL";
    const QString unknown = QStringLiteral("与数据库的连接在提交时断开，本次操作可能已经完成，请先查询核对后再操作");
    const db::ConnectParams direct = server().params();
    CommitAnswerCut relay(direct);
    server().open(relay.params());
    const struct {
        const char *what;
        std::function<QString()> save; // the message the user reads
        const char *balance;           // once booked
        const char *refusedAgain;      // how a repeat begins
    } cases[] = {
        {"treatment charge", [&] {
             try {
                 charge();
                 return QStringLiteral("saved");
             } catch (const db::DbError &e) {
                 return e.message();
             } catch (const ChargeRefused &e) {
                 return e.message();
             }
         },
         "450", "这笔消费已经保存过了"},
        {"top-up", [&] { return topUp("100", QStringLiteral("one look-up")).message; }, "550", "这笔充值已经保存过了"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        relay.arm();
        EXPECT_EQ(c.save(), unknown);
        EXPECT_TRUE(relay.cut());
        const QString again = c.save();
        EXPECT_TRUE(again.startsWith(QString::fromUtf8(c.refusedAgain))) << again.toStdString();
        EXPECT_EQ(balanceOf(OutageCard), cash(c.balance));
    }
    EXPECT_EQ(vouchers(), 1);
    server().open(direct);
}

// The disk of the member data fills during a charge. SQLite rolls the whole
// transaction back itself; the user is told the disk is full, nothing is
// stored, and once there is room the same charge goes through.
TEST_F(ServerOutage, AFullDiskDuringAChargeSaysSoAndTheChargeGoesThroughOnceThereIsRoom)
{
    if (TestEngine::postgres()) GTEST_SKIP() << "the file's disk applies to SQLite";
    QTemporaryDir mount;
    const QString live = server().params().sqliteFile;
    const qint64 size = QFileInfo(live).size();
    // A file system just big enough: a small tmpfs where the system lets us
    // mount one, else the file's own page limit.
    const bool mounted =
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                     QStringLiteral("size=%1").arg(size + 256 * 1024), QStringLiteral("tmpfs"),
                                                     mount.path()}) == 0;
    const auto unmount = qScopeGuard([&] {
        if (!mounted) return;
        data->server().close();
        QProcess::execute(QStringLiteral("umount"), {mount.path()});
    });
    const QString filler = QDir(mount.path()).filePath(QStringLiteral("filler"));
    if (mounted) {
        db::ConnectParams p = server().params();
        server().close();
        p.sqliteFile = QDir(mount.path()).filePath(QStringLiteral("hqlndb.db"));
        ASSERT_TRUE(QFile::copy(live, p.sqliteFile));
        data->connectServer(p);
        QFile f(filler);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
    } else {
        Query pages(server(), QStringLiteral("pragma page_count"));
        pages.exec();
        Query(server(), QStringLiteral("pragma max_page_count = %1").arg(db::scalarInt(pages))).exec();
    }

    try {
        charge();
        ADD_FAILURE() << "charged on a full disk";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.kind(), db::DbError::Kind::DiskFull) << e.detail().toStdString();
        EXPECT_EQ(e.message(), QStringLiteral("磁盘空间不足，数据没有保存"));
    }
    EXPECT_EQ(balanceOf(OutageCard), cash("500"));
    EXPECT_EQ(vouchers(), 0);

    if (mounted) QFile::remove(filler);
    else Query(server(), QStringLiteral("pragma max_page_count = 1073741823")).exec();
    EXPECT_NO_THROW(charge());
    EXPECT_EQ(balanceOf(OutageCard), cash("450"));
    EXPECT_EQ(vouchers(), 1);
}
