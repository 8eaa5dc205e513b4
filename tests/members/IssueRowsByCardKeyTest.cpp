// The rows a card's issue and top-ups write (issue record, top-up vouchers,
// the commission of its sale) are that card's, told by its key: an edit or a
// return of a number's next holder leaves those an earlier card left under
// the number, and a reissued card's own go with it wherever its number.
#include "MembersFixture.h"

#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "members/CardLoss.h"
#include "members/CardReissue.h"
#include "members/CardReturn.h"
#include "members/MemberEdit.h"
#include "members/TopUp.h"

#include <QDateTime>
#include <QStringList>
#include <utility>
#include <optional>
#include <ostream>

using db::Query;

namespace {

const QString Migration = QStringLiteral("members-014-issue-rows-card-keys");

// What a card's issue left, as the queries show it.
struct IssueRows {
    QString recordName;
    Money recordCash, recordAmount;
    QString voucherName;
    QString seller;
    Money commission;
    QString commissionItem;
    bool operator==(const IssueRows &) const = default;
};

void PrintTo(const IssueRows &r, std::ostream *os)
{
    *os << QStringList{r.recordName, r.recordCash.toPlainString(), r.recordAmount.toPlainString(), r.voucherName, r.seller,
                       r.commission.toPlainString(), r.commissionItem}
               .join(u'/')
               .toStdString();
}

// The issue rows under `number` whose record names `name`; each table's row
// is found by the name its issue wrote.
std::optional<IssueRows> issueRows(db::Database &db, const QString &number, const QString &name, const QString &seller)
{
    Query r(db, QStringLiteral("select khmc, cvalue, ye from bkpzh where khkh = :k and khmc = :m"));
    r.bind(QStringLiteral("k"), number).bind(QStringLiteral("m"), name).exec();
    if (!r.next()) return std::nullopt;
    IssueRows out{r.text(0), r.money(1), r.money(2), {}, {}, {}, {}};
    Query v(db, QStringLiteral("select khmc from czpzb where khkh = :k and fkbz = '是' and khmc = :m"));
    v.bind(QStringLiteral("k"), number).bind(QStringLiteral("m"), name).exec();
    if (v.next()) out.voucherName = v.text(0);
    Query c(db, QStringLiteral("select ygxm, ztcje, xmmc from ygtcb where xmmcbz = :k and ygxm = :y"));
    c.bind(QStringLiteral("k"), number).bind(QStringLiteral("y"), seller).exec();
    if (c.next()) out = IssueRows{out.recordName, out.recordCash, out.recordAmount, out.voucherName, c.text(0), c.money(1), c.text(2)};
    return out;
}

class IssueRowsByCardKey : public MembersTest {
protected:
    void SetUp() override
    {
        MembersTest::SetUp();
        addType(QStringLiteral("金卡"), false);
    }
    CardIssueForm sale(const QString &number, const QString &name, const QString &amount, const QString &seller,
                       const QString &commission)
    {
        CardIssueForm f = storedValueForm(number, amount);
        f.name = name;
        f.staffName = seller;
        f.staffCommission = commission;
        return f;
    }
    // The member edit as the screen runs it after its query.
    void edit(const CardIssueForm &f)
    {
        MemberEdit e(server());
        QString refusal;
        const auto loaded = e.find(f.cardNumber, &refusal);
        ASSERT_TRUE(loaded) << refusal.toStdString();
        CardIssueForm form = f;
        CardIssue::TypeRule rule;
        ASSERT_FALSE(e.check(form, rule));
        QString why;
        ASSERT_TRUE(e.save(loaded->value(QStringLiteral("iid")).toLongLong(), form, rule, std::nullopt,
                           CardIssue::defaultCardPassword(), &why))
            << why.toStdString();
    }
    void takeBack(const QString &number)
    {
        const auto out = CardReturn(server()).takeBack(number, QString());
        ASSERT_TRUE(out.ok) << out.notice.text.toStdString();
    }
    // 100 put on the card holding `number` when its balance is `balance`.
    void topUp(const QString &number, const QString &balance)
    {
        TopUpForm f;
        f.cardNumber = number;
        f.lookedUp = CardHistory::ofNumber(server(), number);
        f.balance = balance;
        f.cash = f.credited = QStringLiteral("100");
        f.branch = QStringLiteral("总店");
        const auto out = TopUp(server()).topUp(f);
        ASSERT_TRUE(out.ok) << out.message.toStdString();
    }
    void lostAndReissued(const QString &from, const QString &to)
    {
        CardLoss(server()).setLost(CardHistory::ofNumber(server(), from), true);
        ASSERT_TRUE(CardReissue(server()).reissue(CardHistory::ofNumber(server(), from), to, QStringLiteral("123")));
    }
};

// 张三's 9501 (500, sold by 甲技师 for 50) is lost and moved to 9502; 9501 is
// issued to 钱七 (300, 乙技师, 30). 钱七's edit and return change his rows only.
TEST_F(IssueRowsByCardKey, ANumbersNextHolderEditsAndReturnsHisOwnIssueRowsOnly)
{
    issue(sale(QStringLiteral("9501"), QStringLiteral("张三"), QStringLiteral("500"), QStringLiteral("甲技师"), QStringLiteral("50")));
    lostAndReissued(QStringLiteral("9501"), QStringLiteral("9502"));
    issue(sale(QStringLiteral("9501"), QStringLiteral("钱七"), QStringLiteral("300"), QStringLiteral("乙技师"), QStringLiteral("30")));
    const IssueRows his{QStringLiteral("张三"), Money::fromInt(500), Money::fromInt(500), QStringLiteral("张三"),
                        QStringLiteral("甲技师"), Money::fromInt(50), QStringLiteral("办理新卡提成卡号为9501")};
    ASSERT_EQ(issueRows(server(), QStringLiteral("9501"), QStringLiteral("张三"), QStringLiteral("甲技师")), his);

    edit(sale(QStringLiteral("9501"), QStringLiteral("钱七七"), QStringLiteral("320"), QStringLiteral("乙技师"), QStringLiteral("35")));
    EXPECT_EQ(issueRows(server(), QStringLiteral("9501"), QStringLiteral("张三"), QStringLiteral("甲技师")), his);
    EXPECT_EQ(issueRows(server(), QStringLiteral("9501"), QStringLiteral("钱七七"), QStringLiteral("乙技师")),
              (IssueRows{QStringLiteral("钱七七"), Money::fromInt(320), Money::fromInt(320), QStringLiteral("钱七七"),
                         QStringLiteral("乙技师"), Money::fromInt(35), QStringLiteral("办理新卡提成卡号为9501")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bkpzh")), 2);

    takeBack(QStringLiteral("9501"));
    EXPECT_EQ(issueRows(server(), QStringLiteral("9501"), QStringLiteral("张三"), QStringLiteral("甲技师")), his);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bkpzh where khkh = :k"), QStringLiteral("9501")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb where khkh = :k"), QStringLiteral("9501")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ygtcb where xmmcbz = :k"), QStringLiteral("9501")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from gsb where khkh = :k"), QStringLiteral("9501")), 0);

