#include "app/StartupReminders.h"
#include "app/ui/MainMenu.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ReminderNotices.h"
#include "core/ui/SlideInNotice.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/WorkScreen.h"
#include "members/ui/MembersScreens.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

class StartupRemindersTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The appointment table belongs to the clinic screens; made here when they have not made it.
        try {
            db::Query(server(), QStringLiteral("select count(*) from x_yyb")).exec();
        } catch (const std::exception &) {
            db::createTable(server(), db::Table{QStringLiteral("x_yyb"),
                                                {db::id("iid"), db::text("djh"), db::date("drq"), db::timestamp("yysj"),
                                                 db::text("sfjs")}});
        }
    }
    void TearDown() override
    {
        ScreenRegistry::clear();
        Session::reset();
        DbTest::TearDown();
    }
    void member(const QString &card, const QString &born, const QVariant &srcx)
    {
        db::Query q(server(), QStringLiteral("insert into fkb(khkh, khmc, csrq, srcx) values(:k, :k, :c, :s)"));
        q.bind(QStringLiteral("k"), card).bind(QStringLiteral("c"), born);
        if (srcx.isNull()) q.bindNull(QStringLiteral("s"));
        else q.bind(QStringLiteral("s"), srcx.toDate());
        q.exec();
    }
    QDate srcx(const QString &card)
    {
        db::Query q(server(), QStringLiteral("select srcx from fkb where khkh = :k"));
        q.bind(QStringLiteral("k"), card).exec();
        return q.next() ? q.date(QStringLiteral("srcx")) : QDate();
    }
    void appointment(const QDate &day, const char *finished)
    {
        db::Query(server(), QStringLiteral("insert into x_yyb(djh, drq, yysj, sfjs) values(:n, :d, :t, :f)"))
            .bind(QStringLiteral("n"), QStringLiteral("YY%1").arg(++appointments))
            .bind(QStringLiteral("d"), day)
            .bind(QStringLiteral("t"), QDateTime(day, QTime(10, 0)))
            .bind(QStringLiteral("f"), QString::fromUtf8(finished))
            .exec();
    }
    int appointments = 0;
};

TEST_F(StartupRemindersTest, BirthdayPassMovesBirthdaysIntoThisYear)
{
    const QDate today(2026, 3, 15);
    member(QStringLiteral("M1"), QStringLiteral("1980-03-15"), QDate(2025, 3, 15));
    member(QStringLiteral("M2"), QString(), QDate(2024, 5, 1)); // no birth date: left alone
    member(QStringLiteral("M3"), QStringLiteral("1992-02-29"), QDate(2024, 2, 29));
    member(QStringLiteral("M4"), QStringLiteral("1970-07-01"), QDate(2026, 7, 1));
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today), 2);
    EXPECT_EQ(srcx(QStringLiteral("M1")), QDate(2026, 3, 15));
    EXPECT_EQ(srcx(QStringLiteral("M2")), QDate(2024, 5, 1));
    EXPECT_EQ(srcx(QStringLiteral("M3")), QDate(2026, 2, 28)); // a common year still gets the birthday
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today), 0);
    EXPECT_EQ(StartupReminders::birthdaysOn(server(), today), 1);

    appointment(today, "否");
    appointment(today, "是");
    appointment(today.addDays(1), "否");
    EXPECT_EQ(StartupReminders::openAppointmentsOn(server(), today), 1);
    EXPECT_EQ(StartupReminders::birthdayText(1), QStringLiteral("生日提示:有1条记录请点击进入\n\r\n\r"));
}

