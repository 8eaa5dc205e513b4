/*
 * Builds the data a charging test needs and reads back what a charge changed. Member types, cards,
 * goods and appointments are inserted straight into the server's tables, while pending lines go
 * into the local work table. A test adds its cards first, then lines and a form, passes these with
 * the context to the plan and save calls, and checks the result with the small readers. Names and
 * dates are fixed, so tests can compare exact text.
 */
#include "ChargeFixture.h"

#include "core/PasswordHash.h"
#include "core/db/Query.h"
#include "core/report/ReportTemplate.h"

using namespace db;

// The text must be a valid plain amount such as "50", as the parse result is used without a check.
Money cash(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

void installTemplate(const QString &name)
{
    const QString source = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/program/report/") + name;
    report::ReportTemplate::load(source).save(report::ReportTemplate::fileOf(name));
}

// The base set-up comes first because adding the type needs the server database. 金卡 then exists in
// every test built on this fixture.
void ChargeTest::SetUp()
{
    DbTest::SetUp();
    addType(QStringLiteral("金卡"), 10);
}

void ChargeTest::addType(const QString &type, double pointsRate, bool needsPassword)
{
    Query(server(), QStringLiteral("insert into fyklxb(Klx, Jfl, Zk, Sfymm, sfczk) values(:k, :j, 10, :m, :t)"))
        .bind("k", type)
        .bind("j", pointsRate)
        .bind("m", needsPassword)
        .bind("t", true)
        .exec();
}

// For a count card `balance` is the number of visits left, kept in the same ye column as money. A
// password is stored only as its hash; an empty one is bound as a null string.
void ChargeTest::addCard(const QString &card, const QString &type, const char *balance, bool countCard,
                         const QString &password)
{
    Query(server(), QStringLiteral("insert into fkb(khkh, khmc, klx, kzk, kbz, sfcsk, ye, kdhzjf, mm) "
                                   "values(:k, :n, :t, 8, :kbz, :c, :ye, 0, :mm)"))
        .bind("k", card)
        .bind("n", QStringLiteral("李四"))
        .bind("t", type)
        .bind("kbz", QStringLiteral("是"))
        .bind("c", countCard ? QStringLiteral("是") : QStringLiteral("否"))
        .bind("ye", cash(balance))
        .bind("mm", password.isEmpty() ? QString() : PasswordHash::hash(password))
        .exec();
}

// The card must already exist: the row is selected from fkb, so an unknown number inserts nothing
// and raises no error. The card's balance stays as it was.
void ChargeTest::chargedBefore(const QString &card, const char *amount)
{
    Query(server(), QStringLiteral("insert into xhpzhhz(xhpzh, khkh, yhhje, xhje, cs, fkbiid) "
                                   "select :n, khkh, :a, :a2, 1, iid from fkb where khkh = :k"))
        .bind("n", QStringLiteral("DZ-EARLIER-") + card)
        .bind("a", cash(amount))
        .bind("a2", cash(amount))
        .bind("k", card)
        .exec();
}

// Writes both the goods entry and its stock row, with the number doubling as the name. The price
// of 10 here is independent of the price given to line().
void ChargeTest::addGoods(const QString &spbh, const QString &branch, const QString &goodsFlag, double stock)
{
    Query(server(), QStringLiteral("insert into dd_spmcb(spbh, spmc, xsdj, sfkc, sfzk, fdmc) values(:s, :s, 10, :f, :y, :b)"))
        .bind("s", spbh)
        .bind("f", goodsFlag)
        .bind("y", QStringLiteral("是"))
        .bind("b", branch)
        .exec();
    Query(server(), QStringLiteral("insert into dd_kcb(spbh, spmc, kcsl, sfkc, fdmc) values(:s, :s, :k, :f, :b)"))
        .bind("s", spbh)
        .bind("k", stock)
        .bind("f", goodsFlag)
        .bind("b", branch)
        .exec();
}

// With no such card the subquery yields null and the appointment is still stored, tied to no card.
// Without a valid `day` it falls on the real current date, not on the fixed day of context().
void ChargeTest::addAppointment(const QString &djh, const QString &card, const QDate &day)
{
    // Booked for the card holding the number, as the editor books it.
    Query(server(), QStringLiteral("insert into x_yyb(djh, khkh, khmc, fylx, drq, sfjs, fkbiid) values(:d, :k, :n, :t, :r, :s, "
                                   "(select iid from fkb where khkh = :k2 and klx <> :w))"))
        .bind("d", djh)
        .bind("k", card)
        .bind("k2", card)
        .bind("w", TreatmentCharge::walkInType())
        .bind("n", QStringLiteral("预约人"))
        .bind("t", QStringLiteral("金卡"))
        .bind("r", day.isValid() ? day : QDate::currentDate())
        .bind("s", QStringLiteral("否"))
        .exec();
}

QString ChargeTest::appointmentState(const QString &djh)
{
    Query q(server(), QStringLiteral("select sfjs from x_yyb where djh = :d"));
    q.bind("d", djh).exec();
    return q.next() ? q.text("sfjs") : QString();
}

// Touches only the local work table; stock and balances move when the charge is saved. For
// example, price 50, quantity 2 and rate 8 give a gross of 100 and a net of 80.
void ChargeTest::line(const QString &spbh, const char *price, double quantity, double rate, const QString &stockFlag,
                      const QString &branch)
{
    TreatmentLine l;
    l.spbh = spbh;
    l.xmmc = QStringLiteral("推拿") + spbh;
    l.dw = QStringLiteral("次");
    l.dj = cash(price);
    l.sl = quantity;
    const LineAmounts a = lineAmounts(l.dj, quantity, rate, true);
    l.xhje = a.gross;
    l.yhhje = a.net;
    l.yhl = rate;
    l.fdmc = branch;
    l.sfkc = stockFlag;
    TreatmentWorkTable(local()).add(l);
}

Money ChargeTest::balanceOf(const QString &card)
{
    Query q(server(), QStringLiteral("select ye from fkb where khkh = :k"));
    q.bind("k", card).exec();
    return q.next() ? q.money("ye") : Money();
}

// A missing card gives -1, which can't be confused with a card holding 0 points; stockOf does the
// same.
double ChargeTest::pointsOf(const QString &card)
{
    Query q(server(), QStringLiteral("select kdhzjf from fkb where khkh = :k"));
    q.bind("k", card).exec();
    return q.next() ? q.real("kdhzjf") : -1;
}

double ChargeTest::stockOf(const QString &spbh, const QString &branch)
{
    Query q(server(), QStringLiteral("select kcsl from dd_kcb where spbh = :s and fdmc = :b"));
    q.bind("s", spbh).bind("b", branch).exec();
    return q.next() ? q.real("kcsl") : -1;
}

// Picks the database by table name: xhmxlsb and the tb_ tables are local, all others are on the
// server.
qint64 ChargeTest::count(const QString &table)
{
    Query q(table == QStringLiteral("xhmxlsb") || table.startsWith(QStringLiteral("tb_")) ? local() : server(),
            QStringLiteral("select count(*) from ") + table);
    q.exec();
    return scalarInt(q);
}

// The card is looked up when the form is built, so add it beforehand, with the same type as passed
// here.
ChargeForm ChargeTest::memberForm(const QString &card, const QString &type)
{
    ChargeForm f;
    f.card = card;
    f.lookedUp = CardHistory::ofNumber(server(), f.card);
    f.name = QStringLiteral("李四");
    f.balance = QStringLiteral("999"); // stale on purpose: the stored balance counts
    f.discount = QStringLiteral("8");
    f.memberType = type;
    f.branch = QStringLiteral("分店1");
    f.technicianNumber = QStringLiteral("J01");
    f.technicianName = QStringLiteral("王五");
    f.remark = QStringLiteral("复诊");
    return f;
}

ChargeForm ChargeTest::walkInForm(const QString &card)
{
    ChargeForm f;
    f.card = card;
    f.lookedUp = CardHistory::ofNumber(server(), f.card);
    f.name = QStringLiteral("赵六");
    f.memberType = TreatmentCharge::walkInType();
    f.branch = QStringLiteral("分店1");
    f.remark = QStringLiteral("初诊");
    return f;
}

// The fixed time makes dated results predictable, such as the 261214 in a voucher number. The two
// operator names differ, so a test can tell which one a record took.
ChargeContext ChargeTest::context()
{
    ChargeContext c;
    c.operatorName = QStringLiteral("张三");
    c.operatorNameForRecords = QStringLiteral("张三丰");
    c.operatorId = QStringLiteral("001");
    c.doctorName = QStringLiteral("孙医生");
    c.companyName = QStringLiteral("康乐推拿");
    c.companyPhone = QStringLiteral("12345");
    c.companyAddress = QStringLiteral("长街1号");
    c.now = QDateTime(QDate(2026, 12, 14), QTime(10, 30));
    return c;
}
