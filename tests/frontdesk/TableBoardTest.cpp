/*
 * Checks how table states in ftb are shown and changed: reservations marking free tables, tiles
 * and search, summaries, cancelling and opening. A reservation in ftydb counts only while the
 * given time lies in the same meal period of ccb as the reservation itself. Opening takes a bill
 * number from DocumentNumbers and occupies the table, and cancelling frees it again and clears the
 * rows that hang on it. Dates and times are passed in as fixed values, so results do not depend on
 * the day of the run. The last two tests only parse text and need no database.
 */
#include "core/DocumentNumbers.h"
#include "frontdesk/TableBoard.h"
#include "frontdesk/TableOpening.h"
#include "frontdesk/TableBoardFixture.h"

namespace {

using db::Query;

class TableBoardTest : public TableWorkTest {
protected:
    // Changes a period that already exists; a name not found in ccb updates nothing and reports
    // nothing.
    void period(const char *cc, const char *start, const char *end)
    {
        Query(server(), QStringLiteral("update ccb set kssj=:k,jssj=:j where cc=:cc"))
            .bind(QStringLiteral("cc"), QString::fromUtf8(cc))
            .bind(QStringLiteral("k"), QString::fromLatin1(start))
            .bind(QStringLiteral("j"), QString::fromLatin1(end))
            .exec();
    }
    // The time goes in as plain text, which lets a test store one that is not a time of day.
    void reserve(const QString &fjh, const QDate &day, const QString &sj, const QString &dh = QString(),
                 const QString &bz = QString())
    {
        Query(server(), QStringLiteral("insert into ftydb(fjh,drq,sj,dh,bz) values(:f,:d,:s,:dh,:bz)"))
            .bind(QStringLiteral("f"), fjh)
            .bind(QStringLiteral("d"), day)
            .bind(QStringLiteral("s"), sj)
            .bind(QStringLiteral("dh"), dh)
            .bind(QStringLiteral("bz"), bz)
            .exec();
    }
    // Dereferences the result unchecked, so the table must exist.
    QString status(const QString &fjh) { return TableBoard::table(server(), fjh)->fjzt; }
    // The same day as now().date(), so reservations for today and openings at now() agree.
    static const QDate &today()
    {
        static const QDate d(2025, 12, 1);
        return d;
    }
};

TEST_F(TableBoardTest, ReservationsMarkFreeTablesOnlyDuringTheirOwnPeriod)
{
    // The periods are given with and without seconds, and both forms have to be understood. Dinner
    // ends at 21:00 exactly where the night begins, so that one minute shows which period owns a
    // shared bound.
    period("中午餐", "11:00:00", "14:00:00");
    period("晚餐", "17:00", "21:00");
    period("夜宵", "21:00", "23:30");
    // A period includes its start and excludes its end. A 12:00 reservation marks at 13:59:59, as
    // both lie in 11:00 to 14:00, but not at 14:00:00. One for 21:00 belongs to the night, so it
    // marks at 21:10 and not at 20:59:59, when dinner is still on.
    const struct {
        const char *sj, *now;
        const char *before; // the table's state before the pass
        bool reserved;      // whether the pass leaves it reserved
        const char *why;
    } cases[] = {
        {"11:00", "11:00:00", "空闲", true, "a period starts at its start"},
        {"12:00", "10:59:59", "空闲", false, "lunch not yet begun"},
        {"12:00", "13:59:59", "空闲", true, "lunch still on"},
        {"12:00", "14:00:00", "空闲", false, "lunch over at its end"},
        {"12:00", "18:00:00", "空闲", false, "a lunch reservation during dinner"},
        {"14:00", "14:00:00", "空闲", false, "a lunch end time belongs to no period"},
        {"21:00", "21:10:00", "空闲", true, "a dinner end time belongs to the night"},
        {"21:00", "20:59:59", "空闲", false, "the night's reservation during dinner"},
        {"18:00", "18:30:00", "占用", false, "an occupied table stays occupied"},
        {"18:00", "18:30:00", "预订", true, "a reserved table stays reserved"},
    };
    for (const auto &c : cases) {
        // The cases share one database, so the table and the reservations of the previous case
        // have to go before A1 is written again.
        Query(server(), QStringLiteral("delete from ftb")).exec();
        Query(server(), QStringLiteral("delete from ftydb")).exec();
        table(QStringLiteral("A1"), QStringLiteral("大厅"), QString::fromUtf8(c.before));
        reserve(QStringLiteral("A1"), today(), QString::fromLatin1(c.sj));
        reserve(QStringLiteral("A1"), today().addDays(1), QString::fromLatin1(c.sj)); // another day: no effect
        TableBoard::markReservations(server(), today(), QTime::fromString(QString::fromLatin1(c.now), QStringLiteral("HH:mm:ss")));
        const bool reserved = status(QStringLiteral("A1")) == TableStatus::Reserved;
        EXPECT_EQ(reserved, c.reserved) << c.why;
        // Not being reserved is not enough: the pass must also leave the earlier state alone, so
        // an occupied table may not turn free.
        if (!reserved) {
            EXPECT_EQ(status(QStringLiteral("A1")), QString::fromUtf8(c.before)) << c.why;
        }
    }
}

TEST_F(TableBoardTest, PeriodsAcrossMidnightOrMissingNeverMark)
{
    // The delivered night period runs 21:00 to 02:00: its end lies before its start.
    table(QStringLiteral("A1"));
    table(QStringLiteral("A2"));
    reserve(QStringLiteral("A1"), today(), QStringLiteral("22:00"));
    // Without its dinner period, the 18:00 reservation of A2 falls into no period at all.
    Query(server(), QStringLiteral("delete from ccb where cc='晚餐'")).exec();
    reserve(QStringLiteral("A2"), today(), QStringLiteral("18:00"));
    // 22:30 is past the start at 21:00 but not before the end at 02:00, so the test of start and
    // end fails for the clock and for A1's 22:00 alike. The pass returns 0 when it marks nothing.
    EXPECT_EQ(TableBoard::markReservations(server(), today(), QTime(22, 30)), 0);
    EXPECT_EQ(TableBoard::markReservations(server(), today(), QTime(18, 30)), 0);
    EXPECT_EQ(status(QStringLiteral("A1")), TableStatus::Free);
    EXPECT_EQ(status(QStringLiteral("A2")), TableStatus::Free);

    // A time that is not a time of day stops the refresh with its text.
    reserve(QStringLiteral("A2"), today(), QStringLiteral("晚上"));
    // Caught by hand instead of with EXPECT_THROW, because the message has to quote the stored
    // text.
    try {
        TableBoard::refresh(server(), TableBoard::AllTypes, today(), QTime(12, 0));
        // Reached only if refresh returns normally, which would mean the bad time was passed over.
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("“晚上”不是有效的时间"));
    }
}

