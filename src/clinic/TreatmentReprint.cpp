/*
 * Rebuilds a charged voucher from the server's tables and works out the figures to print from it.
 * find proves that the card has lines that day, takes the number and earlier balance from the
 * ledger table xhpzhhz, then reads that number's lines from xhpzh and adds up their totals.
 * printed needs no database: it turns such a voucher into rounded amounts.
 */
#include "clinic/TreatmentReprint.h"

#include "core/CommonRoutines.h"
#include "core/PrintedAmounts.h"
#include "core/db/Query.h"
#include "members/CardHistory.h"

using db::Query;

namespace TreatmentReprint {

// With countCard the balance is a number of visits, and a voucher takes one whatever it cost: 10
// before gives 9 after.
Printed printed(const Voucher &v, bool countCard)
{
    Printed p;
    PrintedAmounts amounts;
    // Each line is copied, so the voucher keeps its own amounts while the copy carries the printed
    // one.
    for (TreatmentLine l : v.lines) {
        l.yhhje = amounts.add(l.yhhje);
        p.lines << l;
    }
    p.payable = amounts.total();
    p.discount = RoundToDecimals(v.totals.discount, 2);
    p.before = RoundToDecimals(v.balanceBefore, 2);
    // The card was debited the exact amount.
    p.after = RoundToDecimals(v.balanceBefore - (countCard ? Money::fromInt(1) : v.totals.payable), 2);
    p.afterInCapitals = AmountInCapitals(p.after);
    return p;
}

std::optional<Voucher> find(db::Database &server, const CardHistory::Holder &card, const QDate &day)
{
    const CardHistory::Condition lines = CardHistory::rowsOf(server, card, QStringLiteral("khkh"));
    Query any(server, QStringLiteral("select count(*) from xhpzh where dxhrq = :d and ") + lines.sql);
    lines.bind(any);
    any.bind(QStringLiteral("d"), day).exec();
    if (db::scalarInt(any) == 0) return std::nullopt;

    Voucher v;
    // Only the first row is read, so of several vouchers that day the one with the highest iid
    // wins.
    Query h(server, QStringLiteral("select xhpzh, yye from xhpzhhz where drq = :d and ") + lines.sql
                        + QStringLiteral(" order by iid desc"));
    lines.bind(h);
    h.bind(QStringLiteral("d"), day).exec();
    if (h.next()) {
        v.number = h.text(QStringLiteral("xhpzh"));
        v.balanceBefore = h.money(QStringLiteral("yye"));
    }
    Query l(server, QStringLiteral("select * from xhpzh where xhpzh = :n order by xhpzhid"));
    l.bind(QStringLiteral("n"), v.number).exec();
    while (l.next()) {
        TreatmentLine t;
        t.xmmc = l.text(QStringLiteral("xmmc"));
        t.dj = l.money(QStringLiteral("dj"));
        t.yhl = l.real(QStringLiteral("yhl"));
        t.yhhje = l.money(QStringLiteral("yhhje"));
        t.yhje = l.money(QStringLiteral("yhje"));
        t.cpbz = l.text(QStringLiteral("cpbz"));
        t.sl = l.real(QStringLiteral("sl"));
        t.xhje = l.money(QStringLiteral("xhje"));
        v.lines << t;
        v.totals.discount += t.yhje;
        v.totals.payable += t.yhhje;
        v.totals.gross += t.xhje;
    }
    return v;
}

QString companyName(db::Database &server)
{
    Query q(server, QStringLiteral("select gsmc from dycsb order by gsmc"));
    q.exec();
    return q.next() ? q.text(QStringLiteral("gsmc")) : QString();
}

}
