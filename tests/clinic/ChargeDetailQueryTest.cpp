/*
 * Runs the charge detail list against test databases: charges go through the real prepare and save
 * calls, then are queried, reprinted, paged and exported. The first two tests take their figures
 * from the few vouchers made in the fixture's set-up. The paging test adds bulk rows on top and
 * gets its expected order from one sorted query. The filter's day must match the day the charge
 * context gives as now, or the one-day searches find nothing.
 */
#include "ChargeFixture.h"

#include "clinic/ChargeDetailQuery.h"
#include "core/db/KeyedList.h"
#include "core/db/Query.h"
#include "core/db/RowsModel.h"
#include "core/spreadsheet/ModelSheet.h"
#include "core/spreadsheet/XlsReader.h"

#include <QTemporaryDir>

using db::Query;
namespace TC = TreatmentCharge;
using K = ChargeDetailQuery::CardKind;

// Leaves six lines on the server: two of 50 on S1, 30 on C1, 20 on 0000, 40 on BL001 and a
// reversal of -50, together 140. Changing them shifts the expected figures in the tests below.
class ChargeDetailQueryTest : public ChargeTest {
protected:
    void SetUp() override
    {
        ChargeTest::SetUp();
        addCard(QStringLiteral("S1"), QStringLiteral("金卡"), "1000", false);
        addCard(QStringLiteral("C1"), QStringLiteral("金卡"), "10", true);
        charge(memberForm(QStringLiteral("S1"), QStringLiteral("金卡")), 2, "50");
        charge(memberForm(QStringLiteral("C1"), QStringLiteral("金卡")), 1, "30");
        charge(walkInForm(QStringLiteral("0000")), 1, "20");
        charge(walkInForm(QStringLiteral("BL001")), 1, "40");
        // A reversal of the stored-value card by another technician.
        line(QStringLiteral("X"), "50", 1, 10, QStringLiteral("否"));
        // The pending line has a positive price of 50; the reversal turns it into -50 in the list.
        // The changed technician name lets the 钱 case find this line alone.
        ChargeForm f = memberForm(QStringLiteral("S1"), QStringLiteral("金卡"));
        f.technicianName = QStringLiteral("钱九");
        const ChargePlan plan = TC::prepareReversal(server(), f);
        TC::reverse(server(), local(), plan, f, context());
    }
    // Pending lines go into the local work table before the plan is made, as the plan and save
    // work from it. The expected counts rely on each save leaving none behind: C1's voucher has
    // one line, not three. Rate 10 is no discount, so S1 pays the full 2 × 50 = 100.
    void charge(ChargeForm f, int lines, const char *price)
    {
        for (int i = 0; i < lines; ++i) line(QStringLiteral("X"), price, 1, 10, QStringLiteral("否"));
        const ChargePlan plan = TC::prepareSave(server(), local(), f);
        TC::save(server(), local(), plan, f, context());
    }
    // Both ends of the range are included, so equal dates select that one day. 所有 lifts the branch
    // and state conditions; a test sets card, kind and technician itself.
    ChargeDetailQuery::Filter filter()
    {
        ChargeDetailQuery::Filter f;
        f.from = QStringLiteral("2026-12-14");
        f.to = QStringLiteral("2026-12-14");
        f.branch = QStringLiteral("所有");
        f.state = QStringLiteral("所有");
        return f;
    }
};

