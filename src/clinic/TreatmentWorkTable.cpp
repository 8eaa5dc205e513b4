/*
 * Keeps the workstation's pending charge lines in the local table xhmxlsb and holds the pricing
 * rule they are judged by. lineAmounts is that rule; typedByHand runs it again on a stored line,
 * and a different result marks the amount as typed. reprice and rateRefusal both rest on this
 * test, one to move lines to a new card rate, the other to refuse lines that do not fit it.
 */
#include "clinic/TreatmentWorkTable.h"

#include "core/TwoDatabaseSave.h"
#include "core/db/Query.h"

#include <cmath>

using db::Query;

namespace {

// Only this exact text allows the discount; an empty or other value means full price.
bool takesDiscount(const TreatmentLine &l) { return l.sfzk == QStringLiteral("是"); }

// Rates are shown and typed to four decimals.
bool sameRate(double a, double b) { return std::abs(a - b) <= 5e-5; }

// Messages name an item by its code when its name is blank.
QString nameOf(const TreatmentLine &l) { return l.xmmc.trimmed().isEmpty() ? l.spbh : l.xmmc; }

} // namespace

QList<TreatmentLine> TreatmentWorkTable::lines() const
{
    // Read by position: a save reads them twice, the screen at every change.
    Query q(local_, QStringLiteral("select zdid, iid, spbh, xmmc, xmzjh, xhgg, dw, dj, sl, xhje, yhhje, yhje, yhl, cpbz, "
                                   "fdmc, sfkc, sfzk, savekey from xhmxlsb order by iid, zdid"));
    // The numbers below are places in the select list, so a column added or moved there must be
    // followed here. Place 11, the stored yhje, is not read.
    q.exec();
    QList<TreatmentLine> out;
    while (q.next()) {
        TreatmentLine l;
        l.zdid = q.integer(0);
        l.iid = q.integer(1);
        l.spbh = q.text(2);
        l.xmmc = q.text(3);
        l.xmzjh = q.text(4);
        l.xhgg = q.text(5);
        l.dw = q.text(6);
        l.dj = q.money(7);
        l.sl = q.real(8);
        // A line kept past the fen (added before amounts were to the fen) is
        // shown, totalled and charged as its receipt prints it.
        l.xhje = RoundToDecimals(q.money(9), 2);
        l.yhhje = RoundToDecimals(q.money(10), 2);
        // Taken from the two rounded amounts, so that gross less discount is exactly the amount
        // charged: 100.00 and 85.00 give 15.00.
        l.yhje = l.xhje - l.yhhje;
        // A row without a rate gets 10, the same default as a new TreatmentLine.
        l.yhl = q.isNull(12) ? 10 : q.real(12);
        l.cpbz = q.text(13);
        l.fdmc = q.text(14);
        l.sfkc = q.text(15);
        l.sfzk = q.text(16);
        l.savekey = q.text(17);
        out << l;
    }
    return out;
}

bool TreatmentWorkTable::isEmpty() const
{
    Query q(local_, QStringLiteral("select count(*) from xhmxlsb"));
    q.exec();
    return db::scalarInt(q) == 0;
}

TreatmentTotals TreatmentWorkTable::totalsOf(const QList<TreatmentLine> &lines)
{
    TreatmentTotals t;
    for (const TreatmentLine &l : lines) {
        t.discount += l.yhje;
        t.payable += l.yhhje;
        t.gross += l.xhje;
    }
    return t;
}

