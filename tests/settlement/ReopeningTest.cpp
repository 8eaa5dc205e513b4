#include "SettledBillFixture.h"

#include "core/db/Query.h"
#include "core/report/RowSource.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Reopening.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

Money m(const char *s)
{
    return *Money::parse(QString::fromLatin1(s));
}

class Reopening_ : public SettledBillTest {
protected:
    QString reopen(const QString &bill)
    {
        try {
            Reopening::reopen(server(), bill, CheckoutContext::current());
        } catch (const CheckoutRefused &r) {
            return r.message();
        }
        return QString();
    }
};

TEST_F(Reopening_, ASettledBillBecomesOpenTablesAgain)
{
    const QString bill = settled(QStringLiteral("T1"));
    const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
    ASSERT_EQ(real(u("select Kcsl from cpkcb where Xmmc = '鱼'")), 99.0);
    ASSERT_EQ(count("ygtcb", "zdlsh = '" + bill + "'"), 1);
    ASSERT_EQ(text("select fjzt from ftb where fjh = 'T1'"), u("空闲"));
    // A return logged by the checkout leaves with the bill, so settling it
    // again does not log it twice.
    Query(server(), QStringLiteral("insert into tdlsbr(fjh, reallsh) values('T1', :n)")).bind(QStringLiteral("n"), bill).exec();

    const std::optional<Reopening::Shown> shown = Reopening::show(server(), bill);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->table, QStringLiteral("T1"));
    EXPECT_EQ(shown->received, m("80"));
    EXPECT_EQ(shown->method, u("现金结帐"));

    EXPECT_EQ(reopen(bill), QString());
    EXPECT_EQ(text("select fjzt from ftb where fjh = 'T1'"), u("占用"));
    EXPECT_EQ(text("select zdlsh from ftb where fjh = 'T1'"), bill);
    EXPECT_EQ(text("select fwy from ftb where fjh = 'T1'"), u("小王"));
    EXPECT_EQ(count("ftxhmxlsb", where + " and zkd = 10 and zkhje = xsje"), 2);
    EXPECT_EQ(count("ftxhmxb", where), 0);
    EXPECT_EQ(count("ftxhhzb", where), 0);
    EXPECT_EQ(count("ygtcb", "zdlsh = '" + bill + "'"), 0);
    EXPECT_EQ(real(u("select Kcsl from cpkcb where Xmmc = '鱼'")), 100.0);
    EXPECT_EQ(real(u("select Kcsl from cpkcb where Xmmc = '啤酒'")), 100.0);
    EXPECT_EQ(count("yhczrz", "sbsj like '%" + bill + "%'"), 1);
    EXPECT_EQ(count("tdlsbr", where), 0);
    EXPECT_FALSE(Reopening::show(server(), bill));
    EXPECT_EQ(reopen(bill), u("没有找到您需要的数据！"));

}