TEST_F(ChargeDetailQueryTest, ConditionsAndTotals)
{
    // StoredValue gives 100 - 50 + 40 = 90: BL001 counts there although it was charged through the
    // walk-in form, while WalkIn takes only 0000. A technician matches by part of the name, 钱
    // finding 钱九.
    struct {
        const char *card;
        K kind;
        const char *technician;
        const char *state;
        int rows;
        const char *gross;
    } cases[] = {
        {"", K::All, "", "所有", 6, "140"},
        {"", K::WalkIn, "", "所有", 1, "20"},         // only "0000"
        {"BL001", K::All, "", "所有", 1, "40"},
        {"", K::StoredValue, "", "所有", 4, "90"},    // no "0000", sfcsk 否
        {"0000", K::StoredValue, "", "所有", 1, "20"}, // typed card: only card and 否
        {"", K::CountCard, "", "所有", 1, "30"},
        {"", K::All, "钱", "所有", 1, "-50"},
        {"", K::All, "", "冲正消费", 1, "-50"},
        {"", K::All, "", "正常消费", 5, "190"},
    };
    for (const auto &c : cases) {
        ChargeDetailQuery::Filter f = filter();
        f.card = QString::fromUtf8(c.card);
        f.kind = c.kind;
        f.technician = QString::fromUtf8(c.technician);
        f.state = QString::fromUtf8(c.state);
        const auto r = ChargeDetailQuery::run(server(), f);
        EXPECT_EQ(r.rows.size(), c.rows) << c.card << " " << int(c.kind) << " " << c.state;
        EXPECT_EQ(r.totals.gross, cash(c.gross)) << c.card << " " << int(c.kind) << " " << c.state;
    }
    ChargeDetailQuery::Filter other = filter();
    other.branch = QStringLiteral("分店2");
    EXPECT_TRUE(ChargeDetailQuery::run(server(), other).rows.isEmpty());
    other = filter();
    other.from = QStringLiteral("2026-12-15");
    other.to = QStringLiteral("2026-12-20");
    EXPECT_TRUE(ChargeDetailQuery::run(server(), other).rows.isEmpty());

    ChargeDetailQuery::Filter bad = filter();
    // An empty date is refused with ChargeRefused, text that is no date with a std::runtime_error.
    // The filter is rebuilt in between so that only one end is wrong at a time.
    bad.from.clear();
    EXPECT_THROW(ChargeDetailQuery::run(server(), bad), ChargeRefused);
    bad = filter();
    bad.to = QStringLiteral("昨天");
    EXPECT_THROW(ChargeDetailQuery::run(server(), bad), std::runtime_error);
}

TEST_F(ChargeDetailQueryTest, ReprintFillsTheWholeVoucherWithItsBalances)
{
    ChargeDetailQuery::Filter f = filter();
    f.card = QStringLiteral("S1");
    f.state = QStringLiteral("正常消费");
    const auto r = ChargeDetailQuery::run(server(), f);
    ASSERT_EQ(r.rows.size(), 2);
    // The number of one line's voucher is enough: both its lines must reach tb_mxb.
    ChargeDetailQuery::fillReceipt(server(), local(), r.rows[1].value(QStringLiteral("xhpzh")), QStringLiteral("否"),
                                   context());
    Query k(local(), QStringLiteral("select * from tb_khb"));
    k.exec();
    ASSERT_TRUE(k.next());
    // Balances are those around this voucher, 1000 - 2 × 50 = 900; the later reversal on S1 must
    // not show.
    EXPECT_EQ(k.text("yye"), QStringLiteral("原余额:1000.00"));
    EXPECT_EQ(k.text("xye"), QStringLiteral("现余额:900.00"));
    EXPECT_EQ(k.text("ddje"), QStringLiteral("100.00"));
    EXPECT_EQ(k.text("fkfs"), QStringLiteral("金卡"));
    EXPECT_EQ(count(QStringLiteral("tb_mxb")), 2);

    f.card = QStringLiteral("C1");
    const auto c = ChargeDetailQuery::run(server(), f);
    ASSERT_EQ(c.rows.size(), 1);
    ChargeDetailQuery::fillReceipt(server(), local(), c.rows[0].value(QStringLiteral("xhpzh")), QStringLiteral("是"),
                                   context());
    Query n(local(), QStringLiteral("select yye, xye from tb_khb"));
    n.exec();
    ASSERT_TRUE(n.next());
    // A count card pays in visits, so the price of 30 plays no part and 10 becomes 9.
    EXPECT_EQ(n.text("yye"), QStringLiteral("原余次数:10"));
    EXPECT_EQ(n.text("xye"), QStringLiteral("现余次数:9"));
    // The second receipt replaces the first one's row instead of adding to it.
    EXPECT_EQ(count(QStringLiteral("tb_khb")), 1);
}

