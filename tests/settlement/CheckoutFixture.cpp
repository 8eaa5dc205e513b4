/*
 * Writes into the test database the state a bill is in just before settlement, then runs the
 * settlement over it and reads the results back. Items, then tables, then work lines have to be
 * created in that order, because a line copies its price and classes from the item row and its
 * number, guests and waiter from the table row. The form is built last, since it sums the lines
 * present at that moment. Every row belongs to a workstation, by default the one held in ws, which
 * is how one test can keep a second workstation's bill apart.
 */
#include "CheckoutFixture.h"

#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/Workstation.h"
#include "core/db/Query.h"
#include "core/ui/Prompt.h"
#include "core/ui/SmallDialogs.h"
#include "settlement/PaymentMethod.h"

#include <QLineEdit>
#include <QPushButton>

using db::Query;

void CheckoutTest::SetUp()
{
    DbTest::SetUp();
    ws = Workstation::id();
    // The session object outlives a single test, so values a test changes, as the stock test does
    // with DeductStockAtCheckout, are set again here. Operator id 007 becomes part of the numbers
    // expected for bills of several tables.
    Session &s = Session::current();
    s.OperatorName = QStringLiteral("收银甲");
    s.OperatorId = QStringLiteral("007");
    s.BusinessDate = QDate::currentDate();
    s.DeductStockAtCheckout = QStringLiteral("是");
    today = QDate::currentDate();
}

void CheckoutTest::item(const ItemSpec &s)
{
    // The parsed price and commission are dereferenced without a check, so a spec has to hold
    // valid amounts.
    Query(server(), QStringLiteral("insert into sfxmb(xmmc, dl, xl, dw, yhhdj, Sfcyyf, sfcyjf, Sfcykc, Ygtc) "
                                   "values(:n, :dl, :xl, '份', :p, :d, :j, :k, :c)"))
        .bind(QStringLiteral("n"), QString::fromUtf8(s.name))
        .bind(QStringLiteral("dl"), QString::fromUtf8(s.dl))
        .bind(QStringLiteral("xl"), s.xl ? QString::fromUtf8(s.xl) : QString::fromUtf8(s.dl) + QStringLiteral("小类"))
        .bind(QStringLiteral("p"), *Money::parse(QString::fromLatin1(s.price)))
        .bind(QStringLiteral("d"), s.discount)
        .bind(QStringLiteral("j"), s.points)
        .bind(QStringLiteral("k"), s.stock)
        .bind(QStringLiteral("c"), *Money::parse(QString::fromLatin1(s.commission)))
        .exec();
    // The 100 is the starting point of the stock expectations: a net sale of 2 must leave 98, a
    // net return of 2 must leave 102.
    if (s.stock)
        Query(server(), QStringLiteral("insert into cpkcb(Xmmc, Kcsl) values(:n, 100)"))
            .bind(QStringLiteral("n"), QString::fromUtf8(s.name))
            .exec();
}

void CheckoutTest::chooseTable(const QString &fjh, const QString &zdlsh, const QString &workstation)
{
    Query(server(), QStringLiteral("insert into ftb(fjh, fjmc, fjzt, zdlsh, sgdh, xhrs, fwy) "
                                   "values(:fjh, :fjmc, '占用', :zdlsh, :sgdh, 4, '小王')"))
        .bind(QStringLiteral("fjh"), fjh)
        .bind(QStringLiteral("fjmc"), fjh + QStringLiteral("号厅"))
        .bind(QStringLiteral("zdlsh"), zdlsh)
        .bind(QStringLiteral("sgdh"), QStringLiteral("SG-") + fjh)
        .exec();
    // form() reads these rows back in iid order, so the table chosen first gives the bill its
    // table number and name.
    Query(server(), QStringLiteral("insert into zbjzfjb(fjh, fjmc, workstation) values(:fjh, :fjmc, :ws)"))
        .bind(QStringLiteral("fjh"), fjh)
        .bind(QStringLiteral("fjmc"), fjh + QStringLiteral("号厅"))
        .bind(QStringLiteral("ws"), workstation.isEmpty() ? ws : workstation)
        .exec();
    Query(server(), QStringLiteral("insert into ftxhmxlsb(fjh, zdlsh, xmmc) values(:fjh, :zdlsh, '茶')"))
        .bind(QStringLiteral("fjh"), fjh)
        .bind(QStringLiteral("zdlsh"), zdlsh)
        .exec();
}

