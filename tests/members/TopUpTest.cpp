/*
 * Checks that money or visits put on a card reach its balance, its paid-in total and exactly one
 * numbered voucher, and that a refused top-up leaves them as they were. Most tests look a card up
 * into a form, change the form or the stored row behind it, run the top-up and then read the
 * tables directly. The later tests bring in further connections, on threads or beside the main
 * one, to contend for a voucher number or for a card's row.
 */
#include "MembersFixture.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardVoucherLabels.h"
#include "members/TopUp.h"
#include "members/TopUpVouchers.h"

#include <QThread>
#include <atomic>

namespace {

// Each test starts with stored-value card S1 holding 1000 and count card K1 holding 10 visits,
// both of a type without a password. Issuing them already writes one voucher each, so counts over
// czpzb start from 2, and from 1 for either card.
class TopUpTest : public MembersTest {
protected:
    void SetUp() override
    {
        MembersTest::SetUp();
        addType(QStringLiteral("金卡"), false);
        issue(storedValueForm(QStringLiteral("S1"), QStringLiteral("1000")));
        CardIssueForm c = storedValueForm(QStringLiteral("K1"), QStringLiteral("10"));
        c.kind = CardKind::Count;
        issue(c);
    }

    // Plays the look-up on the screen: the form takes over the card as it is stored now, including
    // the holder that the top-up later compares with the card number. Cash, credit, expiry and
    // save key stay unset, so a test fills in just what it is about.
    TopUpForm formFor(const QString &card)
    {
        const Rows rows = TopUp(server()).lookUp(card);
        EXPECT_EQ(rows.size(), 1);
        TopUpForm f;
        f.cardNumber = rows[0]["khkh"];
        f.lookedUp = CardHistory::ofNumber(server(), f.cardNumber);
        f.name = rows[0]["khmc"];
        f.phone = rows[0]["tell"];
        f.total = Money::fromDbText(rows[0]["cvalue"]).toPlainString();
        f.balance = Money::fromDbText(rows[0]["ye"]).toPlainString();
        f.countCard = rows[0]["sfcsk"] == QStringLiteral("是");
        f.branch = QStringLiteral("总店");
        return f;
    }
    // Changes the balance behind the form's back and writes no voucher. Called after formFor it
    // acts as use of the card since the look-up; called before, it only sets the starting amount.
    void setBalance(const QString &card, const char *ye)
    {
        db::Query(server(), QStringLiteral("update fkb set ye = :y where khkh = :k"))
            .bind(QStringLiteral("y"), *Money::parse(QString::fromLatin1(ye)))
            .bind(QStringLiteral("k"), card)
            .exec();
    }
};

TEST_F(TopUpTest, RefusalsWriteNothing)
{
    // Each edit spoils a form that would otherwise go through, and the exact message shows which
    // rule stopped it. The last case shows 1050 against a stored 1000: a fall of exactly 50.00 is
    // already too much.
    struct Case { const char *name; std::function<void(TopUpForm &)> edit; const char *message; };
    const QList<Case> cases = {
        {"all branches, none added yet", [](TopUpForm &f) { f.branch = QStringLiteral("所有"); }, "请先在其它参数设置中添加分店"},
        // The branch list read while the server was down.
        {"no branch, none added yet", [](TopUpForm &f) { f.branch.clear(); }, "请先在其它参数设置中添加分店"},
        {"no card", [](TopUpForm &f) { f.cardNumber.clear(); }, "请先进行查询！"},
        {"no credit", [](TopUpForm &f) { f.credited = QStringLiteral(" "); }, "可消费金额不能为空!"},
        {"no visits", [](TopUpForm &f) { f.credited.clear(); f.countCard = true; }, "可消费次数不能为空!"},
        {"unknown card", [](TopUpForm &f) { f.cardNumber = QStringLiteral("S9"), f.lookedUp = {f.cardNumber, std::nullopt}; }, "会员不存在!"},
        {"box typed over since the look-up", [](TopUpForm &f) { f.cardNumber = QStringLiteral("K1"); }, "请先进行查询！"},
        {"card kind not the one looked up", [](TopUpForm &f) { f.countCard = true; }, "请先进行查询！"},
        {"negative credit", [](TopUpForm &f) { f.credited = QStringLiteral("-100"); }, "可消费金额不对，请输入不小于零的数字！"},
        {"cash no number", [](TopUpForm &f) { f.cash = QStringLiteral("abc"); }, "收现金额不对，请输入不小于零的数字！"},
        // 100.005 and then 0.001 left a balance of 1100.006.
        {"credit past the fen", [](TopUpForm &f) { f.credited = QStringLiteral("100.005"); }, "可消费金额最多两位小数！"},
        {"cash past the fen", [](TopUpForm &f) { f.cash = QStringLiteral("0.001"); }, "收现金额最多两位小数！"},
        {"expiry no date", [](TopUpForm &f) { f.expiry = QStringLiteral("2027-13-01"); }, "有效日期格式不对！格式如：2027-09-10"},
        {"fell by 50.00", [](TopUpForm &f) { f.balance = QStringLiteral("1050"); }, "此卡存在错误，不能充值!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TopUpForm f = formFor(QStringLiteral("S1"));
        f.cash = QStringLiteral("100");
        f.credited = QStringLiteral("100");
        c.edit(f);
        const auto out = TopUp(server()).topUp(f);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, QString::fromUtf8(c.message));
    }
    // With a branch on file the answers for "所有" and for a blank branch change from "add a branch
    // first" to a complaint about the name itself. The insert has to follow the loop, whose first
    // two cases expect an empty branch table.
    db::Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values('总店')")).exec();
    TopUpForm all = formFor(QStringLiteral("S1"));
    all.branch = QStringLiteral("所有");
    all.cash = all.credited = QStringLiteral("100");
    EXPECT_EQ(TopUp(server()).topUp(all).message, QStringLiteral("分店名称不能为所有"));
    all.branch = QStringLiteral(" ");
    EXPECT_EQ(TopUp(server()).topUp(all).message, QStringLiteral("分店名称不能为空"));

    // Reporting S1 lost comes after its other refusals, because the card would answer with this
    // message from here on.
    db::Query(server(), QStringLiteral("update gsb set gsflag = 'Y' where khkh = 'S1'")).exec();
    TopUpForm f = formFor(QStringLiteral("S1"));
    f.cash = f.credited = QStringLiteral("100");
    EXPECT_EQ(TopUp(server()).topUp(f).message, QStringLiteral("此卡已挂失!"));

    // The walk-in card is charged as no card: money put on it would never be debited.
    TopUpForm walkIn = formFor(QStringLiteral("0000"));
    walkIn.cash = walkIn.credited = QStringLiteral("100");
    EXPECT_TRUE(TopUp(server()).topUp(walkIn).message.startsWith(QStringLiteral("无卡会员是非会员消费的类型")));
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("0000")), Money());

    // The two vouchers are those of the issues in SetUp; none of the attempts above added one.
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb")), 2);
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("S1")), Money::fromInt(1000));
}

