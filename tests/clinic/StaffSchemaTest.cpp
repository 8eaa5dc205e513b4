/*
 * Runs bare inserts against the technician, appointment and treatment item tables to pin that a
 * repeated one is refused, and which defaults a row gets for fields left out.
 */
#include "support/DbFixture.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"

#include <QDate>

namespace {

using StaffSchemaTest = DbTest;

TEST_F(StaffSchemaTest, NumbersIdentifyOneTechnicianOneAppointmentOneItem)
{
    struct Case { const char *insert; };
    for (const Case &c : {Case{"insert into x_jsb(jsbh, jsxm) values('J1', 'a')"},
                          Case{"insert into x_yyb(djh, khkh) values('YY2612140100001', 'K')"},
                          Case{"insert into y_ypb(ypmc, lb) values('推拿', '治疗')"}}) {
        // The same text runs twice: the first insert must pass, so the throw comes from the
        // repetition alone.
        const QString sql = QString::fromUtf8(c.insert);
        db::Query(server(), sql).exec();
        EXPECT_THROW(db::Query(server(), sql).exec(), db::DbError) << c.insert;
    }
    // One row in each table makes this unjoined select a single row.
    db::Query q(server(), QStringLiteral("select sfjs, dj from x_yyb, y_ypb"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("sfjs")), QStringLiteral("否"));
    EXPECT_EQ(q.money(QStringLiteral("dj")).toPlainString(), QStringLiteral("0"));
}

} // namespace
