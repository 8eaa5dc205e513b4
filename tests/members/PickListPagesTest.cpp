#include "MembersFixture.h"

#include "core/db/Rows.h"
#include "members/PickLists.h"
#include "members/ui/PickListDialog.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTableWidget>

namespace {

class PickListPagesTest : public MembersTest {
protected:
    // `count` members "M1".."M<count>" with phones "139…", and as many records.
    void addMembers(int count)
    {
        db::Query(server(), QStringLiteral("insert into fkb(khkh, khmc, tell) with recursive n(i) as (select 1 union all "
                                           "select i + 1 from n where i < %1) select 'M' || i, '会员' || i, '139' || i from n")
                                .arg(count))
            .exec();
        db::Query(server(), QStringLiteral("insert into y_dzblb(djh, dzblbh, kh, xm, lxdh) with recursive n(i) as (select 1 "
                                           "union all select i + 1 from n where i < %1) select 'DJ' || i, 'B' || i, 'M' || i, "
                                           "'会员' || i, '139' || i from n")
                                .arg(count))
            .exec();
    }
    QStringList column(const QString &sql)
    {
        db::Query q(server(), sql);
        q.exec();
        QStringList out;
        while (q.next()) out << q.text(0);
        return out;
    }
    static QStringList column(const Rows &rows, const QString &field)
    {
        QStringList out;
        for (const Row &r : rows) out << r.value(field);
        return out;
    }
};

// Both ways a page is found: by each column's index when few rows match, by
// walking the list's order when many do; every page follows the last without
// a gap or a repeat, in the order the whole list had.
TEST_F(PickListPagesTest, PagesFollowOneAnotherInTheListsOrder)
{
    addMembers(1500);
    // The dense ones match more than a thousand members, the rest fewer;
    // "1397" and "m7" match only members past the first thousand in the order.
    for (const char *t : {"", "139", "M1", "m12", "1391", "1397", "m7", "M1499", "X"}) {
        const QString typed = QString::fromUtf8(t);
        SCOPED_TRACE(t);
        QStringList want;
        for (const QString &k : column(QStringLiteral("select khkh from fkb order by khkh"))) {
            const QString tell = k.startsWith(u'M') ? QStringLiteral("139") + k.mid(1) : QString();
            if (typed.isEmpty() || k.startsWith(typed, Qt::CaseInsensitive) || tell.startsWith(typed)) want << k;
        }
        const PickLists::Page page = PickLists::membersByNumberOrPhone(server(), typed);
        EXPECT_EQ(page.rows.size(), std::min(int(want.size()), PickLists::PageRows));
        EXPECT_EQ(bool(page.more), want.size() >= PickLists::PageRows);
        EXPECT_EQ(column(page.all(), QStringLiteral("khkh")), want);
    }
    const PickLists::Page records = PickLists::recordsByCardPhoneOrNumber(server(), QStringLiteral("139"));
    const QStringList ids = column(records.all(), QStringLiteral("iid"));
    EXPECT_EQ(ids, column(QStringLiteral("select iid from y_dzblb order by iid")));
}

TEST_F(PickListPagesTest, DialogReadsTheNextPageWhenItsLastRowShows)
{
    addMembers(250);
    PickListDialog d(PickListDialog::members(), PickLists::membersByNumberOrPhone(server(), QStringLiteral("139")));
    d.show();
    QTableWidget *g = d.grid();
    EXPECT_EQ(g->rowCount(), PickLists::PageRows);
    g->setCurrentCell(g->rowCount() - 1, 1);
    EXPECT_EQ(g->rowCount(), 2 * PickLists::PageRows);
    EXPECT_EQ(g->item(PickLists::PageRows, 0)->text(), QString::number(PickLists::PageRows + 1));
    QCoreApplication::processEvents();
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    EXPECT_EQ(g->rowCount(), 250);
    g->setCurrentCell(249, 1);
    EXPECT_EQ(g->rowCount(), 250);
    EXPECT_EQ(d.chosen()->value(QStringLiteral("khkh")), column(QStringLiteral("select khkh from fkb order by khkh")).last());
}

}