// The day of the year comes from the birth date: a 29 February birthday
// spends common years on the 28th and is back on the 29th in a leap year.
TEST_F(StartupRemindersTest, BirthdayPassTakesTheDayFromTheBirthDate)
{
    struct Case {
        const char *born;
        QDate before;
        QDate today;
        QDate after;
    } cases[] = {
        {"1992-02-29", QDate(2026, 2, 28), QDate(2027, 1, 5), QDate(2027, 2, 28)},
        {"1992-02-29", QDate(2027, 2, 28), QDate(2028, 1, 5), QDate(2028, 2, 29)},
        {"1992-02-29", QDate(2028, 2, 29), QDate(2029, 1, 5), QDate(2029, 2, 28)},
        {"1992-2-29", QDate(2027, 2, 28), QDate(2028, 1, 5), QDate(2028, 2, 29)},
        {" 1992-02-29 08:30 ", QDate(2027, 2, 28), QDate(2032, 1, 5), QDate(2032, 2, 29)},
        {"2000-02-29", QDate(2099, 2, 28), QDate(2100, 1, 5), QDate(2100, 2, 28)}, // 2100 is a common year
        {"1980-3-5", QDate(2027, 3, 5), QDate(2028, 1, 5), QDate(2028, 3, 5)},
        {"1980-12-31", QDate(2027, 12, 31), QDate(2028, 1, 5), QDate(2028, 12, 31)},
        {"1980-10-1", QDate(2027, 10, 1), QDate(2028, 1, 5), QDate(2028, 10, 1)},
    };
    for (const Case &c : cases) {
        const QString born = QString::fromUtf8(c.born);
        db::Query(server(), QStringLiteral("delete from fkb")).exec();
        member(QStringLiteral("M1"), born, c.before);
        EXPECT_EQ(StartupReminders::rollBirthdays(server(), c.today), 1) << c.born << " " << c.today.year();
        EXPECT_EQ(srcx(QStringLiteral("M1")), c.after) << c.born << " " << c.today.year();
    }
}

// A birth date of the right shape that is no day (imported, or from an older
// file) takes the day from srcx, as a text of another shape does; a card
// whose srcx is no day either (SQLite keeps any text) is left as it is. The
// pass goes on to the cards after them.
TEST_F(StartupRemindersTest, BirthDatesThatAreNoDayFallBackAndThePassGoesOn)
{
    const QDate today(2029, 1, 5);
    const struct {
        const char *born;
        QDate after;
    } cases[] = {
        {"1990-02-30", QDate(2029, 3, 1)}, {"1990-2-30", QDate(2029, 3, 1)},  {"1990-04-31", QDate(2029, 3, 1)},
        {"1990-13-01", QDate(2029, 3, 1)}, {"1990-00-10", QDate(2029, 3, 1)}, {"1990-06-00", QDate(2029, 3, 1)},
        {"1990-1x-05", QDate(2029, 3, 1)}, {"1990-06-30", QDate(2029, 6, 30)},
    };
    int n = 0;
    for (const auto &c : cases) member(QStringLiteral("M%1").arg(n++), QString::fromUtf8(c.born), QDate(2028, 3, 1));
    if (server().engine() == db::Engine::SQLite) {
        db::Query(server(), QStringLiteral("insert into fkb(khkh, csrq, srcx) values('X1', '1990-02-30', '2028-02-30')"))
            .exec();
    }
    member(QStringLiteral("Z9"), QStringLiteral("1990-05-05"), QDate(2028, 5, 5)); // issued after them all
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today, 2), int(std::size(cases)) + 1);
    n = 0;
    for (const auto &c : cases) EXPECT_EQ(srcx(QStringLiteral("M%1").arg(n++)), c.after) << c.born;
    EXPECT_EQ(srcx(QStringLiteral("Z9")), QDate(2029, 5, 5));
    if (server().engine() == db::Engine::SQLite) {
        db::Query q(server(), QStringLiteral("select srcx from fkb where khkh = 'X1'"));
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(0), QStringLiteral("2028-02-30"));
    }
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today), 0);
}

TEST_F(StartupRemindersTest, BirthdayPassGoesInBatchesAndStopsBetweenThem)
{
    const QDate today(2027, 1, 2);
    for (int i = 0; i < 7; ++i)
        member(QStringLiteral("M%1").arg(i), QStringLiteral("1990-06-%1").arg(10 + i, 2, 10, QLatin1Char('0')),
               QDate(2026, 6, 10 + i));
    int asked = 0;
    // Stopped after the first batch of three: the rest wait for the next login.
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today, 3, [&] { return ++asked > 1; }), 3);
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today, 3), 4);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(srcx(QStringLiteral("M%1").arg(i)), QDate(2027, 6, 10 + i)) << i;
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today, 3), 0);
}

// A batch is as many due cards as asked, however many cards it passes that
// are not due: without a birth date, or already in this year.
TEST_F(StartupRemindersTest, BirthdayBatchesCountOnlyDueCards)
{
    const QDate today(2027, 1, 2);
    const char *const cards = "NDCDNDCDDN"; // in the order they are issued
    for (int i = 0; cards[i]; ++i) {
        const QString card = QStringLiteral("M%1").arg(i);
        if (cards[i] == 'N') member(card, QString(), QDate(2026, 5, 1));
        else member(card, QStringLiteral("1990-06-%1").arg(10 + i), QDate(cards[i] == 'D' ? 2026 : 2027, 6, 10 + i));
    }
    int asked = 0;
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today, 2, [&] { return ++asked > 1; }), 2);
    EXPECT_EQ(srcx(QStringLiteral("M3")), QDate(2027, 6, 13));
    EXPECT_EQ(srcx(QStringLiteral("M5")), QDate(2026, 6, 15)); // the third due card waits for the next run
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today, 2), 3);
    for (int i = 0; cards[i]; ++i)
        EXPECT_EQ(srcx(QStringLiteral("M%1").arg(i)), cards[i] == 'N' ? QDate(2026, 5, 1) : QDate(2027, 6, 10 + i)) << i;
}