// The walk-in card takes no money: cash paid for it is refused as a credit
// is, though nothing would be credited.
TEST_F(TopUpTest, TheWalkInCardTakesNoCash)
{
    // Counted before the attempts, so the check at the end does not depend on how many vouchers
    // SetUp writes.
    const auto czpzb = count(QStringLiteral("select count(*) from czpzb"));
    for (const auto &[cash, credited] : {std::pair{"200", "0"}, std::pair{"0", "200"}}) {
        SCOPED_TRACE(cash);
        TopUpForm walkIn = formFor(QStringLiteral("0000"));
        walkIn.cash = QString::fromLatin1(cash);
        walkIn.credited = QString::fromLatin1(credited);
        const auto out = TopUp(server()).topUp(walkIn);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.message.startsWith(QStringLiteral("无卡会员是非会员消费的类型"))) << out.message.toStdString();
    }
    EXPECT_EQ(money(QStringLiteral("select cvalue from fkb where khkh = :k"), QStringLiteral("0000")), Money());
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("0000")), Money());
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb")), czpzb);
}

TEST_F(TopUpTest, StoredValueCreditsTheStoredBalance)
{
    struct Case { const char *stored; bool accepted; };
    // The screen shows 1000; the card was used meanwhile.
    for (const Case &c : {Case{"950", false}, Case{"950.01", true}, Case{"1200", true}}) {
        SCOPED_TRACE(c.stored);
        TopUpForm f = formFor(QStringLiteral("S1"));
        // Set by hand because the rounds share one card: after the second round S1 holds 950.01 +
        // 120 = 1070.01, and the third look-up would show that instead of 1000.
        f.balance = QStringLiteral("1000");
        setBalance(QStringLiteral("S1"), c.stored);
        f.cash = QStringLiteral("100");
        f.credited = QStringLiteral("120"); // a bonus of 20
        const Money before = money(QStringLiteral("select cvalue from fkb where khkh = :k"), QStringLiteral("S1"));
        const auto out = TopUp(server()).topUp(f);
        ASSERT_EQ(out.ok, c.accepted) << out.message.toStdString();
        if (!c.accepted) continue;
        // With 1200 stored the new balance must be 1320; adding to the shown 1000 would give 1120
        // and lose what was put on the card meanwhile.
        const Money stored = *Money::parse(QString::fromLatin1(c.stored));
        EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("S1")), stored + Money::fromInt(120));
        // The paid-in total cvalue grows by the cash of 100, while the balance grows by the
        // credited 120, bonus included.
        EXPECT_EQ(money(QStringLiteral("select cvalue from fkb where khkh = :k"), QStringLiteral("S1")), before + Money::fromInt(100));
        const TopUpVoucher v = TopUpVouchers::find(server(), out.voucherNumber);
        EXPECT_EQ(v.khkh, QStringLiteral("S1"));
        EXPECT_EQ(v.yye, stored);
        EXPECT_EQ(v.xye, stored + Money::fromInt(120));
        EXPECT_EQ(v.czje, Money::fromInt(120));
        EXPECT_EQ(v.xsje, Money::fromInt(100));
        // The voucher's sfzh column carries the phone number from the form.
        EXPECT_EQ(v.sfzh, QStringLiteral("13800000001"));
        EXPECT_EQ(v.sfcsk, QStringLiteral("否"));
        EXPECT_EQ(v.fkbz, QStringLiteral("否"));
        EXPECT_EQ(v.fd, QStringLiteral("总店"));
        EXPECT_TRUE(out.message.contains(QStringLiteral("现余金额:") + (stored + Money::fromInt(120)).toPlainString()));
    }
}

