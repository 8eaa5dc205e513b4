/*
 * Exercises Technicians, Appointments and TreatmentItems directly on the test database, with no
 * screen between. The tests store rows, read them back through the list and search functions and
 * compare single fields by way of column(), which checks order along with content. A save that
 * breaks a rule hands back a refusal text, empty when the row was stored, while a day that is no
 * date throws. Edits from two workstations are played either as saves in a fixed order on one
 * connection or through OtherWorkstation, whose work has to be finished before its outcome is
 * read.
 */
#include "support/DbFixture.h"

#include "clinic/Appointments.h"
#include "clinic/Technicians.h"
#include "clinic/TreatmentItems.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "support/OtherWorkstation.h"

#include <QDate>

namespace {

using db::Query;

// Takes one field from the rows in their order, so a single comparison with a list checks both
// which rows came and how they were sorted. The name is read as Latin-1, which suits plain column
// names.
QStringList column(const Rows &rows, const char *name)
{
    QStringList out;
    for (const Row &r : rows) out << r.value(QString::fromLatin1(name));
    return out;
}

class StaffTest : public DbTest {
protected:
    // Read once per fixture object, so the days of a test are reckoned from one date even if
    // midnight passes while it runs.
    QDate today = QDate::currentDate();

    // Inserts past Technicians::save and its checks, so a test can set up a bare row with the
    // registration day and branch it needs.
    void technician(const QString &number, const QString &name, const QDate &registered, const QString &branch = "总店")
    {
        Query(server(), QStringLiteral("insert into x_jsb(jsbh, jsxm, drq, fdmc) values(:b, :m, :d, :f)"))
            .bind("b", number).bind("m", name).bind("d", registered).bind("f", branch).exec();
    }