TEST_F(TableBoardTest, TilesCaptionsFiltersAndSearch)
{
    table(QStringLiteral("A1"), QStringLiteral("大厅"));
    table(QStringLiteral("B1"), QStringLiteral("包厢"), TableStatus::Occupied);
    // A table without a type: its caption is the bare number, with no trailing space.
    table(QStringLiteral("C1"), QString());
    QStringList captions;
    for (const BoardTile &t : TableBoard::tiles(server(), TableBoard::AllTypes)) captions << t.caption();
    EXPECT_EQ(captions, (QStringList{"A1 大厅", "B1 包厢", "C1"}));
    // The number is the part of a caption before the space; a caption without a space is the
    // number itself.
    EXPECT_EQ(TableBoard::tableNumberOf(QStringLiteral("C1")), QStringLiteral("C1"));
    EXPECT_EQ(TableBoard::tableNumberOf(QStringLiteral("B1 包厢")), QStringLiteral("B1"));

    const auto rooms = TableBoard::tiles(server(), QStringLiteral("包厢"));
    ASSERT_EQ(rooms.size(), 1);
    EXPECT_EQ(rooms[0].fjzt, TableStatus::Occupied);
    EXPECT_EQ(TableBoard::search(server(), QStringLiteral("B1")).size(), 1);
    EXPECT_TRUE(TableBoard::search(server(), QStringLiteral("B")).isEmpty()); // the whole number only
    // An empty search finds nothing rather than the whole board.
    EXPECT_TRUE(TableBoard::search(server(), QString()).isEmpty());
}

