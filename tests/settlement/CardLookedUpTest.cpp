// Two workstations on one database: A looks a card up and leaves the screen
// open; B, on a connection of its own, passes the number to another card or
// reports the card lost; then A saves. Every card write acts on the card A
// looked up, told by its key, or on none.
#include "SettledBillFixture.h"

#include "core/db/Query.h"
#include "members/CardHistory.h"
#include "members/CardLoss.h"
#include "members/CardReissue.h"
#include "members/CardReturn.h"
#include "members/CardRules.h"
#include "members/PointsRedemption.h"
#include "members/TopUp.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"

#include <functional>

using db::Query;

namespace {

using Save = std::function<QString()>; // the refusal, or empty

class CardLookedUpTest : public SettledBillTest {
protected:
    // 张三's stored-value card: 400 and 100 points.
    void issue(db::Database &db, const QString &number, const QString &holder, const char *balance, int points)
    {
        Query(db, QStringLiteral("insert into fkb(khkh, khmc, klx, kbz, sfcsk, ye, mm, kdhzjf) "
                                 "values(:k, :m, :t, '是', '否', :ye, '', :p)"))
            .bind(QStringLiteral("k"), number)
            .bind(QStringLiteral("m"), holder)
            .bind(QStringLiteral("t"), QStringLiteral("金卡"))
            .bind(QStringLiteral("ye"), *Money::parse(QString::fromLatin1(balance)))
            .bind(QStringLiteral("p"), points)
            .exec();
    }

    // A charge, or its reversal, of one treatment of 30, as the charging
    // screen fills it after its look-up.
    Save treat(const QString &number, bool reversal)
    {
        return [this, f = treatment(number), reversal] { return charge(f, reversal); };
    }