// A balance a discounted charge left past the fen prints to the fen on the
// voucher, right after the top-up and reprinted, and its capitals say that.
TEST_F(TopUpTest, TheVoucherPrintsBalancesToTheFenAndTheirCapitals)
{
    // Rounding happens on paper only: the stored balance goes from 234.028 to 354.028, while the
    // labels show 234.03 and 354.03.
    setBalance(QStringLiteral("S1"), "234.028");
    TopUpForm f = formFor(QStringLiteral("S1"));
    f.cash = f.credited = QStringLiteral("120");
    const auto out = TopUp(server()).topUp(f);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("S1")),
              *Money::parse(QStringLiteral("354.028")));
    const QDate today(2026, 12, 14);
    const TopUpVoucher stored = TopUpVouchers::find(server(), out.voucherNumber);
    // The first set of labels is built from the form and the outcome, the second from the voucher
    // row read back; both must print the same figures.
    for (const LabelValues &v : {CardVoucherLabels::topUp(server(), f, out, today), CardVoucherLabels::reprint(server(), stored)}) {
        EXPECT_EQ(v.value(QStringLiteral("yye")), QStringLiteral("234.03"));
        EXPECT_EQ(v.value(QStringLiteral("xye")), QStringLiteral("354.03"));
        EXPECT_EQ(v.value(QStringLiteral("dx")), QStringLiteral("叁佰伍拾肆元零叁分"));
    }
}