qint64 CheckoutTest::line(const QString &fjh, const QString &xmmc, double sl, const QString &suffix,
                          const QString &workstation)
{
    // An item with no row still gets its line, with empty classes and a price of zero.
    Query it(server(), QStringLiteral("select dl, xl, yhhdj from sfxmb where xmmc = :n"));
    it.bind(QStringLiteral("n"), xmmc).exec();
    QString dl, xl;
    Money price;
    if (it.next()) {
        dl = it.text(QStringLiteral("dl"));
        xl = it.text(QStringLiteral("xl"));
        price = it.money(QStringLiteral("yhhdj"));
    }
    Query t(server(), QStringLiteral("select zdlsh, sgdh, xhrs, fwy from ftb where fjh = :fjh"));
    t.bind(QStringLiteral("fjh"), fjh).exec();
    // The table must have been set up by chooseTable first, as its row supplies the values bound
    // below.
    t.next();
    // The suffix decides only whether the amount is zero; a return gets its negative amount from
    // the quantity. Fish at 50 with quantity -1 gives -50, while one marked as a gift gives 0 but
    // keeps 50 as its unit price.
    const bool gift = suffix.contains(QStringLiteral("赠送"));
    const Money xsje = gift ? Money() : price.times(sl);
    // The test hands out the iid itself, so it can return it and later find the line that survived
    // a merge. The first is 1000, which makes xh 1.
    const qint64 iid = nextIid++;
    Query q(server(), QStringLiteral(
        "insert into ftjzmxlsb(iid, xh, fjh, fjmc, zdlsh, sgdh, rs, djsj, djrq, czy, xmmc, pyjsm, sl, yfhdj, xsje, zkd, "
        "zkhje, fwy, dyf, dw, xmmcbz, zkdj, dl, xl, reallsh, bz, workstation) values(:iid, :xh, :fjh, :fjmc, :zdlsh, "
        ":sgdh, :rs, :djsj, :djrq, '点单员', :xmmc, 'PY', :sl, :yfhdj, :xsje, 10, :zkhje, :fwy, '否', '份', :xmmcbz, "
        ":zkdj, :dl, :xl, :zdlsh2, :bz, :ws)"));
    q.bind(QStringLiteral("iid"), iid).bind(QStringLiteral("xh"), int(iid - 999)).bind(QStringLiteral("fjh"), fjh);
    q.bind(QStringLiteral("fjmc"), fjh + QStringLiteral("号厅")).bind(QStringLiteral("zdlsh"), t.text(QStringLiteral("zdlsh")));
    q.bind(QStringLiteral("sgdh"), t.text(QStringLiteral("sgdh"))).bind(QStringLiteral("rs"), int(t.integer(QStringLiteral("xhrs"))));
    // Lines are dated yesterday so that a test can tell the order's date from the day of
    // settlement. The seconds wrap: iid 1000 gives 18:30:40 and iid 1020 gives 18:30:00, so the
    // time doesn't follow the order of entry.
    q.bind(QStringLiteral("djsj"), QDateTime(today.addDays(-1), QTime(18, 30, iid % 60)));
    q.bind(QStringLiteral("djrq"), today.addDays(-1)).bind(QStringLiteral("xmmc"), xmmc).bind(QStringLiteral("sl"), sl);
    // A new line is undiscounted: zkhje equals xsje, zkdj equals the price, and zkd is 10, the
    // rate that charges the full price.
    q.bind(QStringLiteral("yfhdj"), price).bind(QStringLiteral("xsje"), xsje).bind(QStringLiteral("zkhje"), xsje);
    q.bind(QStringLiteral("fwy"), t.text(QStringLiteral("fwy"))).bind(QStringLiteral("xmmcbz"), xmmc + suffix);
    q.bind(QStringLiteral("zkdj"), price).bind(QStringLiteral("dl"), dl).bind(QStringLiteral("xl"), xl);
    q.bind(QStringLiteral("zdlsh2"), t.text(QStringLiteral("zdlsh")));
    q.bind(QStringLiteral("bz"), suffix.isEmpty() ? QString() : QStringLiteral("客人不要"));
    q.bind(QStringLiteral("ws"), workstation.isEmpty() ? ws : workstation).exec();
    return iid;
}

void CheckoutTest::memberType(const QString &klx, double zk, double jfl, bool password)
{
    // The rate is stored unchecked, which lets a test put one outside 0 to 10 into the table.
    Query(server(), QStringLiteral("insert into fyklxb(Klx, Zk, Jfl, Sfymm) values(:k, :z, :j, :p)"))
        .bind(QStringLiteral("k"), klx)
        .bind(QStringLiteral("z"), zk)
        .bind(QStringLiteral("j"), jfl)
        .bind(QStringLiteral("p"), password)
        .exec();
}

