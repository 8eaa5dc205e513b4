/*
 * Prices the item lines gathered for a workstation and works out what a checkout charges, takes
 * off or gives back. Pricing follows one path: ruleFor picks a rate from the payment method and
 * the rates at hand, priced computes exact values per line, and applyRate writes them to the work
 * table. The card look-up, the credit unit choice and the manual rate all enter that path through
 * price. The shared state is the set of work rows in the database: zkhje is computed from xsje
 * each time, so a new pricing replaces the last one instead of adding to it. Unusable typed
 * amounts and rates outside the range are thrown as CheckoutRefused, while lookUpCard reports its
 * own refusals in its result.
 */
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

// The column name is spliced into the statement because a bound value cannot stand for a column,
// so callers must pass fixed names and not typed text.
Money sumOf(db::Database &db, const QString &column, const QString &workstation)
{
    Query q(db, QStringLiteral("select sum(") + column + QStringLiteral(") from ftjzmxlsb where workstation = :ws"));
    q.bind(QStringLiteral("ws"), workstation).exec();
    return db::scalarMoney(q);
}

// Item names are matched without outer blanks or case, so " Tea" and "tea" share one entry.
// Filling and reading the item hash must both go through this key.
QString key(const QString &xmmc)
{
    return xmmc.trimmed().toCaseFolded();
}

}