// A top-up pressed again under the key of its look-up, once stored (its
// commit's answer lost on the way), is refused as stored and credits nothing;
// a new look-up's key tops up again.
TEST_F(TopUpTest, ATopUpPressedAgainUnderItsKeyIsRefusedOnceStored)
{
    // Counts S1's top-ups alone: the voucher from issuing the card does not have '否' in fkbz, so
    // the count is 0 before the first top-up.
    const auto vouchers = [&] { return count(QStringLiteral("select count(*) from czpzb where khkh = 'S1' and fkbz = '否'")); };
    TopUpForm f = formFor(QStringLiteral("S1"));
    f.cash = f.credited = QStringLiteral("100");
    f.saveKey = QStringLiteral("look-up-1");
    const auto first = TopUp(server()).topUp(f);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    const auto again = TopUp(server()).topUp(f);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, QStringLiteral("这笔充值已经保存过了（单号：%1），不能重复充值！").arg(first.voucherNumber));
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("S1")), Money::fromInt(1100));
    EXPECT_EQ(vouchers(), 1);

    // Only the key changes. The form still shows 1000 while 1100 is stored, which passes because a
    // rise since the look-up is no obstacle, and the balance goes on to 1200.
    f.saveKey = QStringLiteral("look-up-2");
    EXPECT_TRUE(TopUp(server()).topUp(f).ok);
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("S1")), Money::fromInt(1200));
    EXPECT_EQ(vouchers(), 2);
}

// On a stored-value card the expiry box is written as it stands, so an empty box removes an expiry
// set earlier. The second form comes fresh from formFor, which leaves the box empty.
TEST_F(TopUpTest, ExpiryBoxSetsOrClearsTheCardsExpiry)
{
    TopUpForm f = formFor(QStringLiteral("S1"));
    f.cash = f.credited = QStringLiteral("10");
    f.expiry = QStringLiteral("2027-06-30 00:00:00");
    ASSERT_TRUE(TopUp(server()).topUp(f).ok);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k and yxrq is not null"), QStringLiteral("S1")), 1);
    f = formFor(QStringLiteral("S1"));
    f.cash = f.credited = QStringLiteral("10");
    ASSERT_TRUE(TopUp(server()).topUp(f).ok);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k and yxrq is null"), QStringLiteral("S1")), 1);
}

// On a count card the empty expiry box leaves the stored date alone, unlike on a stored-value
// card. The credit is a number of visits: 10 + 5 = 15, whatever the cash.
TEST_F(TopUpTest, CountCardAddsVisitsAndKeepsExpiry)
{
    db::Query(server(), QStringLiteral("update fkb set yxrq = :d where khkh = 'K1'"))
        .bind(QStringLiteral("d"), QDateTime(QDate(2027, 1, 1), QTime(0, 0)))
        .exec();
    TopUpForm f = formFor(QStringLiteral("K1"));
    ASSERT_TRUE(f.countCard);
    f.cash = QStringLiteral("200");
    f.credited = QStringLiteral("5");
    // On a stored-value card a shown 999 against a stored 10 would be refused as a fall of 989.
    f.balance = QStringLiteral("999"); // no 50.00 rule for visits
    const auto out = TopUp(server()).topUp(f);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("K1")), Money::fromInt(15));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k and yxrq is not null"), QStringLiteral("K1")), 1);
    EXPECT_EQ(TopUpVouchers::find(server(), out.voucherNumber).sfcsk, QStringLiteral("是"));
    EXPECT_TRUE(out.message.startsWith(QStringLiteral("原余次数为:10")));
}

