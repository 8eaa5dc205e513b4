/*
 * Changes a table's open lines in ftxhmxlsb by returns, gifts and packages. Typed input is parsed
 * first; then, inside a transaction, the table must be open, the line shown on the screen is read
 * again, and the quantity is checked against what is left. A return is a new negative line that
 * points to its origin, a gift converts or splits the line, and a package appends one line per
 * item. What is left is summed from the stored lines, so each change limits the next. A refusal
 * comes before the commit and stores nothing.
 */
#include "frontdesk/LineChanges.h"

#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "frontdesk/TableBoard.h"

#include <algorithm>
#include <cmath>

using db::Query;

namespace LineChanges {

namespace {

// These codes are stored in tdyyb.bz; changing one would hide the reasons already kept under it.
QString kindCode(ReasonKind kind)
{
    return kind == ReasonKind::Return ? QStringLiteral("T") : QStringLiteral("Z");
}

void keepReason(db::Database &db, ReasonKind kind, const QString &reason)
{
    // A text is kept once per kind, so the same words may stand both as a return reason and as a
    // gift reason. Callers come here after their checks, inside their own transaction.
    Query q(db, QStringLiteral("select count(*) as expr1001 from tdyyb where nr=:nr and bz=:bz"));
    q.bind(QStringLiteral("nr"), reason).bind(QStringLiteral("bz"), kindCode(kind)).exec();
    if (db::scalarInt(q) > 0) return;
    Query(db, QStringLiteral("insert into tdyyb(nr,bz) values(:nr,:bz)"))
        .bind(QStringLiteral("nr"), reason)
        .bind(QStringLiteral("bz"), kindCode(kind))
        .exec();
}

QString notANumber(const QString &typed)
{
    return QStringLiteral("“%1”不是有效的数值").arg(typed);
}

// The line fields every writer here copies from the table's opening.
void fromTable(ConsumptionLine &l, const std::optional<TableRow> &t)
{
    // Without a table row the fields keep their defaults and the line is still written.
    if (!t) return;
    l.Fjmc = t->fjmc;
    l.Zdlsh = t->zdlsh;
    l.Sgdh = t->sgdh;
    l.Rs = t->xhrs;
    l.Fwy = t->fwy;
}

// Quantities are typed decimals: what is left after a subtraction is kept to
// the places a quantity is typed with, not a binary remainder like 2.9999999.
double quantityOf(double v)
{
    // Rounds to six decimal places: 3.3 - 1.1 gives 2.1999999999999997 in binary and becomes 2.2.
    return std::round(v * 1e6) / 1e6;
}

constexpr double QuantityTolerance = 1e-9;

const QString LineGone = QStringLiteral("此消费记录已经不在了，请重新选择！");

// The line as it stands now on its table: another workstation may have
// changed or moved it since the screen showed it.
std::optional<ConsumptionLine> lineNow(db::Database &db, const ConsumptionLine &shown)
{
    // The key finds a line even after a move, but a line now on another table counts as gone,
    // because callers have checked only the shown table. They go on with the stored quantity and
    // price, not the screen's.
    std::optional<ConsumptionLine> l = OpenLines::byIid(db, shown.iid);
    if (l && l->Fjh != shown.Fjh) return std::nullopt;
    return l;
}

} // namespace

QStringList reasons(db::Database &db, ReasonKind kind)
{
    QStringList out;
    Query q(db, QStringLiteral("select nr from tdyyb where bz=:bz order by iid"));
    q.bind(QStringLiteral("bz"), kindCode(kind)).exec();
    while (q.next()) out << q.text(QStringLiteral("nr"));
    return out;
}

bool namesReturnOrGift(const QString &xmmcbz)
{
    // Looser than isReturn and isGift: the words may stand anywhere in the text, not only as its
    // ending.
    return xmmcbz.contains(QStringLiteral("退单")) || xmmcbz.contains(QStringLiteral("赠送"));
}

bool isReturn(const ConsumptionLine &line)
{
    // The mark is in xmmcbz; Xmmc stays the bare item name, so returns and charged lines can be
    // matched by it.
    return line.xmmcbz.endsWith(ReturnSuffix);
}

bool isGift(const ConsumptionLine &line)
{
    return line.xmmcbz.endsWith(GiftSuffix);
}

Refusal refuseReturnOrGift(const ConsumptionLine &line)
{
    if (isReturn(line)) return QStringLiteral("项目名称为：") + line.Xmmc + QStringLiteral("已经退单了！");
    if (isGift(line)) return QStringLiteral("项目名称为：") + line.Xmmc + QStringLiteral("已经赠送了！");
    return std::nullopt;
}

double returnable(db::Database &db, const ConsumptionLine &line)
{
    // The first of two limits: what the table holds of this item at this price, with returns
    // counting as negative. It matters for returns without a line key: a line of 3 and such a
    // return of -2 leave 1, although the line's own sum is still 3.
    Query q(db, QStringLiteral("select sl,xmmcbz from ftxhmxlsb where fjh=:fjh and xmmc=:xmmc and yfhdj=:yfhdj"));
    q.bind(QStringLiteral("fjh"), line.Fjh).bind(QStringLiteral("xmmc"), line.Xmmc).bind(QStringLiteral("yfhdj"), line.Yfhdj);
    q.exec();
    // Gifts keep their quantity at amount zero, so counting them would let goods that were not
    // charged be given back for money.
    double onTable = 0;
    while (q.next())
        if (!q.text(QStringLiteral("xmmcbz")).contains(GiftSuffix)) onTable += q.real(QStringLiteral("sl"));
    // Its own returns, wherever a move took them: another line of the item
    // does not widen what this one can give back.
    Query own(db, QStringLiteral("select sl from ftxhmxlsb where tdiid=:iid"));
    own.bind(QStringLiteral("iid"), line.iid).exec();
    // The second limit: the line's quantity less its own returns. With lines of 3 and 2 and one
    // returned from the first, the table has 4 left but the first line only 2.
    double ofLine = line.Sl;
    while (own.next()) ofLine += own.real(QStringLiteral("sl"));
    return quantityOf(std::min(ofLine, onTable));
}

Refusal refuseDeletingReturned(db::Database &db, const ConsumptionLine &line)
{
    // Only a charged line can have returns that depend on it. If it went first, its return would
    // stay behind as a bare negative amount on the bill.
    if (isReturn(line) || isGift(line)) return std::nullopt;
    // Its own returns, wherever a move took them; a return stored without
    // its line's key (before returns kept it, or reopened) may be this
    // line's, so any such return of the item at its price on the table counts.
    Query q(db, QStringLiteral("select count(*) as n from ftxhmxlsb where tdiid=:iid or (tdiid is null and fjh=:fjh "
                               "and xmmc=:xmmc and yfhdj=:yfhdj and xmmcbz=:xmmcbz)"));
    q.bind(QStringLiteral("iid"), line.iid).bind(QStringLiteral("fjh"), line.Fjh).bind(QStringLiteral("xmmc"), line.Xmmc);
    q.bind(QStringLiteral("yfhdj"), line.Yfhdj).bind(QStringLiteral("xmmcbz"), line.Xmmc + ReturnSuffix).exec();
    if (db::scalarInt(q) == 0) return std::nullopt;
    return QStringLiteral("项目名称为：") + line.Xmmc + QStringLiteral("已有退单，请先删除其退单记录！");
}

double giftable(db::Database &db, const ConsumptionLine &line)
{
    if (refuseReturnOrGift(line)) return 0;
    // returnable can fall below zero, which is raised to 0 here. A line of 3 with 2 returned
    // leaves 1 to give away.
    return std::max(0.0, std::min(line.Sl, returnable(db, line)));
}

Refusal returnLine(db::Database &db, const ConsumptionLine &returned, const QString &quantity, const QString &reason,
                   const LineAuthor &who)
{
    // A blank quantity is refused here, whereas giftLine takes it as 1. Parsing comes before the
    // transaction, so a typing error touches no row.
    if (quantity.trimmed().isEmpty()) return EmptyReturnQuantity;
    const auto typed = TypedNumber::read(quantity);
    if (!typed) return notANumber(quantity);
    const double n = *typed;
    if (n <= 0) return QStringLiteral("退单数量必须大于零！");

    db::Transaction t(db);
    if (OrderEntry::Refusal r = OrderEntry::refuseUnlessOpen(db, t, returned.Fjh)) return r;
    const auto line = lineNow(db, returned);
    if (!line) return LineGone;
    if (Refusal r = refuseReturnOrGift(*line)) return r;
    // Never more back than the table was charged for: a mistyped quantity
    // would pay out money at checkout.
    const double left = returnable(db, *line);
    if (n > left + QuantityTolerance) return QStringLiteral("退单数量不能超过未退数量：%1").arg(QString::number(left));
    keepReason(db, ReasonKind::Return, reason);
    ConsumptionLine l;
    l.Fjh = line->Fjh;
    // The opening's details come from the table as it stands now, while reallsh below stays that
    // of the line given back.
    fromTable(l, TableBoard::table(db, line->Fjh));
    l.reallsh = line->reallsh;
    l.Djsj = who.now;
    l.Djrq = who.now.date();
    l.Czy = who.operatorName;
    l.Xmmc = line->Xmmc;
    l.xmmcbz = line->Xmmc + ReturnSuffix;
    l.Pyjsm = line->Pyjsm;
    // The quantity is negative and the price stays positive, so the amount turns negative: 2
    // returned at 12.50 store -2 and -25.00.
    l.Sl = -n;
    l.dw = line->dw;
    l.Yfhdj = line->Yfhdj;
    l.Xsje = l.Zkhje = -line->Yfhdj.times(n);
    l.Zkd = 10;
    l.zkdj = line->Yfhdj;
    l.Dyf = QStringLiteral("否");
    l.dl = line->dl;
    l.xl = line->xl;
    l.bz = reason;
    // returnable and refuseDeletingReturned find the return by this key, even after it has moved
    // to another table. The original line itself is left unchanged.
    l.returnOf = line->iid;
    OpenLines::append(db, l);
    t.commit();
    return std::nullopt;
}

Refusal giftLine(db::Database &db, const ConsumptionLine &line, const QString &quantity, const QString &reason)
{
    const QString text = quantity.trimmed().isEmpty() ? QStringLiteral("1") : quantity;
    const auto typed = TypedNumber::read(text);
    if (!typed) return notANumber(quantity);
    const double n = *typed;
    if (n <= 0) return QStringLiteral("赠送数量必须大于零！");

    db::Transaction t(db);
    if (OrderEntry::Refusal r = OrderEntry::refuseUnlessOpen(db, t, line.Fjh)) return r;
    const auto now = lineNow(db, line);
    if (!now) return LineGone;
    if (Refusal r = refuseReturnOrGift(*now)) return r;
    const double left = giftable(db, *now);
    if (n > left + QuantityTolerance) return QStringLiteral("赠送数量不能超过可赠送数量：%1").arg(QString::number(left));
    keepReason(db, ReasonKind::Gift, reason);
    // Decides between converting and splitting. From a line of 3, a gift of 3 leaves 0 and turns
    // the line itself into the gift; a gift of 1 leaves 2 charged and adds a gift line of 1. If 1
    // of the 3 was returned, at most 2 can be given, and the remaining 1 balances the return.
    const double rest = quantityOf(now->Sl - n);
    if (rest <= QuantityTolerance) {
        // The line keeps its key and full quantity; only the amounts become zero.
        Query(db, QStringLiteral("update ftxhmxlsb set tdyy=:tdyy,xmmcbz=:xmmcbz,sl=:sl,xsje=:xsje,zkhje=:zkhje,bz=:bz "
                                 "where iid=:iid"))
            .bind(QStringLiteral("tdyy"), reason)
            .bind(QStringLiteral("xmmcbz"), now->Xmmc + GiftSuffix)
            .bind(QStringLiteral("sl"), now->Sl)
            .bind(QStringLiteral("xsje"), Money())
            .bind(QStringLiteral("zkhje"), Money())
            .bind(QStringLiteral("bz"), reason)
            .bind(QStringLiteral("iid"), now->iid)
            .exec();
    } else {
        const Money amount = now->Yfhdj.times(rest);
        Query(db, QStringLiteral("update ftxhmxlsb set sl=:sl,xsje=:xsje,zkhje=:zkhje where iid=:iid"))
            .bind(QStringLiteral("sl"), rest)
            .bind(QStringLiteral("xsje"), amount)
            .bind(QStringLiteral("zkhje"), amount)
            .bind(QStringLiteral("iid"), now->iid)
            .exec();
        // The copy carries over the original's operator, entry time and opening details; quantity,
        // amounts, mark and reason are replaced.
        ConsumptionLine g = *now;
        g.Sl = n;
        g.Xsje = g.Zkhje = Money();
        g.xmmcbz = now->Xmmc + GiftSuffix;
        g.tdyy = g.bz = reason;
        OpenLines::append(db, g);
    }
    t.commit();
    return std::nullopt;
}

QStringList packageNames(db::Database &db)
{
    QStringList out;
    Query q(db, QStringLiteral("select tcmc from tcmlb order by iid"));
    q.exec();
    while (q.next()) out << q.text(QStringLiteral("tcmc"));
    return out;
}

Refusal applyPackage(db::Database &db, const QString &fjh, const QString &packageName, const QString &count, bool cover,
                     const LineAuthor &who, PackageHandOver *applied)
{
    if (packageName.isEmpty()) return NoPackageChosen;
    const QString typed = count.trimmed().isEmpty() ? QStringLiteral("1") : count.trimmed();
    bool ok = false;
    // Packages are counted in whole numbers, so "1.5" is refused as not a number.
    const int n = typed.toInt(&ok);
    if (!ok) return notANumber(count);

    db::Transaction t(db);
    if (OrderEntry::Refusal r = OrderEntry::refuseUnlessOpen(db, t, fjh)) return r;
    PackageHandOver p;
    p.applied = true;
    p.count = n;
    p.fjh = fjh;
    Query header(db, QStringLiteral("select tcmc,tcje from tcmlb where tcmc=:tcmc order by iid"));
    header.bind(QStringLiteral("tcmc"), packageName).exec();
    if (header.next()) {
        p.name = header.text(QStringLiteral("tcmc"));
        p.commission = Money::fromDouble(header.real(QStringLiteral("tcje")));
    }
    header.raw().finish();
    // Has to come before the items are appended, or it would delete them too. Being in the same
    // transaction, the old lines survive if a later step fails.
    if (cover) Query(db, QStringLiteral("delete from ftxhmxlsb where fjh=:fjh")).bind(QStringLiteral("fjh"), fjh).exec();
    const std::optional<TableRow> table = TableBoard::table(db, fjh);
    if (table) p.zdlsh = table->zdlsh;

    struct Item {
        QString xmmc, pyjsm, dw, dl, xl;
        double sl;
        Money yfhdj;
    };
    QList<Item> items;
    // All items are read into a list first, so this query is finished before append runs its own
    // statements.
    Query q(db, QStringLiteral("select xmmc,pyjsm,dw,dl,xl,sl,yfhdj from tcszb where tcmc=:tcmc order by iid"));
    q.bind(QStringLiteral("tcmc"), packageName).exec();
    while (q.next())
        items << Item{q.text(QStringLiteral("xmmc")), q.text(QStringLiteral("pyjsm")), q.text(QStringLiteral("dw")),
                      q.text(QStringLiteral("dl")),   q.text(QStringLiteral("xl")),    q.real(QStringLiteral("sl")),
                      q.money(QStringLiteral("yfhdj"))};
    for (const Item &i : items) {
        // The list value is that of one package, while the lines below are multiplied by the
        // count. An item of 2 at 5.00 with count 3 adds 10.00 here and stores a line of 6 for
        // 30.00.
        p.listValue += i.yfhdj.times(i.sl);
        ConsumptionLine l;
        l.Fjh = fjh;
        fromTable(l, table);
        // Relies on fromTable having filled Zdlsh just before.
        l.reallsh = l.Zdlsh;
        l.Djsj = who.now;
        l.Djrq = who.now.date();
        l.Czy = who.operatorName;
        l.Xmmc = l.xmmcbz = i.xmmc;
        l.Pyjsm = i.pyjsm;
        l.dw = i.dw;
        l.dl = i.dl;
        l.xl = i.xl;
        l.Sl = i.sl * n;
        l.Yfhdj = i.yfhdj;
        l.Xsje = l.Zkhje = i.yfhdj.times(i.sl * n);
        l.Zkd = 10;
        l.Dyf = QStringLiteral("否");
        // The new keys are collected in item order, so the hand-over can name the lines that came
        // from the package.
        p.lines << OpenLines::append(db, l);
    }
    t.commit();
    // Filled only after the commit, so a refusal or an error leaves the caller's value as it was;
    // a null pointer means that the caller doesn't need it.
    if (applied) *applied = p;
    return std::nullopt;
}

}