    // 张三's own edit under his new number rewrites his rows under the old
    // one, keeping the number his commission line was sold under; his return
    // takes them, and his later top-up stays.
    topUp(QStringLiteral("9502"), QStringLiteral("500"));
    edit(sale(QStringLiteral("9502"), QStringLiteral("张三丰"), QStringLiteral("500"), QStringLiteral("甲技师"), QStringLiteral("55")));
    EXPECT_EQ(issueRows(server(), QStringLiteral("9501"), QStringLiteral("张三丰"), QStringLiteral("甲技师")),
              (IssueRows{QStringLiteral("张三丰"), Money::fromInt(500), Money::fromInt(500), QStringLiteral("张三丰"),
                         QStringLiteral("甲技师"), Money::fromInt(55), QStringLiteral("办理新卡提成卡号为9501")}));
    takeBack(QStringLiteral("9502"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bkpzh")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ygtcb")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb where fkbz = '是'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb where khkh = :k"), QStringLiteral("9502")), 1);
}

// The rows an issue and a top-up write carry the card's key.
TEST_F(IssueRowsByCardKey, NewRowsRecordTheirCard)
{
    issue(sale(QStringLiteral("9501"), QStringLiteral("张三"), QStringLiteral("500"), QStringLiteral("甲技师"), QStringLiteral("50")));
    topUp(QStringLiteral("9501"), QStringLiteral("500"));
    const qint64 key = count(QStringLiteral("select iid from fkb where khkh = :k"), QStringLiteral("9501"));
    for (const auto &[table, rows] : {std::pair{"bkpzh", 1}, std::pair{"czpzb", 2}, std::pair{"ygtcb", 1}}) {
        Query q(server(), QStringLiteral("select count(*) from %1 where fkbiid = :k").arg(QString::fromLatin1(table)));
        q.bind(QStringLiteral("k"), key).exec();
        EXPECT_EQ(db::scalarInt(q), rows) << table;
    }
}

using IssueRowsKeysMigration = IssueRowsByCardKey;

// The card whose key the row found by `where` records: none without a key.
std::optional<QString> cardOf(db::Database &db, const QString &table, const QString &where)
{
    Query q(db, QStringLiteral("select h.fkbiid, f.khkh from %1 h left join fkb f on f.iid = h.fkbiid where %2").arg(table, where));
    q.exec();
    if (!q.next()) return QStringLiteral("(no row)");
    if (q.isNull(0)) return std::nullopt;
    return q.text(1);
}

// A database written before the rows recorded their card. 张三's 9501 moved
// to 9502 at 11:00 on 10 May; 钱七's 9501 was issued that day on a screen
// open since 8:00. 周九's 9503 moved to 9504, and 孙八, issued 9503 after,
// had his edit rewrite 周九's record under it. 赵六 returned R1. Each row
// takes the key its stored data tells, or none; 钱七's edit and return then
// leave 张三's rows as they are.
TEST_F(IssueRowsKeysMigration, ExistingRowsTakeTheKeyOfTheCardThatWroteThem)
{
    db::Database old(QStringLiteral("older"));
    TestEngine::openOlderServer(old, folder->file(QStringLiteral("older")), {Migration});
    auto run = [&](const QString &sql) { Query(old, sql).exec(); };
    Query(old, QStringLiteral("insert into fyklxb(Klx, Jfl, Zk, Sfymm, sfczk) values('金卡', 0, 10, :f, :t)"))
        .bind(QStringLiteral("f"), false)
        .bind(QStringLiteral("t"), true)
        .exec();
    run(QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq, dbkrq, ye, cvalue) values"
                       "('9502', '张三', '金卡', '2026-03-01 09:00:00', '2026-03-01', 500, 500),"
                       "('9501', '钱七', '金卡', '2026-05-10 08:00:00', '2026-05-10', 300, 300),"
                       "('9504', '周九', '金卡', '2026-01-05 09:00:00', '2026-01-05', 0, 0),"
                       "('9503', '孙八', '金卡', '2026-02-01 09:00:00', '2026-02-01', 0, 0),"
                       "('K1', '甲', '金卡', '2026-01-01 10:00:00', '2026-01-01', 0, 0)"));
    run(QStringLiteral("insert into gsb(khkh, sfzh, gsflag) values('9501', '钱七', 'N'), ('9502', '张三', 'N')"));
    run(QStringLiteral("insert into gzkgs(ybh, xbh, hkrq, bkrq) values"
                       "('9501', '9502', '2026-05-10 11:00:00', '2026-03-01 09:00:00'),"
                       "('9503', '9504', '2026-01-20 11:00:00', '2026-01-05 09:00:00')"));
    run(QStringLiteral("insert into tkb(khkh, khmc, tkrq) values('R1', '赵六', '2026-04-01')"));
    run(QStringLiteral("insert into bkpzh(khkh, bkrq, khmc, cvalue, ye) values"
                       "('9501', '2026-03-01 09:00:00', '张三', 500, 500),"
                       "('9501', '2026-05-10 08:00:00', '钱七', 300, 300),"
                       "('9503', '2026-02-01 09:00:00', '周九', 0, 0),"
                       "('9503', '2026-02-01 09:00:00', '孙八', 0, 0),"
                       "('K1', '2026-01-01 10:00:00', '甲', 0, 0)"));
    run(QStringLiteral("insert into czpzb(czpzh, khkh, khmc, czrq, dczrq, fkbz, xsje) values"
                       "('CZ1', '9501', '张三', '2026-03-01 09:05:00', '2026-03-01', '是', 500),"
                       "('CZ2', '9501', '张三', '2026-04-01 10:00:00', '2026-04-01', '否', 100),"
                       "('CZ3', '9501', '钱七', '2026-05-10 15:00:00', '2026-05-10', '是', 300),"
                       "('CZ4', 'R1', '赵六', '2026-03-15 10:00:00', '2026-03-15', '否', 100),"
                       "('CZ5', 'K1', '甲', '2026-02-01 10:00:00', '2026-02-01', '否', 100),"
                       "('CZ6', '0000', '无卡会员', '2026-02-01 10:00:00', '2026-02-01', '否', 0)"));
    run(QStringLiteral("insert into ygtcb(ygxm, xmmc, xmmcbz, rq, ztcje, zdlsh) values"
                       "('甲技师', '办理新卡提成卡号为9501', '9501', '2026-03-01', 50, '0'),"
                       "('乙技师', '办理新卡提成卡号为9501', '9501', '2026-05-10', 30, '0'),"
                       "('丙技师', '办理新卡提成卡号为K1', 'K1', '2026-01-01', 10, '0'),"
                       "('丁技师', '推拿', null, '2026-05-10', 8, 'ZD1')"));

    db::migrate(old, db::registeredMigrations(db::Side::Server));
    struct Case {
        const char *table, *where;
        const char *card; // whose key the row takes; null: none
    };
    const Case cases[] = {
        {"bkpzh", "h.khmc = '张三'", "9502"},
        {"bkpzh", "h.khmc = '钱七'", "9501"},
        {"bkpzh", "h.khmc = '周九'", nullptr}, // rewritten by 孙八's edit: no card tells it
        {"bkpzh", "h.khmc = '孙八'", "9503"},
        {"bkpzh", "h.khmc = '甲'", "K1"},
        {"czpzb", "h.czpzh = 'CZ1'", "9502"},
        {"czpzb", "h.czpzh = 'CZ2'", nullptr}, // a plain top-up: no write selects it by its card
        {"czpzb", "h.czpzh = 'CZ3'", "9501"},
        {"czpzb", "h.czpzh = 'CZ4'", nullptr}, // a returned card's
        {"czpzb", "h.czpzh = 'CZ5'", nullptr},
        {"czpzb", "h.czpzh = 'CZ6'", nullptr}, // the walk-in card is no member's
        {"ygtcb", "h.ygxm = '甲技师'", "9502"},
        {"ygtcb", "h.ygxm = '乙技师'", nullptr}, // dated the day the number changed hands
        {"ygtcb", "h.ygxm = '丙技师'", "K1"},
        {"ygtcb", "h.ygxm = '丁技师'", nullptr}, // a bill's
    };
    for (const Case &c : cases) {
        const auto card = cardOf(old, QString::fromLatin1(c.table), QString::fromUtf8(c.where));
        const std::string what = std::string(c.table) + ' ' + c.where;
        EXPECT_EQ(card.has_value(), c.card != nullptr) << what << ' ' << card.value_or(QString()).toStdString();
        if (c.card && card) EXPECT_EQ(*card, QString::fromLatin1(c.card)) << what;
    }

    const auto rowsOf = [&](const char *table, const char *where) {
        Query q(old, QStringLiteral("select count(*) from %1 where %2").arg(QString::fromLatin1(table), QString::fromUtf8(where)));
        q.exec();
        return db::scalarInt(q);
    };
    MemberEdit e(old);
    CardIssueForm f = sale(QStringLiteral("9501"), QStringLiteral("钱七七"), QStringLiteral("300"), QStringLiteral("乙技师"),
                           QStringLiteral("35"));
    CardIssue::TypeRule rule;
    ASSERT_FALSE(e.check(f, rule));
    const qint64 qian = [&] {
        Query q(old, QStringLiteral("select iid from fkb where khkh = '9501'"));
        q.exec();
        return db::scalarInt(q);
    }();
    ASSERT_TRUE(e.save(qian, f, rule, std::nullopt, CardIssue::defaultCardPassword()));
    EXPECT_EQ(rowsOf("bkpzh", "khmc = '钱七七' and ye = 300"), 1);
    EXPECT_EQ(rowsOf("czpzb", "khmc = '钱七七'"), 1);
    ASSERT_TRUE(CardReturn(old).takeBack(QStringLiteral("9501"), QString()).ok);
    EXPECT_EQ(rowsOf("bkpzh", "khkh = '9501'"), 1);
    EXPECT_EQ(rowsOf("bkpzh", "khmc = '张三' and ye = 500"), 1);
    EXPECT_EQ(rowsOf("czpzb", "khkh = '9501' and khmc = '张三'"), 2);
    EXPECT_EQ(rowsOf("czpzb", "khkh = '9501'"), 2);
    EXPECT_EQ(rowsOf("ygtcb", "ygxm = '甲技师' and ztcje = 50"), 1);
    TestEngine::dispose(old);
}

