// A card in history is the card that was charged: a number returned and
// issued again is another card, and a lost card moved to a new number keeps
// its history. Every reversal that gives back to a card, and every reader of
// a card's clinical history, answers by that one rule.
#include "SettledBillFixture.h"

#include "clinic/MedicalRecord.h"
#include "clinic/TreatmentPictures.h"
#include "clinic/VisitHistory.h"
#include "core/Jpeg.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "members/CardHistory.h"
#include "members/CardReissue.h"
#include "members/CardReturn.h"
#include "members/PointsRedemption.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Reopening.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

using db::Query;

namespace {

const QString Returned = QStringLiteral("卡号%1的原卡已经退卡，退卡时已按余额结清，不能冲正！");
const QString ReturnedAndReused = QStringLiteral("卡号%1的原卡已经退卡，退卡时已按余额结清；此卡号现在是另一张卡，不能冲正到这张卡上！");

class CardHistoryTest : public SettledBillTest {
protected:
    // 甲's history while he holds `number`: a card bill (70 and 3 points), a
    // redemption of 40 points, a treatment charge of 30, a medical record and
    // a treatment picture.
    struct History {
        QString bill;
        qint64 redemption = 0;
        QString recordNumber;
    };
    History historyOf(const QString &number)
    {
        card(number, QStringLiteral("金卡"), "1000");
        Query(server(), QStringLiteral("update fkb set khmc = :m, kdhzjf = 100 where khkh = :k"))
            .bind(QStringLiteral("m"), QStringLiteral("甲"))
            .bind(QStringLiteral("k"), number)
            .exec();
        History h;
        h.bill = settled(QStringLiteral("T-") + number, PaymentMethod::StoredValueCard, number);
        PointsRedemption points(server());
        PointsRedemption::Form f;
        f.card = number;
        f.checked = CardHistory::ofNumber(server(), f.card);
        f.redeemable = QStringLiteral("103");
        f.points = QStringLiteral("40");
        f.branch = QStringLiteral("分店1");
        EXPECT_TRUE(points.redeem(f).ok);
        Query last(server(), QStringLiteral("select max(iid) from jfdhmxb"));
        last.exec();
        h.redemption = db::scalarInt(last);
        EXPECT_EQ(treat(number, false), QString());

        MedicalRecord r;
        r.djh = QStringLiteral("DZ-") + number;
        r.dzblbh = QStringLiteral("BL-") + number;
        r.kh = number;
        r.xm = QStringLiteral("甲");
        r.kbrq = today.toString(Qt::ISODate);
        r.sections[0] = QStringLiteral("腰椎间盘突出");
        MedicalRecords::save(server(), r, 0, QStringLiteral("1"), QStringLiteral("007"));
        h.recordNumber = r.dzblbh;
        TreatmentPictures::add(server(), QStringLiteral("1"), CardHistory::ofNumber(server(), number), QStringLiteral("甲"),
                               QStringLiteral("甲腰部"), Jpeg::encode(QImage(4, 4, QImage::Format_RGB32)), today);
        return h;
    }

    // A charge (or its reversal) of one treatment of 30 on the card holding
    // `number`, looked up as the screen does; the refusal, or empty.
    QString treat(const QString &number, bool reversal) { return charge(treatment(number), reversal); }

    void giveBack(const QString &number) { ASSERT_TRUE(CardReturn(server()).takeBack(number, QString()).ok); }
    void issueTo(const QString &number, const QString &name)
    {
        card(number, QStringLiteral("金卡"), "100");
        Query(server(), QStringLiteral("update fkb set khmc = :m where khkh = :k"))
            .bind(QStringLiteral("m"), name)
            .bind(QStringLiteral("k"), number)
            .exec();
    }
    void moveLost(const QString &from, const QString &to)
    {
        Query(server(), QStringLiteral("insert into gsb(khkh, sfzh, gsflag) values(:k, '', 'Y')"))
            .bind(QStringLiteral("k"), from)
            .exec();
        ASSERT_TRUE(CardReissue(server()).reissue(CardHistory::ofNumber(server(), from), to, QString()));
    }