TEST_F(Reopening_, CardMoneyAndPointsGoBackToTheCard)
{
    struct Case {
        int method;
        const char *discount;
        bool pointsRow;
        const char *balance; // after the reopening
        double points;
    };
    // Settled from 1000 at rate 8: 70 charged, 3 points.
    const Case cases[] = {
        {PM::StoredValueCard, "0", true, "1000", 0},
        {PM::StoredValueCard, "0", false, "1000", 3},
        {PM::OtherCard, "0", true, "1000", 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString cardNo = QStringLiteral("K%1").arg(n);
        const QString fjh = QStringLiteral("T%1").arg(n++);
        card(cardNo, u("金卡"), "1000", c.method == PM::OtherCard);
        const QString bill = settled(fjh, c.method, cardNo);
        const QString cardWhere = QStringLiteral("khkh = '") + cardNo + u'\'';
        ASSERT_EQ(real("select kdhzjf from fkb where " + cardWhere), 3.0);
        if (!c.pointsRow) Query(server(), QStringLiteral("delete from xfjfhzb where reallsh = :n")).bind(QStringLiteral("n"), bill).exec();
        EXPECT_EQ(reopen(bill), QString());
        EXPECT_EQ(money("select ye from fkb where " + cardWhere), m(c.balance)) << fjh.toStdString();
        EXPECT_EQ(real("select kdhzjf from fkb where " + cardWhere), c.points);
        EXPECT_EQ(count("xhpzhhz", "xhpzh = '" + bill + "'"), 0);
        EXPECT_EQ(count("xfjfhzb", "reallsh = '" + bill + "'"), 0);
    }
}

TEST_F(Reopening_, AManualDiscountIsNotGivenBackToTheCard)
{
    card(QStringLiteral("K1"), u("金卡"), "1000");
    chooseTable(QStringLiteral("T1"), QStringLiteral("XH-T1"));
    line(QStringLiteral("T1"), u("鱼"), 1);
    line(QStringLiteral("T1"), u("啤酒"), 3);
    CheckoutForm f = form(PM::StoredValueCard);
    f.card = QStringLiteral("K1");
    f.password = QStringLiteral("123");
    f.discount = QStringLiteral("5");
    const QString bill = settle(f).number;
    ASSERT_EQ(money("select ye from fkb where khkh = 'K1'"), m("935"));
    EXPECT_EQ(Reopening::show(server(), bill)->received, m("65"));
    EXPECT_EQ(reopen(bill), QString());
    EXPECT_EQ(money("select ye from fkb where khkh = 'K1'"), m("1000"));
}

TEST_F(Reopening_, ATableInUseOrReservedStopsTheReopening)
{
    chooseTable(QStringLiteral("T1"), QStringLiteral("XH-T1"));
    chooseTable(QStringLiteral("T2"), QStringLiteral("XH-T2"));
    line(QStringLiteral("T1"), u("鱼"), 1);
    line(QStringLiteral("T2"), u("啤酒"), 3);
    const QString bill = settle(form(PM::Cash)).number;
    const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
    Query(server(), QStringLiteral("update ftb set fjzt = '预订' where fjh = 'T2'")).exec();
    EXPECT_EQ(reopen(bill), u("此结帐单中的餐台号：T2 已经在消费或预订了，请结帐后再进行此操作！"));
    EXPECT_EQ(text("select fjzt from ftb where fjh = 'T1'"), u("空闲"));
    EXPECT_EQ(count("ftxhmxb", where), 2);
    EXPECT_EQ(count("ftxhmxlsb", where), 0);

    // Both free: each table is occupied again with its own lines.
    Query(server(), QStringLiteral("update ftb set fjzt = '空闲' where fjh = 'T2'")).exec();
    EXPECT_EQ(reopen(bill), QString());
    for (const char *fjh : {"T1", "T2"}) {
        const QString t = QString::fromLatin1(fjh);
        EXPECT_EQ(text("select fjzt from ftb where fjh = '" + t + "'"), u("占用"));
        EXPECT_EQ(text("select zdlsh from ftb where fjh = '" + t + "'"), bill);
        EXPECT_EQ(count("ftxhmxlsb", where + " and fjh = '" + t + "'"), 1);
    }
}

TEST_F(Reopening_, WithoutStockDeductionNoStockChanges)
{
    const QString bill = settled(QStringLiteral("T1"));
    CheckoutContext ctx = CheckoutContext::current();
    ctx.deductStock = false;
    Reopening::reopen(server(), bill, ctx);
    EXPECT_EQ(real(u("select Kcsl from cpkcb where Xmmc = '鱼'")), 99.0);
}

TEST_F(Reopening_, ThePickerListsTheLinesOfTheDays)
{
    settled(QStringLiteral("T1"));
    EXPECT_EQ(Reopening::settledLines(server(), today.addDays(-3), today).rowCount(), 2);
    EXPECT_EQ(Reopening::settledLines(server(), QDate(), QDate()).rowCount(), 2);
    EXPECT_EQ(Reopening::settledLines(server(), today.addDays(1), QDate()).rowCount(), 0);
}

}