    // The ranking reads the charge vouchers; their table comes with the charge
    // migrations, so a bare one stands in where those are not registered.
    void ensureVouchers()
    {
        // The count is a probe: a DbError is taken to mean that the table is absent. This has to
        // run before the first voucher() call.
        try {
            Query(server(), QStringLiteral("select count(*) from xhpzhhz")).exec();
        } catch (const db::DbError &) {
            Query(server(), QStringLiteral("create table xhpzhhz(iid integer, xhpzh text, jsbh text, jsxm text, drq date, "
                                           "fd text, cs integer, yhhje numeric(19,4))")).exec();
        }
    }
    // Stores one voucher. cs is what it adds to the count: 1 for a charge, -1 for a reversal,
    // whose amount is negative as well. A null jsbh is stored as NULL and "" as an empty number,
    // which the ranking tells apart. The amount must be one that Money::parse accepts, since its
    // result is dereferenced at once.
    void voucher(const QString &no, const char *jsbh, const QString &jsxm, const QDate &day, int cs, const char *amount,
                 const QString &fd = "总店")
    {
        Query q(server(), QStringLiteral("insert into xhpzhhz(xhpzh, jsbh, jsxm, drq, fd, cs, yhhje) "
                                         "values(:n, :b, :m, :d, :f, :c, :a)"));
        q.bind("n", no).bind("m", jsxm).bind("d", day).bind("f", fd).bind("c", cs).bind("a", *Money::parse(amount));
        if (jsbh) q.bind("b", QString::fromUtf8(jsbh));
        else q.bindNull("b");
        q.exec();
    }
};

// Covers the refusals, then a new row, a second save under the same number and a save under
// another number.
TEST_F(StaffTest, TechnicianSaveChecksReplacesByNumberAndStampsTheDay)
{
    Technician t;
    struct Case { QString jsbh, jsxm, fdmc; const char *refusal; };
    for (const Case &c : {Case{"", "张", "总店", "技师编号不能为空！"}, Case{"J1", " ", "总店", "技师姓名不能为空！"},
                          Case{"J1", "张", "所有", "分店名称不能为所有！"}}) {
        // One field is wrong in each case. Had a refused J1 been stored all the same, the first
        // good save below would report modified as true.
        t.jsbh = c.jsbh; t.jsxm = c.jsxm; t.fdmc = c.fdmc;
        EXPECT_EQ(Technicians::save(server(), t, today).refusal, QString::fromUtf8(c.refusal));
    }
    t = Technician{};
    t.jsbh = "J1"; t.jsxm = "张三"; t.xl = "本科"; t.qtsm = "line1\n  line2";
    // The first save is dated 200 days back, so that the second one can show drq moving to today.
    // J1 is new the first time and replaced the second; J2 is a number not yet stored, so it is
    // new again.
    auto r = Technicians::save(server(), t, today.addDays(-200));
    EXPECT_TRUE(r.refusal.isEmpty());
    EXPECT_FALSE(r.modified);
    t.jsxm = "张四"; t.zy = "推拿";
    r = Technicians::save(server(), t, today);
    EXPECT_TRUE(r.modified);
    t.jsbh = "J2";
    EXPECT_FALSE(Technicians::save(server(), t, today).modified);

    const Rows rows = Technicians::list(server(), {"", "", "", "", "所有"});
    EXPECT_EQ(column(rows, "jsbh"), QStringList({"J1", "J2"}));
    EXPECT_EQ(rows[0].value("jsxm"), "张四");
    EXPECT_EQ(rows[0].value("drq"), today.toString("yyyy-MM-dd"));
    // The line break and the spaces after it must survive storage unchanged.
    EXPECT_EQ(rows[0].value("qtsm"), "line1\n  line2");
    // J1 and J2 hold the same two values by now, yet each is offered once.
    EXPECT_EQ(Technicians::choices(server(), "xl"), QStringList({"本科"}));
    EXPECT_EQ(Technicians::choices(server(), "zy"), QStringList({"推拿"}));
    // A column name cannot be bound like a value. An unknown one must end in invalid_argument, not
    // in a DbError, which shows that it is turned away before any SQL runs.
    EXPECT_THROW(Technicians::choices(server(), "xl; drop table x_jsb"), std::invalid_argument);
}

// Two workstations editing one technician: the save replaces the row by its
// number, so without a check the later one empties what the earlier saved.
TEST_F(StaffTest, ATechnicianChangedOrDeletedElsewhereSinceItWasOpenedIsNotWrittenOver)
{
    enum class Elsewhere { Nothing, Saved, Deleted };
    struct Case {
        const char *what;
        Elsewhere elsewhere;
        const char *typedNumber;
        const char *refusal; // empty: saved
        QStringList stored;  // number, name and phone of every row afterwards
    };
    // Typed as j1 the number still means J1: one row remains, in the new spelling. J2 is saved
    // although J1 was changed meanwhile, because that save does not touch J1's row.
    const Case cases[] = {
        {"nothing", Elsewhere::Nothing, "J1", "", {"J1张三丰"}},
        {"number typed in another case", Elsewhere::Nothing, "j1", "", {"j1张三丰"}},
        {"saved elsewhere", Elsewhere::Saved, "J1",
         "技师J1刚被其他工作站修改过，不能保存！现在显示的是修改后的内容，请重新修改。", {"J1张三138"}},
        {"deleted elsewhere", Elsewhere::Deleted, "J1", "技师J1已被其他工作站删除，不能保存！", {}},
        // Under a new number it is another technician; the opened one stays.
        {"saved elsewhere, mine under a new number", Elsewhere::Saved, "J2", "", {"J1张三138", "J2张三丰"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Query(server(), "delete from x_jsb").exec();
        technician("J1", "张三", today);
        // Opened is what the save is told of the earlier state: the row's id and the number it
        // had. It is taken before the other workstation acts, otherwise it would not be out of
        // date.
        const Row row = Technicians::list(server(), {"", "", "", "", "所有"}).value(0);
        const Technicians::Opened opened{row.value("iid").toLongLong(), row.value("jsbh")};
        if (c.elsewhere == Elsewhere::Saved) {
            Technician theirs;
            theirs.jsbh = "J1";
            theirs.jsxm = "张三";
            theirs.tell = "138";
            // The other workstation had opened the same row and comes first, so its save passes
            // with the same Opened that is refused to the later one.
            ASSERT_TRUE(Technicians::save(server(), theirs, today, opened).refusal.isEmpty());
        } else if (c.elsewhere == Elsewhere::Deleted) {
            Technicians::remove(server(), opened.iid);
        }

        // The phone is left empty on purpose: if this save wrote over the other one, 138 would be
        // missing from the stored rows.
        Technician mine;
        mine.jsbh = QString::fromUtf8(c.typedNumber);
        mine.jsxm = "张三丰";
        const auto r = Technicians::save(server(), mine, today, opened);
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(r.gone, c.elsewhere == Elsewhere::Deleted);
        // A refusal because of a change brings the present row along, with phone 138, so that an
        // editor can show it. After a deletion there is no row to bring, and gone says so; a save
        // that passed has neither.
        EXPECT_EQ(r.stored.has_value(), !r.refusal.isEmpty() && !r.gone);
        if (r.stored) EXPECT_EQ(r.stored->value("tell"), "138");
        QStringList stored;
        for (const Row &t : Technicians::list(server(), {"", "", "", "", "所有"}))
            stored << t.value("jsbh") + t.value("jsxm") + t.value("tell");
        EXPECT_EQ(stored, c.stored);
    }
}

// The filters are checked one or two at a time against four technicians, and the expected lists
// are in number order.
TEST_F(StaffTest, TechnicianListFiltersByPrefixDaysAndBranch)
{
    // A1 was registered one day before a 90-day range begins. A% has an SQL wildcard in its
    // number, which the filter must take as an ordinary character.
    technician("A1", "王五", today.addDays(-91));
    technician("A2", "王六", today, "分店");
    technician("B1", "李四", today.addDays(-10));
    technician("A%", "赵", today);
    const QString from = today.addDays(-90).toString("yyyy-MM-dd"), to = today.toString("yyyy-MM-dd");
    struct Case { Technicians::Filter f; QStringList want; };
    // The range drops A1 in the first case, and an empty first day brings it back in the second.
    // Then a and 王 match as beginnings, a in either letter case. A% finds itself and neither A1
    // nor A2. The last case goes by branch alone.
    for (const Case &c : {Case{{"", "", from, to, "所有"}, {"A%", "A2", "B1"}},
                          Case{{"", "", "", to, "所有"}, {"A%", "A1", "A2", "B1"}},
                          Case{{"a", "王", "", "", "所有"}, {"A1", "A2"}},
                          Case{{"A%", "", "", "", "所有"}, {"A%"}},
                          Case{{"", "", "", "", "分店"}, {"A2"}}}) {
        EXPECT_EQ(column(Technicians::list(server(), c.f), "jsbh"), c.want) << c.f.number.toStdString();
    }
    // Month 13 throws; it is not passed over as if no limit had been typed.
    EXPECT_THROW(Technicians::list(server(), {"", "", "2026-13-40", "", "所有"}), std::runtime_error);
    // The one text is tried against number and name: 李 finds B1 through its name 李四, and an empty
    // text finds all four rows.
    EXPECT_EQ(column(Technicians::byNumberOrName(server(), "李"), "jsbh"), QStringList({"B1"}));
    EXPECT_EQ(Technicians::byNumberOrName(server(), "").size(), 4);
}

// Two rankings, by count and by amount, are worked out from nine vouchers, some of which must stay
// out.
TEST_F(StaffTest, RankingCountsVouchersLessReversalsSmallestFirst)
{
    ensureVouchers();
    const QDate d = today.addDays(-5);
    // V1 to V6 count in the first ranking. V6, with an empty number, forms a group of its own,
    // whereas V7 with NULL is left out. V8 lies before the 90-day range and V9 belongs to another
    // branch.
    voucher("V1", "J1", "张", d, 1, "100");
    voucher("V2", "J1", "张", d, 1, "50.5");
    voucher("V3", "J2", "李", d, 1, "300");
    voucher("V4", "J3", "王", d, 1, "80");
    voucher("V5", "J3", "王", d, -1, "-80"); // reversal
    voucher("V6", "", "", d, 1, "10");
    voucher("V7", nullptr, "无", d, 1, "999");
    voucher("V8", "J1", "张", today.addDays(-100), 1, "7");
    voucher("V9", "J2", "李", d, 1, "1", "分店");

    const QString from = today.addDays(-90).toString("yyyy-MM-dd");
    auto r = Technicians::rank(server(), {"", "", from, "", "总店"}, false);
    // By count, J3 comes to 1 - 1 = 0, the empty number and J2 to 1 each, and J1 to 2. The amounts
    // are 150.5 for J1, 300 for J2, 0 for J3 and 10 for the empty number, together 460.5.
    EXPECT_EQ(column(r.rows, "jsbh"), QStringList({"J3", "", "J2", "J1"}));
    EXPECT_EQ(column(r.rows, "expr1001"), QStringList({"0", "1", "1", "2"}));
    EXPECT_EQ(r.totalCount, 4);
    EXPECT_EQ(r.totalAmount.toPlainString(), "460.5");

    // True ranks by amount, and 所有 lets V9 in: J2 comes to 300 + 1 = 301 and now stands after J1
    // with 150.5.
    r = Technicians::rank(server(), {"", "", from, "", "所有"}, true);
    EXPECT_EQ(column(r.rows, "jsbh"), QStringList({"J3", "", "J1", "J2"}));
    EXPECT_EQ(column(r.rows, "expr1002"), QStringList({"0", "10", "150.5", "301"}));

    // No number begins with X. The totals must still be 0, although an SQL sum over no rows is
    // NULL.
    r = Technicians::rank(server(), {"X", "", "", "", "所有"}, false);
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.totalCount, 0);
    EXPECT_EQ(r.totalAmount.toPlainString(), "0");
}

// Builds an appointment that is not stored yet, so saving it makes a new row. The customer name is
// 客 followed by the card number, K1 giving 客K1, which the searches by name rely on.
Appointment appointment(const QString &djh, const QString &card, const QDate &day, const QTime &time,
                        const QString &finished = "否", const QString &branch = "总店")
{
    Appointment a;
    a.djh = djh; a.khkh = card; a.khmc = "客" + card; a.day = day.toString("yyyy-MM-dd"); a.time = time;
    a.sfjs = finished; a.fdmc = branch;
    return a;
}

// Refusals come first, then a new row, a change to it, and a save that fails and must leave it
// alone.
TEST_F(StaffTest, AppointmentSaveChecksChangesTheOpenedRowAndKeepsItOnABadDay)
{
    Appointment a = appointment("YY1", "K1", today, QTime(9, 30));
    // Each spoil breaks one field of a copy of the good appointment. The lambdas capture nothing,
    // so they convert to a plain function pointer.
    struct Case { void (*spoil)(Appointment &); const char *refusal; };
    for (const Case &c : {Case{[](Appointment &x) { x.day = " "; }, "预约时间不能为空！"},
                          Case{[](Appointment &x) { x.khkh.clear(); }, "会员卡号不能为空！"},
                          Case{[](Appointment &x) { x.sfjs.clear(); }, "是否结束不能为空！"},
                          Case{[](Appointment &x) { x.fdmc.clear(); }, "分店名称不能为空！"},
                          Case{[](Appointment &x) { x.fdmc = "所有"; }, "分店名称不能为所有！"}}) {
        Appointment b = a;
        c.spoil(b);
        EXPECT_EQ(Appointments::save(server(), b, "op", "001").refusal, QString::fromUtf8(c.refusal));
    }
    EXPECT_FALSE(Appointments::save(server(), a, "op", "001").modified);
    // Read back so that a carries the stored row's id. With it the next save changes that row; the
    // appointment as first built would count as a new one.
    a = Appointments::fromRow(Appointments::list(server(), {"", "", "", "", "所有", "所有"}).value(0));
    a.jsbh = "J1";
    EXPECT_TRUE(Appointments::save(server(), a, "op2", "001").modified);
    // 30 February is not a date, which throws where an empty day is refused with a text.
    a.day = "2026-02-30";
    EXPECT_THROW(Appointments::save(server(), a, "op", "001"), std::runtime_error);

    const Rows rows = Appointments::list(server(), {"", "", "", "", "所有", "所有"});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("jsbh"), "J1");
    // op2 made the last good save. Finding op here would mean that the failed save had reached the
    // row.
    EXPECT_EQ(rows[0].value("czy"), "op2");
    const Appointment back = Appointments::fromRow(rows[0]);
    EXPECT_EQ(back.day, today.toString("yyyy-MM-dd"));
    EXPECT_EQ(back.time, QTime(9, 30));
    EXPECT_EQ(back.djh, "YY1");
}

TEST_F(StaffTest, AnAppointmentSaveNeverReplacesAnotherWorkstationsAppointment)
{
    // The numbers are YY, the day, the 001 that is passed to save, and a count, 00001 and 00002.
    const QString n1 = "YY" + today.toString("yyMMdd") + "00100001", n2 = "YY" + today.toString("yyMMdd") + "00100002";
    // Both editors were handed the first number; the other workstation saved first.
    ASSERT_EQ(Appointments::save(server(), appointment(n1, "K1", today, QTime(9, 0)), "op", "001").number, n1);
    // n1 is taken by now, so the new appointment gets the next number and learns it from the
    // result. Storing it under n1 would have cost the other workstation its K1.
    const Appointments::SaveResult mine =
        Appointments::save(server(), appointment(n1, "K2", today, QTime(10, 0)), "op", "001");
    EXPECT_FALSE(mine.modified);
    EXPECT_EQ(mine.number, n2);
    const Appointments::Filter all{"", "", "", "", "所有", "所有"};
    ASSERT_EQ(column(Appointments::list(server(), all), "khkh"), QStringList({"K1", "K2"}));
    EXPECT_EQ(column(Appointments::list(server(), all), "djh"), QStringList({n1, n2}));

    // An opened appointment is changed in place, and refused once another workstation deleted it.
    Appointment opened = Appointments::fromRow(Appointments::list(server(), all).value(0));
    // opened carries its row's id, so n1 is recognized as its own number and is kept, unlike in
    // the save above.
    opened.jsbh = "J9";
    const Appointments::SaveResult changed = Appointments::save(server(), opened, "op", "001");
    EXPECT_TRUE(changed.modified);
    EXPECT_EQ(changed.number, n1);
    EXPECT_EQ(column(Appointments::list(server(), all), "jsbh"), QStringList({"J9", ""}));
    // The row goes while opened still holds its id. The save must be refused instead of adding the
    // appointment again, so K2 alone is left.
    Appointments::remove(server(), opened.iid);
    EXPECT_EQ(Appointments::save(server(), opened, "op", "001").refusal, "此预约已被其他工作站删除，不能修改！");
    EXPECT_EQ(column(Appointments::list(server(), all), "khkh"), QStringList({"K2"}));
}

// Both workstations opened the 10:00 appointment; the other one saved before
// this one, which changed only the address.
TEST_F(StaffTest, AnAppointmentChangedElsewhereSinceItWasOpenedIsNotWrittenOver)
{
    struct Case {
        const char *what;
        void (*theirs)(Appointment &); // null: nothing saved elsewhere
        const char *refusal;            // empty: saved
        QTime time;                     // stored afterwards
        const char *addr, *finished;
    };
    const char *stale = "预约YY1已被其他工作站修改，不能保存！请重新打开后再修改。";
    // The second case shows that what counts is a difference in the row, not the mere fact of a
    // save. In the refused cases time, address and state are those of the other workstation, so
    // 旧地址 stays.
    const Case cases[] = {
        {"nothing saved elsewhere", nullptr, "", QTime(10, 0), "新地址", "否"},
        {"saved elsewhere as it was", [](Appointment &) {}, "", QTime(10, 0), "新地址", "否"},
        {"moved elsewhere", [](Appointment &x) { x.time = QTime(15, 0); }, stale, QTime(15, 0), "旧地址", "否"},
        {"finished elsewhere", [](Appointment &x) { x.sfjs = "是"; }, stale, QTime(10, 0), "旧地址", "是"},
        {"technician cleared elsewhere", [](Appointment &x) { x.jsbh.clear(); }, stale, QTime(10, 0), "旧地址", "否"},
    };
    const Appointments::Filter all{"", "", "", "", "所有", "所有"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Query(server(), "delete from x_yyb").exec();
        Appointment first = appointment("YY1", "K1", today, QTime(10, 0));
        first.addr = "旧地址";
        // A technician is set so that the last case has one to clear.
        first.jsbh = "J1";
        ASSERT_TRUE(Appointments::save(server(), first, "op", "001").refusal.isEmpty());
        // Read before the other workstation saves, so that mine holds the row as it was when
        // opened.
        Appointment mine = Appointments::fromRow(Appointments::list(server(), all).value(0));
        if (c.theirs) {
            OtherWorkstation other(server().params(), folder->path());
            // The other workstation works on the connection handed to the lambda, not on server().
            // A refusal there is thrown, so that the case fails at finish() and does not go on
            // with a change that was not made. finish() comes before the save of mine, which fixes
            // the order of the two.
            other.run({}, [&](db::Database &s, db::Database &) {
                Appointment theirs = Appointments::fromRow(Appointments::list(s, all).value(0));
                c.theirs(theirs);
                const auto r = Appointments::save(s, theirs, "other", "002");
                if (!r.refusal.isEmpty()) throw std::runtime_error(r.refusal.toStdString());
            });
            ASSERT_EQ(other.finish(), QString());
        }
        mine.addr = "新地址";
        const Appointments::SaveResult r = Appointments::save(server(), mine, "op", "001");
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(r.modified, r.refusal.isEmpty());
        const Rows rows = Appointments::list(server(), all);
        ASSERT_EQ(rows.size(), 1);
        const Appointment stored = Appointments::fromRow(rows[0]);
        EXPECT_EQ(stored.time, c.time);
        EXPECT_EQ(stored.addr, QString::fromUtf8(c.addr));
        EXPECT_EQ(stored.sfjs, QString::fromUtf8(c.finished));
    }
}

// The second save starts while the first is still uncommitted, so the number cannot yet be seen as
// taken; both appointments must survive all the same.
TEST_F(StaffTest, TwoWorkstationsStoringOneAppointmentNumberAtOnceKeepBoth)
{
    const QString n1 = "YY" + today.toString("yyMMdd") + "00100001", n2 = "YY" + today.toString("yyMMdd") + "00100002";
    OtherWorkstation other(server().params(), folder->path());
    // Filled in by the other workstation, so it is read after finish() has returned.
    Appointments::SaveResult theirs;
    {
        // This workstation's save is done but not committed when the other one stores the same number.
        db::Transaction held(server());
        // This save takes place inside the transaction held, so its row stays uncommitted until
        // the commit below.
        ASSERT_EQ(Appointments::save(server(), appointment(n1, "K1", today, QTime(9, 0)), "op", "001").number, n1);
        other.run({}, [&](db::Database &s, db::Database &) {
            theirs = Appointments::save(s, appointment(n1, "K2", today, QTime(10, 0)), "op", "001");
        });
        // The commit has to wait until the other save is stuck. If it came earlier, that save
        // could find n1 already taken at its start, and the clash would not be tested. Once
        // released, it has to move on to n2.
        other.waitUntilBlocked(server());
        held.commit();
    }
    EXPECT_EQ(other.finish(), QString());
    EXPECT_EQ(theirs.number, n2);
    const Rows rows = Appointments::list(server(), {"", "", "", "", "所有", "所有"});
    EXPECT_EQ(column(rows, "djh"), QStringList({n1, n2}));
    EXPECT_EQ(column(rows, "khkh"), QStringList({"K1", "K2"}));
}

TEST_F(StaffTest, AppointmentListAndPickerSearches)
{
    const QDate y = today.addDays(-1);
    // Saved out of time order, so a sorted result cannot come from the order of insertion. K14
    // begins like K1, to show that the searches go by the beginning of the text.
    for (const Appointment &a : {appointment("YY1", "K1", today, QTime(15, 0)), appointment("YY2", "K2", today, QTime(8, 0)),
                                 appointment("YY3", "K3", today, QTime(9, 0), "是"),
                                 appointment("YY4", "K14", y, QTime(7, 0), "是"),
                                 appointment("YY5", "K5", today, QTime(10, 0), "否", "分店")})
        ASSERT_TRUE(Appointments::save(server(), a, "op", "001").refusal.isEmpty());
    const QString t = today.toString("yyyy-MM-dd");
    struct Case { Appointments::Filter f; QStringList want; };
    // Results go by day and time: YY2 at 08:00 stands before YY1 at 15:00, and YY4 from yesterday
    // before both. k1 finds K1 and K14 in either letter case, and 客K1 with 是 leaves the finished
    // YY4.
    for (const Case &c : {Case{{"", "", t, t, "否", "总店"}, {"YY2", "YY1"}},
                          Case{{"", "", t, t, "否", "所有"}, {"YY2", "YY5", "YY1"}},
                          Case{{"", "", "", "", "所有", "所有"}, {"YY4", "YY2", "YY3", "YY5", "YY1"}},
                          Case{{"k1", "", "", "", "所有", "所有"}, {"YY4", "YY1"}},
                          Case{{"", "客K1", "", "", "是", "所有"}, {"YY4"}}})
        EXPECT_EQ(column(Appointments::list(server(), c.f), "djh"), c.want);
    EXPECT_THROW(Appointments::list(server(), {"", "", "x", "", "所有", "所有"}), std::runtime_error);

    EXPECT_EQ(column(Appointments::pickerSearch(server(), "", "", "", true).all(), "djh"), QStringList({"YY4", "YY3"}));
    // 客K1 also matches the name 客K14 of YY4, but that one is finished and from yesterday, which
    // leaves YY1.
    EXPECT_EQ(column(Appointments::pickerSearch(server(), "客K1", t, t, false).rows, "djh"), QStringList({"YY1"}));
}

// Past a page, the pick lists show their first rows and read the rest on in
// the order they showed them whole: those without a time first, equal times
// by the order made, finished ones apart.
TEST_F(StaffTest, AppointmentPickListsReadAPageAtATimeInTheirOrder)
{
    // Every 13th of the 260 rows is finished: 20, which fit on a page, against 240 open ones,
    // which do not.
    for (int i = 0; i < 260; ++i) {
        db::Query q(server(), "insert into x_yyb(djh, khkh, khmc, sfjs, yysj, drq, fdmc) values(:d, :k, '客', :s, :t, :r, '总店')");
        q.bind("d", QStringLiteral("YY%1").arg(i, 3, 10, QChar(u'0'))).bind("k", QStringLiteral("N%1").arg(i));
        q.bind("s", i % 13 == 0 ? "是" : "否").bind("r", today);
        // Even rows below 230 have no time, and the others share the five hours from 8 to 12. Long
        // runs of equal keys arise this way, where reading on could skip or repeat rows if ties
        // had no fixed order.
        if (i % 2 == 0 && i < 230) q.bindNull("t");
        else q.bind("t", QDateTime(today, QTime(8 + i % 5, 0)));
        q.exec();
    }
    for (const bool finished : {false, true}) {
        const Rows whole = Appointments::list(server(), {"", "", "", "", finished ? "是" : "否", "所有"});
        const PickLists::Page page = Appointments::pickerSearch(server(), "", "", "", finished);
        // The size is that of the first page, taken before all() reads the rest. The joined pages
        // must then equal the list read whole.
        EXPECT_EQ(page.size(), finished ? whole.size() : PickLists::PageRows);
        EXPECT_EQ(column(page.all(), "djh"), column(whole, "djh"));
    }
    // What offered() gives goes by the order made, not by time, so the expected list is sorted by
    // iid. The ids are compared as numbers, since as text 10 would stand before 9.
    Rows made = Appointments::list(server(), {"", "", "", "", "否", "所有"});
    std::sort(made.begin(), made.end(), [](const Row &a, const Row &b) { return a.value("iid").toLongLong() < b.value("iid").toLongLong(); });
    const PickLists::Page offered = Appointments::offered(server(), "");
    EXPECT_EQ(offered.size(), PickLists::PageRows);
    EXPECT_EQ(column(offered.all(), "djh"), column(made, "djh"));
}

// Items are identified by name: adding a stored name is refused, while modify and remove act on
// the name they are given.
TEST_F(StaffTest, TreatmentItemsAddModifyAndRemove)
{
    // The price is left empty, which is allowed; the search for 头 below finds it stored as 0.
    TreatmentItem item{"针灸", "头针", "每日一次", "tz", "是", ""};
    EXPECT_EQ(TreatmentItems::add(server(), item), QString());
    EXPECT_EQ(TreatmentItems::add(server(), item), "存在相同的药品名称，不能再保存！");
    struct Case { TreatmentItem i; const char *refusal; };
    // One field is bad in each case and the others are good, so each refusal has one cause.
    // 5.00001 has five decimals, one more than allowed.
    for (const Case &c : {Case{{"", "x", "", "", "是", "1"}, "类别不能为空！"}, Case{{"a", "x", "", "", "", "1"}, "是否打折不能为空！"},
                          Case{{"a", "", "", "", "是", "1"}, "药品名称不能为空！"},
                          Case{{"a", "x", "", "", "可", "1"}, "是否打折只能填是或否！"},
                          Case{{"a", "x", "", "", "否", "1.2.3"}, "单价“1.2.3”不是有效的金额！"},
                          Case{{"a", "x", "", "", "否", "-5"}, "单价不能小于0！"},
                          Case{{"a", "x", "", "", "否", "5.00001"}, "单价最多四位小数！"}})
        EXPECT_EQ(TreatmentItems::add(server(), c.i), QString::fromUtf8(c.refusal));
    EXPECT_EQ(TreatmentItems::add(server(), {"推拿", "足疗", "", "zl", "否", "88.5"}), QString());
    EXPECT_EQ(TreatmentItems::categories(server()), QStringList({"推拿", "针灸"}));

    Rows rows = TreatmentItems::list(server(), "");
    ASSERT_EQ(rows.size(), 2);
    // TZ matches the pinyin tz in either letter case, and 足 and 头 match the beginnings of names.
    EXPECT_EQ(column(TreatmentItems::list(server(), "TZ"), "ypmc"), QStringList({"头针"}));
    EXPECT_EQ(column(TreatmentItems::list(server(), "足"), "dj"), QStringList({"88.5"}));
    EXPECT_EQ(column(TreatmentItems::list(server(), "头"), "dj"), QStringList({"0"}));

    // A bad price keeps the stored item; a modify onto another name replaces that one.
    EXPECT_EQ(TreatmentItems::modify(server(), {"针灸", "头针", "", "tz", "是", "abc"}), "单价“abc”不是有效的金额！");
    EXPECT_EQ(TreatmentItems::list(server(), "头针").size(), 1);
    // 足疗 takes over the values given, its discount going from 否 to 是. 头针 is untouched, so there
    // are still two rows.
    EXPECT_EQ(TreatmentItems::modify(server(), {"针灸", "足疗", "", "zl", "是", "9"}), QString());
    rows = TreatmentItems::list(server(), "");
    EXPECT_EQ(column(rows, "ypmc"), QStringList({"头针", "足疗"}));
    EXPECT_EQ(column(TreatmentItems::list(server(), "足疗"), "sfdz"), QStringList({"是"}));
    // Both items are in the category 针灸 by now, and the removal takes just the one named.
    TreatmentItems::remove(server(), "头针");
    EXPECT_EQ(column(TreatmentItems::list(server(), ""), "ypmc"), QStringList({"足疗"}));
}

} // namespace