void CheckoutTest::card(const QString &khkh, const QString &klx, const char *balance, bool countCard,
                        const QString &password)
{
    Query(server(), QStringLiteral("insert into fkb(khkh, khmc, klx, kbz, sfcsk, ye, mm, kdhzjf) "
                                   "values(:k, :m, :t, '是', :c, :ye, :mm, 0)"))
        .bind(QStringLiteral("k"), khkh)
        .bind(QStringLiteral("m"), QStringLiteral("会员") + khkh)
        .bind(QStringLiteral("t"), klx)
        .bind(QStringLiteral("c"), countCard ? QStringLiteral("是") : QStringLiteral("否"))
        .bind(QStringLiteral("ye"), *Money::parse(QString::fromLatin1(balance)))
        .bind(QStringLiteral("mm"), PasswordHash::hash(password))
        .exec();
}

void CheckoutTest::creditUnit(const QString &dwbh, const QString &dwmc, double zkd)
{
    Query(server(), QStringLiteral("insert into qddwb(dwbh, dwmc, zkd) values(:b, :m, :z)"))
        .bind(QStringLiteral("b"), dwbh)
        .bind(QStringLiteral("m"), dwmc)
        .bind(QStringLiteral("z"), zkd)
        .exec();
}

CheckoutForm CheckoutTest::form(int method, const QString &workstation)
{
    CheckoutForm f;
    // The total is the gross sum of xsje, so a rate already applied to zkhje doesn't lower it. The
    // sum covers the whole workstation, whichever table a line is on.
    f.workstation = workstation.isEmpty() ? ws : workstation;
    f.method = method;
    Query t(server(), QStringLiteral("select fjh, fjmc from zbjzfjb where workstation = :ws order by iid"));
    t.bind(QStringLiteral("ws"), f.workstation).exec();
    while (t.next()) {
        if (f.tables.isEmpty()) {
            f.tableNumber = t.text(QStringLiteral("fjh"));
            f.tableName = t.text(QStringLiteral("fjmc"));
        }
        f.tables << t.text(QStringLiteral("fjh"));
    }
    Query s(server(), QStringLiteral("select sum(xsje) from ftjzmxlsb where workstation = :ws"));
    s.bind(QStringLiteral("ws"), f.workstation).exec();
    f.total = db::scalarMoney(s).toPlainString();
    f.discount = QStringLiteral("0");
    return f;
}

CheckoutHandOver CheckoutTest::handOver()
{
    // Only the method field depends on the argument, and the hand-over doesn't copy it, so any
    // method would do.
    const CheckoutForm f = form(PaymentMethod::Cash);
    CheckoutHandOver h;
    h.tableNumber = f.tableNumber;
    h.tableName = f.tableName;
    h.total = *Money::parse(f.total);
    h.workstation = ws;
    h.tables = f.tables;
    return h;
}

SettledCheckout CheckoutTest::settle(const CheckoutForm &f)
{
    CheckoutContext ctx = CheckoutContext::current();
    return Checkout::settle(server(), f, ctx);
}

QString CheckoutTest::refusal(const CheckoutForm &f)
{
    // A form that passes is really settled, so calling this changes the database. Other exceptions
    // go through and fail the test.
    try {
        settle(f);
    } catch (const CheckoutRefused &r) {
        return r.message();
    }
    return QString();
}

void CheckoutTest::answerDiscountPassword(const QString &password)
{
    // The password is captured by value because the runner is called after this function has
    // returned. Dialogs of another type are answered with Rejected. The result is read after the
    // click, so the dialog itself decides whether the password was accepted.
    setDialogRunner([password](QDialog &d) {
        auto *p = dynamic_cast<DiscountPasswordDialog *>(&d);
        if (!p) return int(QDialog::Rejected);
        p->box()->setText(password);
        p->okButton()->click();
        return p->result();
    });
}

qint64 CheckoutTest::count(const QString &table, const QString &where)
{
    // Both arguments go into the SQL as they stand, so text values in the condition need their own
    // quotes.
    Query q(server(), QStringLiteral("select count(*) from ") + table + (where.isEmpty() ? QString() : " where " + where));
    q.exec();
    return db::scalarInt(q);
}

QString CheckoutTest::text(const QString &sql)
{
    Query q(server(), sql);
    q.exec();
    // A missing row and a null value both come back as an empty string.
    return q.next() ? q.raw().value(0).toString() : QString();
}

Money CheckoutTest::money(const QString &sql)
{
    Query q(server(), sql);
    q.exec();
    return db::scalarMoney(q);
}

double CheckoutTest::real(const QString &sql)
{
    Query q(server(), sql);
    q.exec();
    // A missing row reads as 0, so an expected 0 doesn't show that the row exists.
    return q.next() ? q.raw().value(0).toString().toDouble() : 0.0;
}