    // Every card, flag and card history row: what a refused save leaves as it was.
    QString stored()
    {
        QStringList out;
        Query c(server(), QStringLiteral("select iid, khkh, khmc, ye, cvalue, kdhzjf from fkb order by iid"));
        c.exec();
        while (c.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(c.integer(QStringLiteral("iid")))
                       .arg(c.text(QStringLiteral("khkh")), c.text(QStringLiteral("khmc")),
                            c.money(QStringLiteral("ye")).toPlainString(), c.money(QStringLiteral("cvalue")).toPlainString())
                       .arg(c.real(QStringLiteral("kdhzjf")));
        Query g(server(), QStringLiteral("select khkh, gsflag from gsb order by khkh"));
        g.exec();
        while (g.next()) out << g.text(QStringLiteral("khkh")) + u' ' + g.text(QStringLiteral("gsflag"));
        for (const char *table : {"xhpzhhz", "xfjfhzb", "czpzb", "jfdhmxb", "gzkgs"})
            out << QString::fromLatin1(table) + u' ' + QString::number(count(QString::fromLatin1(table)));
        return out.join(u'\n');
    }
};

TEST_F(CardLookedUpTest, EverySaveActsOnTheCardItsScreenLookedUp)
{
    const QString Moved = CardHistory::movedMessage();
    struct Road {
        const char *name;
        // Before the look-up: what the road needs of 张三's card.
        std::function<void(const QString &number)> before;
        // The look-up; the save as the screen would then make it.
        std::function<Save(const QString &number, const QString &fjh)> lookUp;
        // What the save answers once the card was reported lost meanwhile;
        // empty: it acts on 张三's card, which then has this number after the
        // one looked up and its 400.
        const char *whenLost;
        const char *suffix = "";
    };
    const auto nothing = [](const QString &) {};
    const Road roads[] = {
        {"charge", nothing, [&](const QString &n, const QString &) { return treat(n, false); }, "此卡已挂失不能消费！"},
        {"reversal", [&](const QString &n) { ASSERT_EQ(treat(n, false)(), QString()); },
         [&](const QString &n, const QString &) { return treat(n, true); }, ""},
        {"top-up", nothing,
         [&](const QString &n, const QString &) -> Save {
             const Rows found = TopUp(server()).lookUp(n);
             TopUpForm f;
             f.cardNumber = n;
             f.lookedUp = CardHistory::ofCard(found.first());
             f.balance = QStringLiteral("400");
             f.cash = f.credited = QStringLiteral("100");
             f.branch = QStringLiteral("分店1");
             return [this, f] {
                 const TopUp::Outcome o = TopUp(server()).topUp(f);
                 return o.ok ? QString() : o.message;
             };
         },
         "此卡已挂失!"},
        {"points redemption", nothing,
         [&](const QString &n, const QString &) -> Save {
             QString why;
             PointsRedemption::Form f;
             f.card = n;
             f.checked = CardHistory::ofCard(*PointsRedemption(server()).find(n, QString(), &why));
             f.redeemable = QStringLiteral("100");
             f.points = QStringLiteral("50");
             f.branch = QStringLiteral("分店1");
             return [this, f] {
                 if (const auto refusal = PointsRedemption(server()).check(f)) return refusal->message;
                 const PointsRedemption::Outcome o = PointsRedemption(server()).redeem(f);
                 return o.ok ? QString() : o.message;
             };
         },
         "此卡已挂失不能兑换积分！"},
        {"loss report", nothing,
         [&](const QString &n, const QString &) -> Save {
             const CardHistory::Holder card = CardHistory::ofCard(*CardLoss(server()).lookUp(n));
             return [this, card] { return CardLoss(server()).setLost(card, true); };
         },
         ""},
        {"reissue", [&](const QString &n) { ASSERT_EQ(CardLoss(server()).setLost(CardHistory::ofNumber(server(), n), true), QString()); },
         [&](const QString &n, const QString &) -> Save {
             const CardHistory::Holder card = CardHistory::ofCard(*CardReissue(server()).find(n, QString()));
             return [this, card] {
                 QString why;
                 if (CardReissue(server()).reissue(card, card.number + QStringLiteral("N"), QString(), &why)) return QString();
                 return why.isEmpty() ? CardReissue::failureMessage() : why;
             };
         },
         "", "N"},
        {"checkout", nothing,
         [&](const QString &n, const QString &fjh) -> Save {
             // A workstation of its own: a refused bill stays on it.
             const QString station = QStringLiteral("ws-") + fjh;
             chooseTable(fjh, QStringLiteral("XH-") + fjh, station);
             line(fjh, QStringLiteral("鱼"), 1, QString(), station);
             const auto found = CheckoutWork::lookUpCard(server(), station, n, PaymentMethod::StoredValueCard);
             CheckoutForm f = form(PaymentMethod::StoredValueCard, station);
             f.card = n;
             f.cardLookedUp = found.card;
             f.cardRate = found.rate;
             return [this, f] { return refusal(f); };
         },
         "此卡已挂失，不能消费！"},
        {"repayment", nothing,
         [&](const QString &n, const QString &fjh) -> Save {
             const QString bill = owed(RepaymentKind::Debt, fjh, today);
             const auto found = Repayment::previewCard(server(), bill, n, PaymentMethod::StoredValueCard);
             RepaymentForm f = repayment(RepaymentKind::Debt, bill, PaymentMethod::StoredValueCard);
             f.card = n;
             f.cardLookedUp = found.card;
             f.cardRate = found.rate;
             return [this, f] { return repay(f); };
         },
         "此卡已挂失，不能消费！"},
    };

    db::Database other(QStringLiteral("other-workstation"));
    other.open(server().params());
    int n = 0;
    for (const Road &road : roads) {
        for (const bool lost : {false, true}) {
            const QString number = QStringLiteral("80%1").arg(n, 2, 10, QLatin1Char('0'));
            const QString fjh = QStringLiteral("T%1").arg(n++);
            SCOPED_TRACE(std::string(road.name) + (lost ? ", lost" : ", issued again"));
            issue(server(), number, QStringLiteral("张三"), "400", 100);
            road.before(number);
            const qint64 first = *CardHistory::ofNumber(server(), number).key;
            const Save save = road.lookUp(number, fjh);

            if (lost) {
                ASSERT_EQ(CardLoss(other).setLost(CardHistory::ofNumber(other, number), true), QString());
            } else {
                // The number passes to 李四: 张三's card returned, or moved away when lost.
                if (CardRules::isLost(other, number))
                    ASSERT_TRUE(CardReissue(other).reissue(CardHistory::ofNumber(other, number), number + QStringLiteral("B"), QString()));
                else
                    ASSERT_TRUE(CardReturn(other).takeBack(number, QString()).ok);
                issue(other, number, QStringLiteral("李四"), "500", 60);
                // 李四 has a charge of his own, which no reversal of 张三's may give back.
                ASSERT_EQ(treat(number, false)(), QString());
                treat(number, false); // the charging screen's lines as A typed them
            }
            const QString before = stored();
            const QString answer = save();
            if (!lost) {
                EXPECT_EQ(answer, Moved);
                EXPECT_EQ(stored(), before);
                continue;
            }
            EXPECT_EQ(answer, QString::fromUtf8(road.whenLost));
            if (*road.whenLost) {
                EXPECT_EQ(stored(), before);
                continue;
            }
            // It acted on 张三's card, by its key.
            Query q(server(), QStringLiteral("select khkh, khmc, ye from fkb where iid = :k"));
            q.bind(QStringLiteral("k"), first).exec();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.text(QStringLiteral("khkh")), number + QString::fromLatin1(road.suffix));
            EXPECT_EQ(q.text(QStringLiteral("khmc")), QStringLiteral("张三"));
            EXPECT_EQ(q.money(QStringLiteral("ye")), *Money::parse(QStringLiteral("400")));
        }
    }
}

} // namespace
