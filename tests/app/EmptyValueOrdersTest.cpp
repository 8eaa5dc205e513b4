// Lists read whole that sort on a time or a date that may be empty put the
// rows without one where the keyed lists do, on both engines: as the smallest.
#include "clinic/Appointments.h"
#include "clinic/MedicalRecord.h"
#include "core/db/Query.h"
#include "members/CardQueries.h"
#include "support/DbFixture.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

class EmptyValueOrders : public DbTest {};

// Picks one column out of the rows in the order given, so a case compares nothing but the
// sequence.
QStringList column(const Rows &rows, const QString &name)
{
    QStringList out;
    for (const Row &r : rows) out << r.value(name);
    return out;
}

} // namespace

TEST_F(EmptyValueOrders, ListsReadWholeSortAnEmptyValueAsTheSmallest)
{
    db::Database &db = server();
    // Each table gets one row with a date and one with null, all under the name 排序 so that the
    // filters find them. The order of insertion is the opposite of the order expected below, so
    // rows returned as they were entered cannot pass.
    db::Query(db, "insert into y_dzblb(djh, xm, kbrq) values('R1', '排序', null)").exec();
    db::Query(db, "insert into y_dzblb(djh, xm, kbrq) values('R2', '排序', '2026-03-01 09:00:00')").exec();
    db::Query(db, "insert into x_yyb(djh, khmc, yysj, sfjs) values('A1', '排序', '2026-03-01 09:00:00', '否')").exec();
    db::Query(db, "insert into x_yyb(djh, khmc, yysj, sfjs) values('A2', '排序', null, '否')").exec();
    db::Query(db, "insert into gzkgs(ybh, khmc, hkrq) values('G1', '排序', '2026-03-01 09:00:00')").exec();
    db::Query(db, "insert into gzkgs(ybh, khmc, hkrq) values('G2', '排序', null)").exec();
    // The smallest value comes first in an ascending list and last in a descending one. So the
    // medical records, latest first, end with the undated R1, while the other three lists begin
    // with their undated row.
    const struct {
        const char *list;
        std::function<QStringList()> read;
        QStringList expected;
    } cases[] = {
        {"medical records, latest first", [&] {
             MedicalRecords::ListFilter f;
             f.name = QStringLiteral("排序");
             QStringList out;
             for (const QVariantMap &r : MedicalRecords::list(db, f)) out << r.value(QStringLiteral("djh")).toString();
             return out;
         },
         {"R2", "R1"}},
        {"appointments by time", [&] {
             Appointments::Filter f;
             f.name = QStringLiteral("排序");
             return column(Appointments::list(db, f), QStringLiteral("djh"));
         },
         {"A2", "A1"}},
        {"appointment picker", [&] {
             // This look-up returns an object that carries its rows, so they are taken out of it
             // first.
             return column(Appointments::pickerSearch(db, QStringLiteral("排序"), QString(), QString(), false).rows,
                           QStringLiteral("djh"));
         },
         {"A2", "A1"}},
        {"reissued cards", [&] { return column(CardQueries::reissues(db, QString(), QStringLiteral("排序")), QStringLiteral("ybh")); },
         {"G2", "G1"}},
    };
    // The readers run here, after the inserts above, and the list name tells which case failed.
    for (const auto &c : cases) EXPECT_EQ(c.read(), c.expected) << c.list;
}