// A number is CZ, the day as yyMMdd, the operator and a sequence of at least four digits, so
// CZ2612140010003 is the third of operator 001 on 2026-12-14. Another operator or another day
// starts again at 0001.
TEST_F(TopUpTest, VoucherNumbersFollowOnePerOperatorAndDay)
{
    // The two issues of SetUp took 0001 and 0002.
    EXPECT_EQ(TopUpVouchers::addczpzh(server(), QDate(2026, 12, 14), QStringLiteral("001")), QStringLiteral("CZ2612140010003"));
    EXPECT_EQ(TopUpVouchers::addczpzh(server(), QDate(2026, 12, 14), QStringLiteral("002")), QStringLiteral("CZ2612140020001"));
    EXPECT_EQ(TopUpVouchers::addczpzh(server(), QDate(2026, 12, 15), QStringLiteral("001")), QStringLiteral("CZ2612150010001"));
    // Lower case, a missing CZ prefix and surrounding blanks all lead to the same voucher.
    for (const char *typed : {"cz2612140010001", "2612140010001", " CZ2612140010001 "})
        EXPECT_EQ(TopUpVouchers::find(server(), TopUpVouchers::normalisedNumber(QString::fromLatin1(typed))).khkh,
                  QStringLiteral("S1")) << typed;
    // A number cut short finds nothing, not the first voucher that begins with it; "nothing" is a
    // voucher with an empty czpzh.
    EXPECT_TRUE(TopUpVouchers::find(server(), QStringLiteral("CZ261214001")).czpzh.isEmpty());

    // Past 9999 the sequence grows a digit and keeps rising; the longer number
    // is the larger one although it sorts lower as text.
    const QDate busy(2026, 12, 16);
    // As text, CZ26121600110000 sorts below CZ2612160019999, because 1 comes before 9 at the first
    // differing place. Taking the highest text would find 9999 again and offer 10000 a second
    // time; the 10001 expected further down rules that out.
    for (const char *stored : {"CZ2612160019998", "CZ2612160019999"})
        db::Query(server(), QStringLiteral("insert into czpzb(czpzh, dczrq) values(:n, :d)"))
            .bind(QStringLiteral("n"), QString::fromLatin1(stored))
            .bind(QStringLiteral("d"), busy)
            .exec();
    TopUpVoucher past;
    past.czrq = QDateTime::currentDateTime();
    past.dczrq = busy;
    {
        // insert picks the number and stores the row within the caller's transaction, so the
        // voucher lasts only once that commits.
        db::Transaction t(server());
        EXPECT_EQ(TopUpVouchers::insert(server(), past, busy, QStringLiteral("001")), QStringLiteral("CZ26121600110000"));
        t.commit();
    }
    EXPECT_EQ(TopUpVouchers::addczpzh(server(), busy, QStringLiteral("001")), QStringLiteral("CZ26121600110001"));

    // Still two rows: working out the next number with addczpzh stored no voucher for that day.
    const Rows daily = TopUp(server()).dailyRows(QDate(2026, 12, 14));
    ASSERT_EQ(daily.size(), 2);
    EXPECT_EQ(daily[0]["jsr"], QStringLiteral("王芳"));
}

// Another workstation stores the number this one just computed: the unique key
// refuses it and the next number is taken, inside the same transaction.
TEST_F(TopUpTest, TakenVoucherNumberMovesToTheNext)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "needs two server connections";
    const QDate day(2026, 12, 20);
    // Stays open while the worker starts, so the worker cannot see the row holding 0001 and
    // arrives at the same number.
    db::Transaction other(server());
    TopUpVoucher first;
    first.khkh = QStringLiteral("S1");
    first.czrq = QDateTime::currentDateTime();
    first.dczrq = day;
    const QString taken = TopUpVouchers::insert(server(), first, day, QStringLiteral("007"));
    ASSERT_EQ(taken, QStringLiteral("CZ2612200070001"));

    QString second;
    QString error;
    // The worker opens its connection itself because Qt allows a connection to be used only in the
    // thread that created it. An exception must not leave the thread function, so its text is
    // carried out in error for the main thread to check.
    QThread *t = QThread::create([&] {
        {
            db::Database db(QStringLiteral("voucher-worker"));
            db.open(server().params());
            try {
                db::Transaction tx(db);
                TopUpVoucher v;
                v.khkh = QStringLiteral("K1");
                v.czrq = QDateTime::currentDateTime();
                v.dczrq = day;
                second = TopUpVouchers::insert(db, v, day, QStringLiteral("007"));
                tx.commit();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("voucher-worker"));
    });
    t->start();
    QThread::msleep(500); // the worker computed 0001 too and waits on the key
    // The commit has to come before the wait: the worker is held up by this transaction's key, and
    // waiting for it first would never end.
    other.commit();
    t->wait();
    delete t;
    // Both strings are written by the worker without a lock and may be read here only because
    // wait() has returned.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(second, QStringLiteral("CZ2612200070002"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb where dczrq = :k"), QStringLiteral("2026-12-20")), 2);
}