// A workstation of the earlier version, connected through the upgrade, writes
// an issue's rows and a top-up without a key: each takes the key of the card
// holding its number. A bill's commission and the walk-in card's rows keep
// none; a row written with a key keeps its own.
TEST_F(IssueRowsKeysMigration, AnOlderWorkstationsRowsTakeTheKeyOfTheCardHoldingTheirNumber)
{
    db::Database old(QStringLiteral("older"));
    TestEngine::openOlderServer(old, folder->file(QStringLiteral("older")), {Migration});
    Query(old, QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq, dbkrq) values"
                              "('K1', '甲', '金卡', '2026-01-01 10:00:00', '2026-01-01')"))
        .exec();
    db::Database older(QStringLiteral("older-workstation"));
    older.open(old.params());
    int n = 0;
    // The earlier version's statements, run on its connection before the upgrade too.
    auto write = [&](const QString &number) {
        const QString tag = QStringLiteral("r%1").arg(n++);
        Query(older, QStringLiteral("insert into bkpzh(khkh, bkrq, khmc, jbr, cvalue, ye) values(:k, :b, :m, 'x', 1, 1)"))
            .bind(QStringLiteral("k"), number)
            .bind(QStringLiteral("b"), QDateTime::currentDateTime())
            .bind(QStringLiteral("m"), tag)
            .exec();
        Query(older, QStringLiteral("insert into czpzb(czpzh, khkh, khmc, czrq, dczrq, xsje) values(:c, :k, :m, :w, :d, 1)"))
            .bind(QStringLiteral("c"), QStringLiteral("CZ") + tag)
            .bind(QStringLiteral("k"), number)
            .bind(QStringLiteral("m"), tag)
            .bind(QStringLiteral("w"), QDateTime::currentDateTime())
            .bind(QStringLiteral("d"), QDate::currentDate())
            .exec();
        Query(older, QStringLiteral("insert into ygtcb(pyjsm, ygxm, xmmc, xmmcbz, sl, dwtcje, ztcje, rq, zdlsh, xmdj) "
                                    "values('', :m, :x, :k, 1, 1, 1, :d, '0', 1)"))
            .bind(QStringLiteral("m"), tag)
            .bind(QStringLiteral("x"), QStringLiteral("办理新卡提成卡号为") + number)
            .bind(QStringLiteral("k"), number)
            .bind(QStringLiteral("d"), QDate::currentDate())
            .exec();
        return tag;
    };
    write(QStringLiteral("K1"));
    db::migrate(old, db::registeredMigrations(db::Side::Server));

    struct Case {
        const char *number;
        const char *card; // whose key its rows take; null: none
    };
    const Case cases[] = {{"K1", "K1"}, {"k1", "K1"}, {"0000", nullptr}, {"Z9", nullptr}};
    for (const Case &c : cases) {
        const QString tag = write(QString::fromLatin1(c.number));
        for (const auto &[table, column] : {std::pair{"bkpzh", "khmc"}, std::pair{"czpzb", "khmc"}, std::pair{"ygtcb", "ygxm"}}) {
            const auto card = cardOf(old, QString::fromLatin1(table), QStringLiteral("h.%1 = '%2'").arg(QString::fromLatin1(column), tag));
            EXPECT_EQ(card.has_value(), c.card != nullptr) << c.number << ' ' << table;
            if (c.card && card) EXPECT_EQ(*card, QString::fromLatin1(c.card)) << c.number << ' ' << table;
        }
    }
    // A bill's commission has no card; one written with a key keeps it.
    Query(older, QStringLiteral("insert into ygtcb(ygxm, xmmc, rq, zdlsh) values('bill', '推拿', :d, 'ZD1')"))
        .bind(QStringLiteral("d"), QDate::currentDate())
        .exec();
    EXPECT_EQ(cardOf(old, QStringLiteral("ygtcb"), QStringLiteral("h.ygxm = 'bill'")), std::nullopt);
    Query(old, QStringLiteral("insert into bkpzh(khkh, khmc, fkbiid) values('K1', 'own', 999999)")).exec();
    EXPECT_EQ(cardOf(old, QStringLiteral("bkpzh"), QStringLiteral("h.khmc = 'own'")), QString());
    older.close();
    TestEngine::dispose(old);
}

}