TEST_F(TableBoardTest, SummaryOfEachState)
{
    table(QStringLiteral("A1"));
    table(QStringLiteral("A2"));
    opened(QStringLiteral("A2"));
    // A1 becomes reserved without going through opened(), so it has a party of 3 but neither an
    // opening time nor a bill number.
    Query(server(), QStringLiteral("update ftb set fjzt='预订',xhrs=3 where fjh='A1'")).exec();
    const QDateTime t = now();
    // The two amounts of each line differ so the sum shows which one counts: zkhje gives 10.5 +
    // 2.25 = 12.75, while xsje would give 12.
    Query(server(), QStringLiteral("insert into ftxhmxlsb(fjh,xsje,zkhje) values('A2',10,10.5),('A2',2,2.25)")).exec();

    const BoardSummary busy = TableBoard::summary(*TableBoard::table(server(), QStringLiteral("A2")),
                                                  TableBoard::consumption(server(), QStringLiteral("A2")), t);
    EXPECT_EQ(busy.title, QStringLiteral("餐台信息(占用)"));
    // Lines are joined with \r\n and none follows the last one.
    EXPECT_EQ(busy.text, QStringLiteral("当前餐台号：A2\r\n开台时间：2025-12-01 12:30:05\r\n消费人数：4 人\r\n手工单号：S9\r\n"
                                        "结帐单号：XH25120100100001\r\n当前消费：12.75元"));
    const BoardSummary reserved = TableBoard::summary(*TableBoard::table(server(), QStringLiteral("A1")), Money(), t);
    EXPECT_EQ(reserved.title, QStringLiteral("餐台信息(预订)"));
    // A reserved table shows only its number and its party; opening time, bill and consumption
    // belong to an occupied one.
    EXPECT_EQ(reserved.text, QStringLiteral("当前餐台号：A1\r\n消费人数：3 人"));
    Query(server(), QStringLiteral("update ftb set fjzt='空闲' where fjh='A1'")).exec();
    // Once free, the table shows its 6 seats from edrs, although xhrs still holds the 3 of the
    // former party.
    EXPECT_EQ(TableBoard::summary(*TableBoard::table(server(), QStringLiteral("A1")), Money(), t).text,
              QStringLiteral("当前餐台号：A1\r\n额定人数：6 人"));
}

TEST_F(TableBoardTest, CancellingFreesTheTableWithItsLinesAndAllItsReservations)
{
    table(QStringLiteral("A1"));
    table(QStringLiteral("A2"));
    opened(QStringLiteral("A1"));
    opened(QStringLiteral("A2"));
    // Both tables get the same lines, reservations and dxjzfjb row, so a delete without the table
    // number in its condition would show up on A2.
    for (const char *f : {"A1", "A2"}) {
        Query(server(), QStringLiteral("insert into ftxhmxlsb(fjh,xsje) values(:f,5)")).bind(QStringLiteral("f"), f).exec();
        reserve(QString::fromLatin1(f), today(), QStringLiteral("12:00"));
        reserve(QString::fromLatin1(f), today().addDays(3), QStringLiteral("12:00"));
        Query(server(), QStringLiteral("insert into dxjzfjb(fjh,fjmc,workstation) values(:f,:f,'w1')"))
            .bind(QStringLiteral("f"), f)
            .exec();
    }
    // Only this row in zbjzfjb holds a table back. A1 has a row in dxjzfjb as well, yet it can be
    // cancelled, and that row goes with it.
    choose(QStringLiteral("A2"));

    // The order matters: the refused A2 must stay complete for the checks below, and the second
    // call for A1 is refused because the first has already freed it.
    EXPECT_EQ(TableBoard::cancelOpening(server(), QStringLiteral("A2")), TableBoard::ChosenForCheckout);
    EXPECT_FALSE(TableBoard::cancelOpening(server(), QStringLiteral("A1")));
    EXPECT_EQ(TableBoard::cancelOpening(server(), QStringLiteral("A1")), TableBoard::AlreadyFree);

    EXPECT_EQ(status(QStringLiteral("A1")), TableStatus::Free);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ftxhmxlsb where fjh='A1'")), 0);
    // Cancelling takes the reservation three days ahead along with today's, unlike
    // deleteReservations below, which is given a day.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ftydb where fjh='A1'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dxjzfjb where fjh='A1'")), 0);
    // The opening's other columns stay as they were.
    EXPECT_EQ(TableBoard::table(server(), QStringLiteral("A1"))->zdlsh, QStringLiteral("XH25120100100001"));
    // The chosen table is untouched.
    EXPECT_EQ(status(QStringLiteral("A2")), TableStatus::Occupied);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ftxhmxlsb where fjh='A2'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ftydb where fjh='A2'")), 2);

    // Opening a reserved table removes only today's reservations.
    EXPECT_EQ(TableBoard::firstReservation(server(), QStringLiteral("A2"))->dh, QString());
    TableBoard::deleteReservations(server(), QStringLiteral("A2"), today());
    // Of A2's two reservations, the one three days ahead remains.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ftydb where fjh='A2'")), 1);
}