    // Balance and points of every card, by holder.
    QMap<QString, QString> cards()
    {
        QMap<QString, QString> out;
        Query q(server(), QStringLiteral("select khkh, khmc, ye, kdhzjf from fkb where khkh <> '0000'"));
        q.exec();
        while (q.next())
            out.insert(q.text(QStringLiteral("khmc")),
                       q.text(QStringLiteral("khkh")) + u' ' + q.money(QStringLiteral("ye")).toPlainString() + u' '
                           + QString::number(q.real(QStringLiteral("kdhzjf"))));
        return out;
    }
};

TEST_F(CardHistoryTest, EveryReversalAndReaderActsOnTheCardThatHeldTheNumber)
{
    struct Case {
        const char *what;
        const char *number;                  // 甲's card when his history was made
        std::function<void()> since;
        const char *refusal;                 // of the reversals of his bill and redemption; null: they go through
        const char *his;                     // his card's number now, when it is still stored
        QList<std::pair<const char *, bool>> asked; // a number asked about now: whether it shows his history
    };
    const Case cases[] = {
        {"returned, the number issued again", "R2",
         [this] {
             giveBack(QStringLiteral("R2"));
             issueTo(QStringLiteral("R2"), QStringLiteral("乙"));
         },
         "reused", nullptr, {{"R2", false}}},
        {"returned, the number free", "R3", [this] { giveBack(QStringLiteral("R3")); }, "returned", nullptr,
         {{"R3", true}}},
        {"moved by reissue", "L1", [this] { moveLost(QStringLiteral("L1"), QStringLiteral("L2")); },
         nullptr, "L2", {{"L2", true}, {"L1", false}}},
        {"moved, the old number issued again", "M1",
         [this] {
             moveLost(QStringLiteral("M1"), QStringLiteral("M2"));
             issueTo(QStringLiteral("M1"), QStringLiteral("丙"));
         },
         nullptr, "M2", {{"M2", true}, {"M1", false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Query(server(), QStringLiteral("delete from fkb where khkh <> '0000'")).exec();
        const QString number = QString::fromLatin1(c.number);
        const History h = historyOf(number);
        c.since();
        const QString refusal = !c.refusal ? QString()
                                : QString::fromLatin1(c.refusal) == u"reused" ? ReturnedAndReused.arg(number)
                                                                               : Returned.arg(number);
        const QString his = c.his ? QString::fromLatin1(c.his) : QString();
        // Only his card changes, by `money` and `points`, and only when it gives back.
        auto expectOnly = [&](const QMap<QString, QString> &before, int money, double points) {
            QMap<QString, QString> want = before;
            if (refusal.isEmpty()) {
                const QStringList was = before.value(QStringLiteral("甲")).split(u' ');
                want[QStringLiteral("甲")] = his + u' ' + (*Money::parse(was.value(1)) + Money::fromInt(money)).toPlainString()
                                            + u' ' + QString::number(was.value(2).toDouble() + points);
            }
            EXPECT_EQ(cards(), want);
        };

        // Reopening his bill: 70 back to his card and its 3 points off, or refused.
        QMap<QString, QString> before = cards();
        QString said;
        try {
            Reopening::reopen(server(), h.bill, CheckoutContext::current());
        } catch (const CheckoutRefused &e) {
            said = e.message();
        }
        EXPECT_EQ(said, refusal);
        EXPECT_EQ(count(QStringLiteral("ftxhhzb"), QStringLiteral("reallsh = '%1'").arg(h.bill)), refusal.isEmpty() ? 0 : 1);
        expectOnly(before, 70, -3);

        // Reversing his redemption: 40 points back to his card, or refused.
        before = cards();
        EXPECT_EQ(PointsRedemption(server()).reverse(h.redemption), refusal.isEmpty());
        expectOnly(before, 0, 40);

        for (const auto &[asked, shows] : c.asked) {
            const QString n = QString::fromLatin1(asked);
            SCOPED_TRACE(asked);
            // A treatment reversal on the card looked up gives back only what
            // that card itself was charged.
            before = cards();
            const bool stored = before.values().join(u'|').contains(n + u' ');
            if (stored) {
                const QString r = treat(n, true);
                EXPECT_EQ(r.isEmpty(), shows) << r.toStdString();
                if (shows) expectOnly(before, 30, -3);
                else EXPECT_EQ(cards(), before);
            }
            // What the screens list for the card asked about.
            MedicalRecords::ListFilter byCard;
            byCard.card = n;
            EXPECT_EQ(MedicalRecords::list(server(), byCard).size(), shows ? 1 : 0);
            EXPECT_EQ(MedicalRecords::earlierRecord(server(), n).has_value(), shows);
            EXPECT_EQ(TreatmentPictures::list(server(), QStringLiteral("1"), n).size(), shows ? 1 : 0);
            EXPECT_EQ(VisitHistory::visits(server(), QString(), n).rows.isEmpty(), !shows);
            EXPECT_EQ(VisitHistory::history(server(), n, today.toString(Qt::ISODate), today.toString(Qt::ISODate)).isEmpty(),
                      !shows);
        }

        // His own record keeps its history, found by his name and record number.
        MedicalRecords::ListFilter byName;
        byName.name = QStringLiteral("甲");
        const QList<QVariantMap> records = MedicalRecords::list(server(), byName);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(MedicalRecords::earlierRecord(server(), h.recordNumber).value()["zs"], QStringLiteral("腰椎间盘突出"));
        const CardHistory::Holder own = CardHistory::ofRow(records.first(), QStringLiteral("kh"));
        EXPECT_EQ(TreatmentPictures::list(server(), QStringLiteral("1"), own).size(), 1);
        EXPECT_FALSE(VisitHistory::visits(server(), h.recordNumber, own).rows.isEmpty());
        Query(server(), QStringLiteral("delete from y_dzblb")).exec();
    }
}

// The reversal of a redemption says why it gives nothing back.
TEST_F(CardHistoryTest, ARedemptionOfAReturnedCardIsRefusedWithTheReason)
{
    const History h = historyOf(QStringLiteral("R2"));
    giveBack(QStringLiteral("R2"));
    QString refusal;
    EXPECT_FALSE(PointsRedemption(server()).reverse(h.redemption, &refusal));
    EXPECT_EQ(refusal, Returned.arg(QStringLiteral("R2")));
    issueTo(QStringLiteral("R2"), QStringLiteral("乙"));
    EXPECT_FALSE(PointsRedemption(server()).reverse(h.redemption, &refusal));
    EXPECT_EQ(refusal, ReturnedAndReused.arg(QStringLiteral("R2")));
    EXPECT_EQ(text(QStringLiteral("select bz from jfdhmxb where iid = %1").arg(h.redemption)), QStringLiteral("正常"));
}

// The reopening screen shows the balance of the card the bill charged.
TEST_F(CardHistoryTest, TheReopeningShowsTheBalanceOfTheCardCharged)
{
    const History h = historyOf(QStringLiteral("L1"));
    moveLost(QStringLiteral("L1"), QStringLiteral("L2"));
    issueTo(QStringLiteral("L1"), QStringLiteral("丙"));
    const auto shown = Reopening::show(server(), h.bill);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->card, QStringLiteral("L1"));
    EXPECT_EQ(shown->balance, money(QStringLiteral("select ye from fkb where khkh = 'L2'")).toPlainString());
}

// A database written before history rows recorded their card takes the keys
// as far as its rows tell, on either engine: a row written since the issue of
// the card holding its number belongs to it, a row written before a reissue
// belongs to the moved card, and a row that may be an earlier holder's, or a
// walk-in's, keeps none.
using CardHistoryKeys = DbTest;

TEST_F(CardHistoryKeys, AnExistingDatabaseTakesTheKeysItsRowsTell)
{
    const QStringList added{"members-007-history-card-keys", "clinic-records-002-picture-card-keys",
                            "clinic-charge-005-card-keys"};
    QList<db::Migration> before;
    for (const db::Migration &m : db::registeredMigrations(db::Side::Server))
        if (!added.contains(m.id)) before << m;
    ASSERT_EQ(before.size() + added.size(), db::registeredMigrations(db::Side::Server).size());
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("dat"));
    db::Database old(QStringLiteral("older"));
    old.open(TestEngine::freshServer(dir.path()));
    db::migrate(old, before);
    auto run = [&](const QString &sql) { Query(old, sql).exec(); };

    // K1 issued in January; R returned on 1 February and issued again that
    // afternoon; L1 moved to L2 on 1 March and L1 issued to another the next day.
    run(QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq) values('K1', '甲', '金卡', '2026-01-01 10:00:00'), "
                       "('R', '乙', '金卡', '2026-02-01 15:00:00'), ('L2', '丁', '金卡', '2026-01-05 09:00:00'), "
                       "('L1', '丙', '金卡', '2026-03-02 09:00:00')"));
    // E's and N2's issue times were typed over by an edit in April; their
    // days of issue stay.
    run(QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq, dbkrq) values('E', '己', '金卡', '2026-04-01 10:00:00', "
                       "'2026-01-03')"));
    run(QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq, dbkrq) values('N2', '庚', '金卡', '2026-04-01 10:00:00', "
                       "'2026-01-05')"));
    run(QStringLiteral("insert into gzkgs(ybh, xbh, hkrq, bkrq) values('N1', 'N2', '2026-03-01 12:00:00', '2026-01-05 09:00:00')"));
    run(QStringLiteral("insert into tkb(khkh, khmc, tkrq) values('R', '戊', '2026-02-01')"));
    run(QStringLiteral("insert into gzkgs(ybh, xbh, hkrq, bkrq) values('L1', 'L2', '2026-03-01 12:00:00', '2026-01-05 09:00:00')"));
    struct Row {
        const char *table, *number, *when;
        const char *card; // whose key the row takes; null: none
        const char *klx = "金卡";
    };
    const Row rows[] = {
        {"xhpzh", "K1", "2026-01-10 11:00:00", "K1"},
        {"xhpzh", "R", "2026-01-20 11:00:00", nullptr},  // the returned card's
        {"xhpzh", "R", "2026-02-01 16:00:00", "R"},
        {"xhpzh", "L1", "2026-02-10 11:00:00", "L2"},    // before the move: the moved card's
        {"xhpzh", "L1", "2026-03-03 11:00:00", "L1"},
        {"xhpzh", "0000", "2026-03-03 11:00:00", nullptr, "无卡会员"},
        {"xhpzh", "BL9", "2026-03-03 11:00:00", nullptr, "无卡会员"},
        {"xhpzhhz", "R", "2026-02-01 09:00:00", nullptr},  // before that day's issue
        {"xhpzhhz", "L1", "2026-03-01 11:59:00", "L2"},
        {"xhpzhhz", "K1", "2026-02-10 11:00:00", "K1", nullptr}, // a bill's card row names no type
        {"y_dzblb", "R", "2026-02-01 00:00:00", nullptr}, // the day of the return and the issue
        {"y_dzblb", "R", "2026-02-02 00:00:00", "R"},
        {"y_dzblb", "L1", "2026-03-01 00:00:00", "L2"},
        {"y_dzblb", "L1", "2026-03-05 00:00:00", "L1"},
        {"jfdhmxb", "K1", "2026-01-11", "K1"},
        {"jfdhmxb", "R", "2026-01-11", nullptr},
        {"y_zltpb2", "L1", "2026-02-11", "L2"},
        {"y_zltpb3", "K1", "2025-12-31", nullptr}, // before the card's issue
        {"xhpzh", "E", "2026-01-10 11:00:00", "E"},
        {"y_dzblb", "E", "2026-01-03 00:00:00", "E"},
        {"xhpzh", "E", "2026-01-02 11:00:00", nullptr},
        {"xhpzh", "N1", "2026-02-10 11:00:00", "N2"}, // moved, then its issue time typed over
    };
    int n = 0;
    for (const Row &r : rows) {
        const QString t = QString::fromLatin1(r.table);
        QString sql;
        if (t == u"xhpzh") sql = QStringLiteral("insert into xhpzh(xhpzh, khkh, xhrq, klx) values(:n, :k, :w, :t)");
        else if (t == u"xhpzhhz") sql = QStringLiteral("insert into xhpzhhz(xhpzh, khkh, rq, klx) values(:n, :k, :w, :t)");
        else if (t == u"y_dzblb") sql = QStringLiteral("insert into y_dzblb(djh, kh, kbrq) values(:n, :k, :w)");
        else if (t == u"jfdhmxb") sql = QStringLiteral("insert into jfdhmxb(khmc, khkh, rq) values(:n, :k, :w)");
        else sql = QStringLiteral("insert into %1(khmc, khkh, drq) values(:n, :k, :w)").arg(t);
        Query q(old, sql);
        q.bind(QStringLiteral("n"), QStringLiteral("row%1").arg(n++)).bind(QStringLiteral("k"), QString::fromLatin1(r.number));
        if (QByteArray(r.when).size() > 10) q.bind(QStringLiteral("w"), QDateTime::fromString(QString::fromLatin1(r.when), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else q.bind(QStringLiteral("w"), QDate::fromString(QString::fromLatin1(r.when), Qt::ISODate));
        if (sql.contains(QStringLiteral(":t"))) {
            if (r.klx) q.bind(QStringLiteral("t"), QString::fromUtf8(r.klx));
            else q.bindNull(QStringLiteral("t"));
        }
        q.exec();
    }

    db::migrate(old, db::registeredMigrations(db::Side::Server));
    n = 0;
    for (const Row &r : rows) {
        const QString t = QString::fromLatin1(r.table);
        const QString name = QStringLiteral("row%1").arg(n++);
        const QString by = t == u"xhpzh" || t == u"xhpzhhz" ? QStringLiteral("xhpzh") : t == u"y_dzblb" ? QStringLiteral("djh")
                                                                                                       : QStringLiteral("khmc");
        Query q(old, QStringLiteral("select h.fkbiid, f.khkh from %1 h left join fkb f on f.iid = h.fkbiid where h.%2 = :n")
                         .arg(t, by));
        q.bind(QStringLiteral("n"), name).exec();
        ASSERT_TRUE(q.next()) << name.toStdString();
        EXPECT_EQ(q.isNull(0), r.card == nullptr) << r.table << " " << r.number << " " << r.when;
        if (r.card) EXPECT_EQ(q.text(1), QString::fromLatin1(r.card)) << r.table << " " << r.number << " " << r.when;
    }
    TestEngine::dispose(old);
}

} // namespace