// A range longer than a page: its pages give every line once, in the order
// one sorted statement gives, however the list is read, whether each page is
// merged from each day's lines (a short range, numbers of one day sorting
// between those of another) or sorted from the whole range.
TEST_F(ChargeDetailQueryTest, LongListComesPageByPageInOneOrder)
{
    const QDate when(2026, 12, 14);
    for (int i = 0; i < 2 * db::RowsModel::Batch + 57; ++i) {
        // Numbers repeat on different days: i = 0 gives xf0 on the 14th, i = 157 gives XF0 on the
        // 13th. A list sorted by day first would fail the comparison.
        const QDate day = when.addDays(-(i % 3));
        // Numbers that differ only in case sort together; their lines by id.
        const QString number = QString(i % 2 ? "XF" : "xf") + QString::number(i % 157);
        Query(server(), "insert into xhpzh(xhpzh, dxhrq, xmmc, sl, xhje, yhhje) values(:n, :d, 'X', 1, 1, 1)")
            .bind("n", number)
            .bind("d", day)
            .exec();
    }
    // Three days just cover the inserted rows; the longer range finds the same rows but exceeds
    // MergedDays.
    for (const int days : {3, db::KeyedList::MergedDays + 10}) {
        SCOPED_TRACE(days);
        ChargeDetailQuery::Filter range = filter();
        range.from = when.addDays(1 - days).toString(Qt::ISODate);
        const db::Dialect &d = server().dialect();
        // The id settles ties between equal numbers; without it their order would be undefined.
        Query all(server(), "select xhpzhid from xhpzh where dxhrq >= :a and dxhrq <= :b order by " +
                                d.orderByCode("xhpzh") + ", xhpzhid");
        all.bind("a", when.addDays(1 - days)).bind("b", when);
        all.exec();
        QStringList expected;
        while (all.next()) expected << all.text("xhpzhid");
        ASSERT_GT(expected.size(), 2 * db::RowsModel::Batch);

        QStringList viaRun;
        for (const Row &r : ChargeDetailQuery::run(server(), range).rows) viaRun << r.value("iid");
        EXPECT_EQ(viaRun, expected);

        enum Read { Scrolled, Interrupted, Exported };
        for (const Read read : {Scrolled, Interrupted, Exported}) {
            SCOPED_TRACE(read == Interrupted ? "another statement runs meanwhile"
                         : read == Exported  ? "exported"
                                             : "scrolled to the end");
            ChargeDetailQuery::Open o = ChargeDetailQuery::open(server(), range);
            db::RowsModel model(QList<db::RowsModel::Column>{{"iid", "iid"}});
            model.show(o.rows);
            EXPECT_EQ(model.rowCount(), db::RowsModel::Batch);
            QStringList shown;
            if (read == Exported) {
                QTemporaryDir dir;
                const QString file = dir.filePath("lines.xls");
                // Only the first page is loaded here, so the export must fetch the rest itself.
                EXPECT_EQ(ModelSheet::write(model, {{0, 0, "iid"}}, file).records, expected.size());
                XlsReader sheet;
                sheet.open(file);
                // Row 0 is the heading, so the lines start at row 1.
                for (int r = 1; r < sheet.rowCount(); ++r) shown << sheet.cell(0, r);
                EXPECT_EQ(shown, expected);
                continue;
            }
            if (read == Interrupted) {
                // Pages read between other statements go on where the last one ended.
                while (model.canFetchMore({})) {
                    model.fetchMore({});
                    Query(server(), "select count(*) from xhpzh").exec();
                }
            } else {
                model.fetchAll();
            }
            for (int r = 0; r < model.rowCount(); ++r) shown << model.text(r, "iid");
            EXPECT_EQ(shown, expected);
        }
    }
}