TEST_F(TableBoardTest, OpeningIssuesTheNextBillNumberAndOccupiesTheTable)
{
    table(QStringLiteral("A1"));
    table(QStringLiteral("A2"));
    table(QStringLiteral("A3"));
    // The number is made of XH, the date as 251201, the code 007 that was passed in and a
    // five-digit counter. Asking for it does not use it up; the opening does.
    const QString first = DocumentNumbers::next(server(), DocumentNumbers::Kind::Bill, now().date(), QStringLiteral("007"));
    EXPECT_EQ(first, QStringLiteral("XH25120100700001"));
    const auto opened =
        TableOpening::open(server(), OpeningData{QStringLiteral("A1"), QStringLiteral("M1"), QStringLiteral("小李"), -2, first},
                           QStringLiteral("007"), now());
    ASSERT_FALSE(opened.refusal);
    const TableRow t = *TableBoard::table(server(), QStringLiteral("A1"));
    EXPECT_EQ(t.fjzt, TableStatus::Occupied);
    EXPECT_EQ(t.zdlsh, first);
    // A negative number of covers is accepted and stored unchanged.
    EXPECT_EQ(t.xhrs, -2);
    EXPECT_EQ(t.sgdh, QStringLiteral("M1"));
    EXPECT_EQ(t.fwy, QStringLiteral("小李"));
    EXPECT_EQ(t.rq, now().date());
    EXPECT_EQ(t.djsj, now());

    // A second dialog shown with the same number gets the next free one.
    const auto second =
        TableOpening::open(server(), OpeningData{QStringLiteral("A2"), {}, {}, 0, first}, QStringLiteral("007"), now());
    // The number used can differ from the one offered, so a caller has to take it from the result:
    // 00001 was offered, but the first opening had it, and 00002 was issued.
    EXPECT_EQ(second.zdlsh, QStringLiteral("XH25120100700002"));
    EXPECT_EQ(DocumentNumbers::next(server(), DocumentNumbers::Kind::Bill, now().date(), QStringLiteral("007")),
              QStringLiteral("XH25120100700003"));

    // A table opened meanwhile elsewhere keeps its party and bill.
    const auto again =
        TableOpening::open(server(), OpeningData{QStringLiteral("A1"), {}, {}, 0, QStringLiteral("XH25120100700003")},
                           QStringLiteral("007"), now());
    // The refusal leaves the table's row as it was, and the offered 00003 is not used.
    EXPECT_EQ(again.refusal, TableOpening::AlreadyOccupied);
    EXPECT_EQ(TableBoard::table(server(), QStringLiteral("A1"))->zdlsh, first);
    // One row for each of the two successful openings. Neither the calls to next() nor the refused
    // opening added one.
    EXPECT_EQ(count(QStringLiteral("select count(*) from zdlshb")), 2);

    // The editor changes waiter, covers and manual number only.
    TableOpening::edit(server(), OpeningData{QStringLiteral("A1"), QStringLiteral("M2"), QStringLiteral("小赵"), 5, first});
    const TableRow e = *TableBoard::table(server(), QStringLiteral("A1"));
    EXPECT_EQ(e.sgdh, QStringLiteral("M2"));
    EXPECT_EQ(e.fwy, QStringLiteral("小赵"));
    EXPECT_EQ(e.xhrs, 5);
    EXPECT_EQ(e.zdlsh, first);
    EXPECT_EQ(e.djsj, now());
}

TEST(TableOpeningCovers, WholeNumbersOnly)
{
    // Blank text means 0 covers, and a sign is allowed. An empty optional marks text that is not a
    // whole number, so a caller can tell it from a real 0.
    const struct {
        const char *typed;
        std::optional<int> covers;
    } cases[] = {{"", 0}, {"  ", 0}, {"4", 4}, {"-3", -3}, {"2.5", std::nullopt}, {"四", std::nullopt}};
    for (const auto &c : cases) EXPECT_EQ(TableOpening::covers(QString::fromUtf8(c.typed)), c.covers) << c.typed;
}

// A stored time reads as the setup's formats read it, quickly or not; what
// they refuse is refused.
TEST(TableBoardTimes, ReadAsTheFormatsReadThem)
{
    // The yardstick for the test: trims the text, then tries the format with seconds before the
    // one without. 9:05 fails the first and is read by the second; text that fits neither gives an
    // invalid QTime.
    const auto byFormats = [](const QString &text) {
        for (const char *format : {"H:mm:ss", "H:mm"}) {
            const QTime v = QTime::fromString(text.trimmed(), QString::fromLatin1(format));
            if (v.isValid()) return v;
        }
        return QTime();
    };
    // The list holds no expected results; byFormats decides each one. " 12:00 " is trimmed and
    // must be read as 12:00, while 24:00 and 12:60 are out of range and must throw.
    for (const char *text : {"18:30", "9:05", "09:05", " 12:00 ", "0:00", "23:59:59", "7:30:15", "24:00", "12:60",
                             "1:2", "123:00", "12:00:0", "12:00:60", "-1:00", "12", "12:00:00:00", "12::00", "12:00:", ":30", "１２:００", "ab:cd", ""}) {
        const QString t = QString::fromUtf8(text);
        const QTime expected = byFormats(t);
        if (expected.isValid()) EXPECT_EQ(TableBoard::timeOfDay(t), expected) << text;
        else EXPECT_THROW(TableBoard::timeOfDay(t), std::runtime_error) << text;
    }
}

} // namespace
