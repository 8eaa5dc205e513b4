#include "settlement/CheckoutWork.h"

#include "core/CommonRoutines.h"
#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "settlement/Checkout.h"
#include "settlement/PaymentMethod.h"

using db::Query;

namespace CheckoutWork {

namespace {

Money sumOf(db::Database &db, const QString &column, const QString &workstation)
{
    Query q(db, QStringLiteral("select sum(") + column + QStringLiteral(") from ftjzmxlsb where workstation = :ws"));
    q.bind(QStringLiteral("ws"), workstation).exec();
    return db::scalarMoney(q);
}

QString key(const QString &xmmc)
{
    return xmmc.trimmed().toCaseFolded();
}

}

QString plainNumber(double v)
{
    return QString::number(v, 'g', 15);
}

QList<Table> tables(db::Database &db, const QString &workstation)
{
    Query q(db, QStringLiteral("select fjh, fjmc from zbjzfjb where workstation = :ws order by iid"));
    q.bind(QStringLiteral("ws"), workstation).exec();
    QList<Table> out;
    while (q.next()) out.append({q.text(QStringLiteral("fjh")), q.text(QStringLiteral("fjmc"))});
    return out;
}

QList<Line> lines(db::Database &db, const QString &workstation)
{
    Query q(db, QStringLiteral("select iid, fjh, xmmc, xmmcbz, dl, zdlsh, reallsh, sgdh, bz, sl, zkd, yfhdj, xsje, zkhje, "
                               "zkdj, djsj from ftjzmxlsb where workstation = :ws order by iid"));
    q.bind(QStringLiteral("ws"), workstation).exec();
    QList<Line> out;
    while (q.next()) {
        Line l;
        l.iid = q.integer(QStringLiteral("iid"));
        l.fjh = q.text(QStringLiteral("fjh"));
        l.xmmc = q.text(QStringLiteral("xmmc"));
        l.xmmcbz = q.text(QStringLiteral("xmmcbz"));
        l.dl = q.text(QStringLiteral("dl"));
        l.zdlsh = q.text(QStringLiteral("zdlsh"));
        l.reallsh = q.text(QStringLiteral("reallsh"));
        l.sgdh = q.text(QStringLiteral("sgdh"));
        l.bz = q.text(QStringLiteral("bz"));
        l.sl = q.real(QStringLiteral("sl"));
        l.zkd = q.isNull(QStringLiteral("zkd")) ? 10 : q.real(QStringLiteral("zkd"));
        l.yfhdj = q.money(QStringLiteral("yfhdj"));
        l.xsje = q.money(QStringLiteral("xsje"));
        l.zkhje = q.money(QStringLiteral("zkhje"));
        l.zkdj = q.money(QStringLiteral("zkdj"));
        l.djsj = q.dateTime(QStringLiteral("djsj"));
        out.append(l);
    }
    return out;
}

QHash<QString, Item> items(db::Database &db, const QString &workstation)
{
    Query q(db, QStringLiteral("select xmmc, Sfcyyf, sfcyjf, Sfcykc, Ygtc from sfxmb where xmmc in "
                               "(select xmmc from ftjzmxlsb where workstation = :ws) order by iid"));
    q.bind(QStringLiteral("ws"), workstation).exec();
    QHash<QString, Item> out;
    while (q.next()) {
        const QString k = key(q.text(QStringLiteral("xmmc")));
        if (out.contains(k)) continue;
        Item i;
        i.discount = q.boolean(QStringLiteral("Sfcyyf"));
        i.points = q.boolean(QStringLiteral("sfcyjf"));
        i.stock = q.boolean(QStringLiteral("Sfcykc"));
        i.commission = q.money(QStringLiteral("Ygtc"));
        out.insert(k, i);
    }
    return out;
}

Item itemOf(const QHash<QString, Item> &items, const QString &xmmc)
{
    return items.value(key(xmmc));
}

Money due(const Money &amount)
{
    return amount.toFen();
}

Money grossTotal(db::Database &db, const QString &workstation)
{
    return sumOf(db, QStringLiteral("xsje"), workstation);
}

Money discountedTotal(db::Database &db, const QString &workstation)
{
    return sumOf(db, QStringLiteral("zkhje"), workstation);
}

namespace {

// A line's values as a rate pass leaves them, before they go to the fen.
struct Rated {
    double zkd;
    Money zkhje, zkdj;
    bool rated;
};

// The lines take their amounts after discount to the fen, adding up to the
// bill's sum to the fen; the rated lines and any other whose amount changes
// are written. The sum before.
Money writeToFen(db::Database &db, const QString &workstation, const QList<Line> &lines, const QList<Rated> &rated)
{
    QList<Money> exact;
    Money sum;
    for (const Rated &r : rated) {
        exact << r.zkhje;
        sum += r.zkhje;
    }
    const QList<Money> fen = Money::partsToFen(exact);
    Query up(db, QStringLiteral("update ftjzmxlsb set zkd = :zkd, zkhje = :zkhje, zkdj = :zkdj where iid = :iid "
                                "and workstation = :ws"));
    Query amount(db, QStringLiteral("update ftjzmxlsb set zkhje = :zkhje where iid = :iid and workstation = :ws"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &l = lines.at(i);
        const Rated &r = rated.at(i);
        if (r.rated) {
            up.bind(QStringLiteral("zkd"), r.zkd).bind(QStringLiteral("zkhje"), fen.at(i)).bind(QStringLiteral("zkdj"), r.zkdj);
            up.bind(QStringLiteral("iid"), l.iid).bind(QStringLiteral("ws"), workstation).exec();
        } else if (fen.at(i) != l.zkhje) {
            amount.bind(QStringLiteral("zkhje"), fen.at(i));
            amount.bind(QStringLiteral("iid"), l.iid).bind(QStringLiteral("ws"), workstation).exec();
        }
    }
    return sum;
}

}

Money applyRate(db::Database &db, const QString &workstation, const RateRule &rule)
{
    if (!TypedNumber::isRate(rule.rate)) throw CheckoutRefused(RateRangeMessage(QString()));
    const QHash<QString, Item> flags = items(db, workstation);
    const QList<Line> all = lines(db, workstation);
    QList<Rated> rated;
    for (const Line &l : all) {
        const bool discountable = itemOf(flags, l.xmmc).discount;
        if ((rule.skipZeroQuantity && l.sl == 0) || (!discountable && !rule.resetOthers)) {
            rated.append({l.zkd, l.zkhje, l.zkdj, false});
            continue;
        }
        const double rate = discountable ? rule.rate : 10;
        const Money zkhje = discountable ? l.xsje.discounted(rate) : l.xsje;
        // A unit price after discount is charged as it stands: to the fen.
        const Money zkdj = discountable && rule.unitPrice ? l.zkdj.discounted(rate).toFen() : l.zkdj;
        rated.append({rate, zkhje, zkdj, true});
    }
    return writeToFen(db, workstation, all, rated);
}

Money linesToFen(db::Database &db, const QString &workstation)
{
    const QList<Line> all = lines(db, workstation);
    QList<Rated> kept;
    for (const Line &l : all) kept.append({l.zkd, l.zkhje, l.zkdj, false});
    return writeToFen(db, workstation, all, kept);
}

std::optional<Money> change(const QString &received, const QString &due, const QString &discount)
{
    const auto r = Money::parse(received);
    const auto d = Money::parse(due);
    const auto off = Money::parse(discount);
    if (!r || !d || !off) return std::nullopt;
    // A gross total is due to the fen, as the settlement charges it.
    return (*r - CheckoutWork::due(*d) + *off).toFen();
}

bool isStoredValue(const QString &kbz, const QString &sfcsk)
{
    return kbz.trimmed() == QStringLiteral("是") && sfcsk.trimmed() != QStringLiteral("是");
}

CardLookup lookUpCard(db::Database &db, const QString &workstation, const QString &card, int method)
{
    CardLookup r;
    Query c(db, QStringLiteral("select khmc, ye, klx, kbz, sfcsk from fkb where khkh = :khkh"));
    c.bind(QStringLiteral("khkh"), card.trimmed()).exec();
    if (!c.next()) {
        r.refusal = QStringLiteral("不存在此会员卡号！");
        r.clearCard = true;
        return r;
    }
    r.name = c.text(QStringLiteral("khmc"));
    r.balance = c.money(QStringLiteral("ye"));
    r.memberType = c.text(QStringLiteral("klx"));
    const bool stored = isStoredValue(c.text(QStringLiteral("kbz")), c.text(QStringLiteral("sfcsk")));

    Query t(db, QStringLiteral("select Zk, Sfymm from fyklxb where Klx = :klx order by iid"));
    t.bind(QStringLiteral("klx"), r.memberType).exec();
    double rate = 10;
    if (t.next()) {
        rate = t.real(QStringLiteral("Zk"));
        if (!TypedNumber::isRate(rate)) {
            r.refusal = memberRateRefusal(r.memberType, rate);
            return r;
        }
        r.discount = plainNumber(rate);
        r.needsPassword = t.boolean(QStringLiteral("Sfymm"));
    }
    if (method != PaymentMethod::StoredValueCard && method != PaymentMethod::SecondGap &&
        method != PaymentMethod::OtherCard)
        return r;
    if (method == PaymentMethod::StoredValueCard && !stored) {
        r.refusal = QStringLiteral("此卡不是储值卡！");
        return r;
    }
    if (method == PaymentMethod::OtherCard && stored) {
        r.refusal = QStringLiteral("此卡不是非储值卡！");
        return r;
    }
    RateRule rule;
    rule.rate = rate;
    r.discountedTotal = applyRate(db, workstation, rule);
    r.discounted = true;
    return r;
}

QStringList creditUnitItems(db::Database &db)
{
    Query q(db, QStringLiteral("select dwbh, dwmc from qddwb order by iid"));
    q.exec();
    QStringList out;
    while (q.next()) out << q.text(QStringLiteral("dwbh")) + u' ' + q.text(QStringLiteral("dwmc"));
    return out;
}

QString creditUnitCode(const QString &item)
{
    const qsizetype blank = item.indexOf(u' ');
    return blank < 0 ? item : item.left(blank);
}

std::optional<double> creditUnitRate(db::Database &db, const QString &code)
{
    Query q(db, QStringLiteral("select zkd from qddwb where dwbh = :dwbh order by iid"));
    q.bind(QStringLiteral("dwbh"), code).exec();
    if (!q.next()) return std::nullopt;
    const double rate = q.isNull(QStringLiteral("zkd")) ? 10.0 : q.real(QStringLiteral("zkd"));
    if (!TypedNumber::isRate(rate)) throw CheckoutRefused(unitRateRefusal(code, rate));
    return rate;
}

QString memberRateRefusal(const QString &memberType, double rate)
{
    return QStringLiteral("会员类型“%1”的折扣%2不在0到10之间，不能按它结帐，请先在会员类型设置中改正！")
        .arg(memberType, plainNumber(rate));
}

QString unitRateRefusal(const QString &unitCode, double rate)
{
    return QStringLiteral("签单单位“%1”的折扣%2不在0到10之间，不能按它结帐，请先在签单单位设置中改正！")
        .arg(unitCode, plainNumber(rate));
}

Money chooseCreditUnit(db::Database &db, const QString &workstation, const QString &item)
{
    RateRule rule;
    rule.rate = creditUnitRate(db, creditUnitCode(item)).value_or(10);
    return applyRate(db, workstation, rule);
}

Money applyManualRate(db::Database &db, const QString &workstation, double rate)
{
    RateRule rule;
    rule.rate = rate;
    rule.skipZeroQuantity = true;
    rule.resetOthers = true;
    return applyRate(db, workstation, rule);
}

}