// Batches quicker than their time grow: a pass that starts with one card a
// batch does not take one transaction a card. A batch may take a second here,
// not 50 ms: on a busy machine under the sanitizers a few cards took longer.
TEST_F(StartupRemindersTest, BirthdayBatchesGrowWhileTheyAreQuick)
{
    const QDate today(2027, 1, 2);
    db::Query(server(), QStringLiteral("insert into fkb(khkh, csrq, srcx) with recursive n(i) as (select 1 union all "
                                       "select i + 1 from n where i < 300) select 'B' || i, '1990-06-10', :d from n"))
        .bind(QStringLiteral("d"), QDate(2026, 6, 10))
        .exec();
    int batches = 0;
    EXPECT_EQ(StartupReminders::rollBirthdays(server(), today, 1, [&] { ++batches; return false; }, 1000), 300);
    EXPECT_LT(batches, 12);
    EXPECT_EQ(srcx(QStringLiteral("B300")), QDate(2027, 6, 10));
}

TEST_F(StartupRemindersTest, BackgroundPassThatCannotConnectShowsNoNotices)
{
    BirthdayRollRun run;
    QSignalSpy done(&run, &BirthdayRollRun::finished);
    db::ConnectParams nowhere;
    nowhere.engine = db::Engine::SQLite;
    nowhere.sqliteFile = QStringLiteral("/nonexistent-folder/none.db");
    run.start(nowhere, QDate(2027, 1, 2));
    ASSERT_TRUE(done.wait(20000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
}

TEST_F(StartupRemindersTest, NoticesOpenTheirScreens)
{
    PromptScope prompt;
    registerMembersScreens();
    const QDate today = QDate::currentDate();
    if (today.month() == 2 && today.day() == 29) GTEST_SKIP();
    member(QStringLiteral("M1"), QDate(1980, today.month(), today.day()).toString(QStringLiteral("yyyy-MM-dd")),
           today.addYears(-1));
    appointment(today, "否");

    MainWindow w;
    w.menu()->applyRights({QStringLiteral("s_fysrcx"), QStringLiteral("N14")});
    auto *r = ReminderNotices::install(w);
    r->afterLogin();
    // The pass runs beside the window; the notices wait for it.
    ASSERT_TRUE(r->birthdayRoll());
    QSignalSpy rolled(r->birthdayRoll(), &BirthdayRollRun::finished);
    EXPECT_FALSE(r->timer().isActive());
    ASSERT_TRUE(rolled.wait(20000));
    EXPECT_TRUE(rolled.at(0).at(0).toBool());
    EXPECT_EQ(srcx(QStringLiteral("M1")), today);
    EXPECT_TRUE(r->timer().isActive());
    r->showNotices();
    EXPECT_TRUE(r->birthdayNotice()->isVisible());
    EXPECT_EQ(r->birthdayNotice()->title(), QStringLiteral("生日提醒"));
    EXPECT_EQ(r->birthdayNotice()->text(), QStringLiteral("生日提示:有1条记录请点击进入"));
    EXPECT_TRUE(r->appointmentNotice()->isVisible());

    emit r->birthdayNotice()->clicked();
    EXPECT_FALSE(r->birthdayNotice()->isVisible());
    QList<WorkScreen *> open = w.host()->openScreens();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->windowTitle(), QStringLiteral("生日查询"));

    emit r->appointmentNotice()->clicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open = w.host()->openScreens();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->windowTitle(), QStringLiteral("预约管理"));

    // Once per run.
    r->birthdayNotice()->close();
    r->afterLogin();
    EXPECT_FALSE(r->timer().isActive());
}

TEST_F(StartupRemindersTest, NothingToTellShowsNoNotice)
{
    MainWindow w;
    auto *r = ReminderNotices::install(w);
    r->afterLogin();
    r->showNotices();
    EXPECT_FALSE(r->birthdayNotice()->isVisible());
    EXPECT_FALSE(r->appointmentNotice()->isVisible());
}

}