// Another workstation holds the card past the busy timeout: the top-up says
// the database is busy, not that the data was wrong, and writes nothing.
TEST_F(TopUpTest, HeldCardPastTheBusyTimeoutIsReportedBusy)
{
    // The short timeout applies only to the connection opened below; server() keeps its own.
    db::ConnectParams params = server().params();
    params.busyTimeoutMs = 200;
    {
        db::Database mine(QStringLiteral("topup-busy"));
        mine.open(params);
        db::Transaction hold(server());
        // Locks the card's row and then changes it in a transaction left open, so the top-up on
        // the other connection cannot get at the card until the rollback.
        db::Query(server(), hold.lockForUpdate(QStringLiteral("select ye from fkb where khkh = 'S1'"))).exec();
        db::Query(server(), QStringLiteral("update fkb set bzsm = 'held' where khkh = 'S1'")).exec();
        // The look-up goes through server(), the connection that holds the card, and so is not
        // blocked; only the top-up runs on the second connection.
        TopUpForm f = formFor(QStringLiteral("S1"));
        f.cash = f.credited = QStringLiteral("10");
        const TopUp::Outcome out = TopUp(mine).topUp(f);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, QStringLiteral("数据库正忙，请稍后再试"));
        hold.rollback();
        mine.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("topup-busy"));
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("S1")), Money::fromInt(1000));
    // The one voucher is from issuing S1.
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb where khkh = :k"), QStringLiteral("S1")), 1);
}

// Four workstations topping up at once lose no money and no voucher, on one
// PostgreSQL database as on one shared SQLite file.
TEST_F(TopUpTest, ConcurrentTopUpsLoseNothing)
{
    const db::ConnectParams params = server().params();
    // Both holders are looked up once on the main thread and only read by the workers, which must
    // not touch server() or its connection.
    const CardHistory::Holder s1 = CardHistory::ofNumber(server(), QStringLiteral("S1"));
    const CardHistory::Holder k1 = CardHistory::ofNumber(server(), QStringLiteral("K1"));
    std::atomic<int> failures{0};
    auto worker = [&](int n) {
        {
            db::Database db(QStringLiteral("topup-worker-%1").arg(n));
            db.open(params);
            for (int i = 0; i < 10; ++i) {
                TopUpForm f;
                // Odd rounds top up S1 and even ones K1, five each per worker, so both cards are
                // fought over by all four threads.
                f.lookedUp = i % 2 ? s1 : k1;
                f.cardNumber = f.lookedUp.number;
                f.countCard = i % 2 == 0;
                // The shown balance stays at the starting figure; the stored one only rises here,
                // so no round is refused for a fall.
                f.balance = i % 2 ? QStringLiteral("1000") : QStringLiteral("10");
                f.cash = QStringLiteral("1");
                f.credited = QStringLiteral("1.25");
                f.branch = QStringLiteral("总店");
                if (!TopUp(db).topUp(f).ok) ++failures;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("topup-worker-%1").arg(n));
    };
    QList<QThread *> workers;
    for (int n = 1; n <= 4; ++n) workers << QThread::create(worker, n);
    for (QThread *t : workers) t->start();
    for (QThread *t : workers) t->wait();
    qDeleteAll(workers);
    EXPECT_EQ(failures.load(), 0);
    // Each card gets 4 × 5 = 20 credits of 1.25, which is 25 in all: 1000 becomes 1025 and 10
    // becomes 35. A lost update would leave less.
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("S1")), *Money::parse(QStringLiteral("1025")));
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("K1")), *Money::parse(QStringLiteral("35")));
    // 40 top-ups and the 2 issues make 42 vouchers, and the distinct count shows that no number
    // was given out twice.
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb")), 42);
    EXPECT_EQ(count(QStringLiteral("select count(distinct czpzh) from czpzb")), 42);
}

}
