#include "clinic/TreatmentWorkTable.h"

#include "core/TwoDatabaseSave.h"
#include "core/db/Query.h"

using db::Query;

QList<TreatmentLine> TreatmentWorkTable::lines() const
{
    Query q(local_, QStringLiteral("select * from xhmxlsb order by iid, zdid"));
    q.exec();
    QList<TreatmentLine> out;
    while (q.next()) {
        TreatmentLine l;
        l.zdid = q.integer(QStringLiteral("zdid"));
        l.iid = q.integer(QStringLiteral("iid"));
        l.spbh = q.text(QStringLiteral("spbh"));
        l.xmmc = q.text(QStringLiteral("xmmc"));
        l.xmzjh = q.text(QStringLiteral("xmzjh"));
        l.xhgg = q.text(QStringLiteral("xhgg"));
        l.dw = q.text(QStringLiteral("dw"));
        l.dj = q.money(QStringLiteral("dj"));
        l.sl = q.real(QStringLiteral("sl"));
        l.xhje = q.money(QStringLiteral("xhje"));
        l.yhhje = q.money(QStringLiteral("yhhje"));
        l.yhje = q.money(QStringLiteral("yhje"));
        l.yhl = q.isNull(QStringLiteral("yhl")) ? 10 : q.real(QStringLiteral("yhl"));
        l.cpbz = q.text(QStringLiteral("cpbz"));
        l.fdmc = q.text(QStringLiteral("fdmc"));
        l.sfkc = q.text(QStringLiteral("sfkc"));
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
    Query next(local_, QStringLiteral("select coalesce(max(iid), 0) + 1 from xhmxlsb"));
    next.exec();
    const qint64 iid = db::scalarInt(next);
    // Keyed as it is added: the save then commits nothing here before the server's transaction.
    Query q(local_, QStringLiteral("insert into xhmxlsb(iid,xmmc,xmzjh,dj,yhl,yhhje,yhje,cpbz,sl,xhje,dw,spbh,xhgg,fdmc,sfkc,"
                                   "savekey) values(:iid,:xmmc,:xmzjh,:dj,:yhl,:yhhje,:yhje,:cpbz,:sl,:xhje,:dw,:spbh,:xhgg,"
                                   ":fdmc,:sfkc,")
                        + TwoDatabaseSave::keyOfAddedLine(QStringLiteral("xhmxlsb"), QStringLiteral("newkey"))
                        + QStringLiteral(") returning zdid"));
    q.bind(QStringLiteral("iid"), iid).bind(QStringLiteral("xmmc"), l.xmmc).bind(QStringLiteral("xmzjh"), l.xmzjh);
    q.bind(QStringLiteral("dj"), l.dj).bind(QStringLiteral("yhl"), l.yhl).bind(QStringLiteral("yhhje"), l.yhhje);
    q.bind(QStringLiteral("yhje"), l.xhje - l.yhhje).bind(QStringLiteral("cpbz"), l.cpbz);
    q.bind(QStringLiteral("sl"), l.sl).bind(QStringLiteral("xhje"), l.xhje).bind(QStringLiteral("dw"), l.dw);
    q.bind(QStringLiteral("spbh"), l.spbh).bind(QStringLiteral("xhgg"), l.xhgg).bind(QStringLiteral("fdmc"), l.fdmc);
    q.bind(QStringLiteral("sfkc"), l.sfkc).bind(QStringLiteral("newkey"), TwoDatabaseSave::newKey());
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

LineAmounts lineAmounts(Money price, double quantity, double discountRate, bool discountable)
{
    LineAmounts a;
    a.gross = price.times(quantity);
    a.net = discountable ? a.gross.discounted(discountRate) : a.gross;
    return a;
}