qint64 TreatmentWorkTable::add(const TreatmentLine &l)
{
    // The first line of an empty table gets 1. iid only sets the order and can be given out again
    // after the last line is removed; zdid is what identifies a row.
    Query next(local_, QStringLiteral("select coalesce(max(iid), 0) + 1 from xhmxlsb"));
    next.exec();
    const qint64 iid = db::scalarInt(next);
    // Keyed as it is added: the save then commits nothing here before the server's transaction.
    Query q(local_, QStringLiteral("insert into xhmxlsb(iid,xmmc,xmzjh,dj,yhl,yhhje,yhje,cpbz,sl,xhje,dw,spbh,xhgg,fdmc,sfkc,"
                                   "sfzk,savekey) values(:iid,:xmmc,:xmzjh,:dj,:yhl,:yhhje,:yhje,:cpbz,:sl,:xhje,:dw,:spbh,"
                                   ":xhgg,:fdmc,:sfkc,:sfzk,")
                        + TwoDatabaseSave::keyOfAddedLine(QStringLiteral("xhmxlsb"), QStringLiteral("newkey"))
                        + QStringLiteral(") returning zdid"));
    q.bind(QStringLiteral("iid"), iid).bind(QStringLiteral("xmmc"), l.xmmc).bind(QStringLiteral("xmzjh"), l.xmzjh);
    q.bind(QStringLiteral("dj"), l.dj).bind(QStringLiteral("yhl"), l.yhl).bind(QStringLiteral("yhhje"), l.yhhje);
    // The discount is worked out here; the caller's l.yhje is ignored.
    q.bind(QStringLiteral("yhje"), l.xhje - l.yhhje).bind(QStringLiteral("cpbz"), l.cpbz);
    q.bind(QStringLiteral("sl"), l.sl).bind(QStringLiteral("xhje"), l.xhje).bind(QStringLiteral("dw"), l.dw);
    q.bind(QStringLiteral("spbh"), l.spbh).bind(QStringLiteral("xhgg"), l.xhgg).bind(QStringLiteral("fdmc"), l.fdmc);
    q.bind(QStringLiteral("sfkc"), l.sfkc).bind(QStringLiteral("sfzk"), l.sfzk);
    q.bind(QStringLiteral("newkey"), TwoDatabaseSave::newKey());
    q.exec();
    return q.next() ? q.integer(QStringLiteral("zdid")) : 0;
}

void TreatmentWorkTable::remove(qint64 zdid)
{
    Query(local_, QStringLiteral("delete from xhmxlsb where zdid = :zdid")).bind(QStringLiteral("zdid"), zdid).exec();
}

void TreatmentWorkTable::clear()
{
    Query(local_, QStringLiteral("delete from xhmxlsb")).exec();
}

TreatmentWorkTable::Repriced TreatmentWorkTable::reprice(double rate)
{
    Repriced r;
    // lines() returns a finished list, so the updates below do not disturb a query still being
    // read.
    for (const TreatmentLine &l : lines()) {
        // Comes before the typed test, so a typed line already at this rate is not reported.
        if (sameRate(l.yhl, rate)) continue;
        if (typedByHand(l)) {
            r.handTyped << nameOf(l);
            continue;
        }
        // Only the net amount is priced again. The stored gross stays, and the new discount is
        // what remains of it.
        const Money net = lineAmounts(l.dj, l.sl, rate, takesDiscount(l)).net;
        // A line that takes no discount gets the new rate written but keeps its net, so it does
        // not count as a change.
        r.amountsChanged = r.amountsChanged || net != l.yhhje;
        Query q(local_, QStringLiteral("update xhmxlsb set yhl = :yhl, yhhje = :yhhje, yhje = :yhje where zdid = :zdid"));
        q.bind(QStringLiteral("yhl"), rate).bind(QStringLiteral("yhhje"), net).bind(QStringLiteral("yhje"), l.xhje - net);
        q.bind(QStringLiteral("zdid"), l.zdid).exec();
    }
    return r;
}

LineAmounts lineAmounts(Money price, double quantity, double discountRate, bool discountable)
{
    // Both are taken from the card: to the fen by the rule a bill's lines
    // are charged by, so that the card is debited what its receipt adds up to.
    const Money exact = price.times(quantity);
    LineAmounts a;
    a.gross = RoundToDecimals(exact, 2);
    // The discount works on the exact product, not on the rounded gross, so rounding happens once.
    // Price 0.333 times 3 is 0.999, which gives a gross of 1.00.
    a.net = discountable ? RoundToDecimals(exact.discounted(discountRate), 2) : a.gross;
    return a;
}

bool typedByHand(const TreatmentLine &l)
{
    // Tests the net amount under the line's own stored rate. A typed amount equal to the computed
    // one counts as computed, and a changed gross is not noticed.
    return lineAmounts(l.dj, l.sl, l.yhl, takesDiscount(l)).net != l.yhhje;
}

QString rateRefusal(const TreatmentLine &l, double rate)
{
    if (sameRate(l.yhl, rate)) return QString();
    const bool typed = typedByHand(l);
    // A typed amount is refused even for an item without discount, because it was agreed under the
    // old rate.
    if (!typed && !takesDiscount(l)) return QString();
    const QString was = QString::number(l.yhl, 'g', 15), is = QString::number(rate, 'g', 15);
    if (typed)
        return QStringLiteral("消费项目“%1”的优惠后金额是按折扣%2手工输入的，此卡折扣为%3，请删除此项目后重新添加！")
            .arg(nameOf(l), was, is);
    return QStringLiteral("消费项目“%1”是按折扣%2计算的，此卡折扣为%3，请重新查询此卡！").arg(nameOf(l), was, is);
}