QString plainNumber(double v)
{
    // Fifteen significant digits hide binary noise and drop trailing zeros: 8.8 prints as "8.8"
    // and 10.0 as "10".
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

namespace {

// Expects an executed query that selected LineColumns, since the fields are read by those names.
QList<Line> readLines(Query &q)
{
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
        // A NULL zkd counts as 10, full price, so applyRate sees no change in such a row when it
        // is priced at 10 again.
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

// Ends in "from " so that the caller appends the table. A column added to readLines must be added
// here too.
const QString LineColumns = QStringLiteral("select iid, fjh, xmmc, xmmcbz, dl, zdlsh, reallsh, sgdh, bz, sl, zkd, yfhdj, "
                                           "xsje, zkhje, zkdj, djsj from ");

QHash<QString, Item> readItems(Query &q)
{
    QHash<QString, Item> out;
    while (q.next()) {
        const QString k = key(q.text(QStringLiteral("xmmc")));
        // The first row of a name wins. With the queries' order by iid, that is the one with the
        // lowest iid.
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

// Ends in "in ", so a parenthesised subselect of item names has to follow.
const QString ItemColumns = QStringLiteral("select xmmc, Sfcyyf, sfcyjf, Sfcykc, Ygtc from sfxmb where xmmc in ");

}

QList<Line> lines(db::Database &db, const QString &workstation)
{
    return lines(db, BillWork{QStringLiteral("ftjzmxlsb"), workstation});
}

// The order by iid gives callers a stable sequence. The table name comes from the work
// description, the workstation is bound.
QList<Line> lines(db::Database &db, const BillWork &work)
{
    Query q(db, LineColumns + SettledBill::workTable(work) + QStringLiteral(" where workstation = :ws order by iid"));
    q.bind(QStringLiteral("ws"), work.workstation).exec();
    return readLines(q);
}

QList<Line> settledLines(db::Database &db, const QString &reallsh)
{
    Query q(db, LineColumns + QStringLiteral("ftxhmxb where reallsh = :n order by iid"));
    q.bind(QStringLiteral("n"), reallsh).exec();
    return readLines(q);
}

QHash<QString, Item> items(db::Database &db, const QString &workstation)
{
    return items(db, BillWork{QStringLiteral("ftjzmxlsb"), workstation});
}

QHash<QString, Item> items(db::Database &db, const BillWork &work)
{
    Query q(db, ItemColumns + QStringLiteral("(select xmmc from ") + SettledBill::workTable(work) +
                    QStringLiteral(" where workstation = :ws) order by iid"));
    q.bind(QStringLiteral("ws"), work.workstation).exec();
    return readItems(q);
}

QHash<QString, Item> settledItems(db::Database &db, const QString &reallsh)
{
    Query q(db, ItemColumns + QStringLiteral("(select xmmc from ftxhmxb where reallsh = :n) order by iid"));
    q.bind(QStringLiteral("n"), reallsh).exec();
    return readItems(q);
}

// A name without an entry yields a default-constructed Item, so callers need no separate check for
// unknown items.
Item itemOf(const QHash<QString, Item> &items, const QString &xmmc)
{
    return items.value(key(xmmc));
}

Money due(const Money &amount)
{
    return RoundToDecimals(amount, 2);
}

Money grossTotal(db::Database &db, const QString &workstation)
{
    return sumOf(db, QStringLiteral("xsje"), workstation);
}

Money discountedTotal(db::Database &db, const QString &workstation)
{
    return sumOf(db, QStringLiteral("zkhje"), workstation);
}

// At most one rate applies, tested in the order manual, card, credit unit. A rate that is present
// but does not suit the method is passed over, and with no match the default RateRule stands. Only
// manual and credit unit rates also reduce the unit price; a card rate leaves zkdj alone.
RateRule ruleFor(int method, const Rates &rates)
{
    namespace PM = PaymentMethod;
    RateRule r;
    if (PM::takesManualDiscount(method) && rates.manual) {
        r.rate = *rates.manual;
        r.unitPrice = true;
    } else if ((PM::isCard(method) || method == PM::SecondGap) && rates.card) {
        r.rate = *rates.card;
    } else if (method == PM::CreditAccount && rates.unit) {
        r.rate = *rates.unit;
        r.unitPrice = true;
    }
    return r;
}

namespace {

// A line's values under a rule, before they go to the fen.
struct Priced {
    double zkd;
    Money zkhje, zkdj;
};

// Returns one entry per line in the same order, which applyRate relies on to pair them by index.
// The rate is checked before any line, so a rate out of range stops even a bill on which nothing
// can be discounted.
QList<Priced> priced(const QList<Line> &lines, const QHash<QString, Item> &items, const RateRule &rule)
{
    if (!TypedNumber::isRate(rule.rate)) throw CheckoutRefused(RateRangeMessage(QString()));
    QList<Priced> out;
    for (const Line &l : lines) {
        // Items not open to discount and lines with a quantity of zero keep their full xsje and
        // unit price, and are marked 10 whatever the rule says.
        if (!itemOf(items, l.xmmc).discount || l.sl == 0) {
            out.append({10, l.xsje, l.zkdj});
            continue;
        }
        // A unit price after discount is charged as it stands: to the fen.
        out.append({rule.rate, l.xsje.discounted(rule.rate),
                    rule.unitPrice ? RoundToDecimals(l.zkdj.discounted(rule.rate), 2) : l.zkdj});
    }
    return out;
}

}

// Gives the same exact sum as applyRate without writing to the work rows.
Money pricedTotal(const QList<Line> &lines, const QHash<QString, Item> &items, const RateRule &rule)
{
    Money sum;
    for (const Priced &p : priced(lines, items, rule)) sum += p.zkhje;
    return sum;
}

// Everything is read and priced before the first update, so a refused rate leaves the rows
// untouched. The returned sum is the exact one, not yet rounded; pass it through due for the
// amount to the fen. With unitPrice set, a second run lowers zkdj again, because zkdj is computed
// from its own stored value.
Money applyRate(db::Database &db, const BillWork &work, const RateRule &rule)
{
    const QString table = SettledBill::workTable(work);
    const QList<Line> all = lines(db, work);
    const QList<Priced> rated = priced(all, items(db, work), rule);
    QList<Money> exact;
    Money sum;
    for (const Priced &p : rated) {
        exact << p.zkhje;
        sum += p.zkhje;
    }
    // The lines add up to the bill's sum to the fen; only a line that
    // changes is written.
    const QList<Money> fen = Money::partsToFen(exact);
    Query up(db, QStringLiteral("update ") + table +
                     QStringLiteral(" set zkd = :zkd, zkhje = :zkhje, zkdj = :zkdj where iid = :iid and workstation = :ws"));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Line &l = all.at(i);
        const Priced &p = rated.at(i);
        if (p.zkd == l.zkd && fen.at(i) == l.zkhje && p.zkdj == l.zkdj) continue;
        up.bind(QStringLiteral("zkd"), p.zkd).bind(QStringLiteral("zkhje"), fen.at(i)).bind(QStringLiteral("zkdj"), p.zkdj);
        up.bind(QStringLiteral("iid"), l.iid).bind(QStringLiteral("ws"), work.workstation).exec();
    }
    return sum;
}

Money price(db::Database &db, const QString &workstation, int method, const Rates &rates)
{
    RateRule rule = ruleFor(method, rates);
    // Pricing can run many times while the bill is open, so the unit price must stay as it is: at
    // rate 8, a zkdj of 100 would become 80 and then 64.
    rule.unitPrice = false;
    return applyRate(db, BillWork{QStringLiteral("ftjzmxlsb"), workstation}, rule);
}

// A blank box means no discount and reads as 0. The message names the box after its role, since
// with cash and voucher the same box holds the voucher part.
Money givenOff(int method, const QString &text)
{
    const QString typed = text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed();
    const bool voucher = PaymentMethod::handling(method) == PaymentMethod::Handling::CashAndVoucher;
    const QString box = voucher ? QStringLiteral("赠卷金额") : QStringLiteral("优惠金额");
    const QString why = TypedNumber::refusal(TypedNumber::Kind::Amount, typed, box);
    if (!why.isEmpty()) throw CheckoutRefused(why, CheckoutRefused::Then::FocusDiscount);
    // The dereference relies on refusal having accepted this same text just above.
    return *TypedNumber::readMoney(typed);
}

// Three outcomes must be kept apart: no invoice asked gives zero, asked with a blank box gives
// nullopt, and an unusable amount throws with the focus on the invoice box.
std::optional<Money> invoiceAmount(bool asked, const QString &text)
{
    if (!asked) return Money();
    if (text.trimmed().isEmpty()) return std::nullopt;
    const QString why = TypedNumber::refusal(TypedNumber::Kind::Amount, text, QStringLiteral("发票金额"));
    if (!why.isEmpty()) throw CheckoutRefused(why, CheckoutRefused::Then::FocusInvoice);
    return TypedNumber::readMoney(text);
}

// Only the amount is rounded, before the discount comes off: 99.996 less 10 is 100.00 - 10 =
// 90.00.
Money afterDiscount(const Money &amount, const Money &discount)
{
    // A gross total is due to the fen, as the settlement charges it.
    return due(amount) - discount;
}

// A voucher is part of the payment and does not lower the charge. With 100 due and 30 in the box,
// cash and voucher charges 100, other methods 70.
Money charged(int method, const Money &amount, const Money &discount)
{
    if (PaymentMethod::handling(method) == PaymentMethod::Handling::CashAndVoucher) return due(amount);
    return afterDiscount(amount, discount);
}

void checkDiscount(const Money &due, const Money &discount)
{
    // The first test lets a zero discount pass on a negative bill; with -20 due, 0 > -20 alone
    // would refuse it.
    if (discount > Money() && discount > due) throw CheckoutRefused(QStringLiteral("优惠金额不能大于应收金额！"));
}

// Gives nullopt when a text does not parse or the discount is finer than a fen. The discount comes
// off for every method here, vouchers included: 100 received on 80 due with 10 off gives 30. Too
// little received gives a negative result.
std::optional<Money> change(const QString &received, const QString &due, const QString &discount)
{
    const auto r = Money::parse(received);
    const auto d = Money::parse(due);
    const auto off = Money::parse(discount);
    if (!r || !d || !off || !TypedNumber::isToTheFen(*off)) return std::nullopt;
    return RoundToDecimals(*r - afterDiscount(*d, *off), 2);
}

// Needs kbz to be "是" and sfcsk to be anything else, so an empty sfcsk still counts as stored
// value.
bool isStoredValue(const QString &kbz, const QString &sfcsk)
{
    return kbz.trimmed() == QStringLiteral("是") && sfcsk.trimmed() != QStringLiteral("是");
}

// For card methods and SecondGap this also reprices the work rows, on success and on refusal
// alike. Other methods only get the card's details, and the rows stay as they are.
CardLookup lookUpCard(db::Database &db, const QString &workstation, const QString &card, int method)
{
    const bool prices = PaymentMethod::isCard(method) || method == PaymentMethod::SecondGap;
    // A card that cannot pay takes no rate of a card looked up before it.
    const auto refused = [&](CardLookup r) {
        // Empty rates make ruleFor fall back to its default rule, which overwrites the discounted
        // amounts left by an earlier card.
        if (prices) price(db, workstation, method, {});
        return r;
    };
    CardLookup r;
    Query c(db, QStringLiteral("select iid, khkh, khmc, ye, klx, kbz, sfcsk from fkb where khkh = :khkh"));
    c.bind(QStringLiteral("khkh"), card.trimmed()).exec();
    if (!c.next()) {
        r.refusal = QStringLiteral("不存在此会员卡号！");
        r.clearCard = true;
        return refused(r);
    }
    r.card = CardHistory::ofCard(c);
    r.name = c.text(QStringLiteral("khmc"));
    r.balance = c.money(QStringLiteral("ye"));
    r.memberType = c.text(QStringLiteral("klx"));
    const bool stored = isStoredValue(c.text(QStringLiteral("kbz")), c.text(QStringLiteral("sfcsk")));

    Query t(db, QStringLiteral("select Zk, Sfymm from fyklxb where Klx = :klx order by iid"));
    t.bind(QStringLiteral("klx"), r.memberType).exec();
    // A card whose type has no row in fyklxb is priced at 10, and its discount text and password
    // flag keep their defaults.
    double rate = 10;
    if (t.next()) {
        rate = t.real(QStringLiteral("Zk"));
        // Checked before the method is considered, so a bad member rate refuses the card even
        // where it would not set the price.
        if (!TypedNumber::isRate(rate)) {
            r.refusal = memberRateRefusal(r.memberType, rate);
            return refused(r);
        }
        r.discount = plainNumber(rate);
        r.needsPassword = t.boolean(QStringLiteral("Sfymm"));
    }
    if (!prices) return r;
    // StoredValueCard takes only stored value cards and OtherCard only the rest; SecondGap passes
    // both tests with either kind.
    if (method == PaymentMethod::StoredValueCard && !stored) {
        r.refusal = QStringLiteral("此卡不是储值卡！");
        return refused(r);
    }
    if (method == PaymentMethod::OtherCard && stored) {
        r.refusal = QStringLiteral("此卡不是非储值卡！");
        return refused(r);
    }
    Rates rates;
    rates.card = rate;
    r.discountedTotal = price(db, workstation, method, rates);
    r.discounted = true;
    r.rate = rate;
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

// Undoes the "code name" form built by creditUnitItems by cutting at the first blank: "012 North"
// gives "012". It relies on codes that hold no blank themselves; an item without a blank is
// returned whole.
QString creditUnitCode(const QString &item)
{
    const qsizetype blank = item.indexOf(u' ');
    return blank < 0 ? item : item.left(blank);
}

// An unknown code gives nullopt, while a known unit with a NULL zkd gives 10. A stored rate out of
// range throws.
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
    // Both values go in with one arg call, so a "%2" inside the member type is not taken for a
    // placeholder.
    return QStringLiteral("会员类型“%1”的折扣%2不在0到10之间，不能按它结帐，请先在会员类型设置中改正！")
        .arg(memberType, plainNumber(rate));
}

QString unitRateRefusal(const QString &unitCode, double rate)
{
    return QStringLiteral("签单单位“%1”的折扣%2不在0到10之间，不能按它结帐，请先在签单单位设置中改正！")
        .arg(unitCode, plainNumber(rate));
}

// An unknown unit is priced at 10. A refused rate throws before any work row changes.
Money chooseCreditUnit(db::Database &db, const QString &workstation, const QString &item)
{
    Rates rates;
    rates.unit = creditUnitRate(db, creditUnitCode(item)).value_or(10);
    return price(db, workstation, PaymentMethod::CreditAccount, rates);
}

// Passing no rate takes an earlier manual discount off the rows again, since no card or unit rate
// is supplied here. A method that takes no manual discount ignores the rate and is priced by the
// default rule.
Money applyManualRate(db::Database &db, const QString &workstation, int method, std::optional<double> rate)
{
    Rates rates;
    rates.manual = rate;
    return price(db, workstation, method, rates);
}

}
