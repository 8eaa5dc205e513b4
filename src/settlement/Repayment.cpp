/*
 * Settles a bill again that was left owing or charged to a unit, and answers the look-ups made
 * before that. Of the functions outside the anonymous namespace only repay writes: it checks the
 * form, opens a transaction, has takeBill mark the header, and hands over to repayPlain or
 * repayByCard. Both stage the bill's lines in ftqdbj under the workstation, work on those rows,
 * rewrite the header and clear the rows last. A failure on the way leaves through a
 * CheckoutRefused, so the commit is reached only when the steps before it succeeded.
 */
#include "settlement/Repayment.h"

#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/report/RowSource.h"
#include "settlement/CardPayment.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Reopening.h"
#include "settlement/SettledBill.h"

using db::Query;
using PaymentMethod::Handling;

namespace Repayment {

namespace {

// Handed to SettledBill and CheckoutWork through BillWork, while the SQL in this file spells the
// same table out. Changing the name in one place alone would split the work over two tables.
const QString Staging = QStringLiteral("ftqdbj");
// The two states of sfybz in ftxhhzb: openDebtBills lists bills at No, and takeBill moves a bill
// from No to Yes.
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

[[noreturn]] void refuse(const QString &message)
{
    throw CheckoutRefused(message);
}

// The jzfs text an owing bill of this kind still carries. It is part of takeBill's guard, so a
// debt repayment cannot take a credit bill, nor the other way round.
QString owedMethod(RepaymentKind kind)
{
    return kind == RepaymentKind::Debt ? PaymentMethod::owed() : PaymentMethod::text(PaymentMethod::CreditAccount);
}

// Reads the staged lines for the print, so it must run before clearWork. The rows show whatever
// has been stamped by then, which is why the two repayments call it at different points. The order
// goes into the SQL as text and must be a column list such as orderOf gives; iid at the end
// settles ties.
std::shared_ptr<report::RecordRows> snapshot(db::Database &db, const QString &ws, const QString &order)
{
    Query q(db, QStringLiteral("select ") + SettledBill::lineColumns().join(u',') +
                    QStringLiteral(" from ftqdbj where workstation = :ws order by ") + order + QStringLiteral(", iid"));
    q.bind(QStringLiteral("ws"), ws).exec();
    return std::make_shared<report::RecordRows>(report::RecordRows::fromQuery(q));
}

// The header's values from before the repayment. takeBill fills the fields by position, so their
// order here must match its return statement.
struct OldHeader {
    QString fjh, fjmc, khkh;
    QDateTime djsj;
    QDate djrq;
    Money xsje, zkhje;
};

// Marks the bill repaid first: the guarded update holds the header for this
// repayment, and a second one of the same bill finds nothing to mark.
OldHeader takeBill(db::Database &db, RepaymentKind kind, const QString &bill)
{
    Query mark(db, QStringLiteral("update ftxhhzb set sfybz = :yes where reallsh = :n and jzfs = :owed and sfybz = :no"));
    mark.bind(QStringLiteral("yes"), Yes).bind(QStringLiteral("n"), bill).bind(QStringLiteral("owed"), owedMethod(kind));
    mark.bind(QStringLiteral("no"), No).exec();
    // Anything but one changed row means the guard did not hold: the bill is unknown, owes under
    // another method or is already marked. The count that follows tells the cases apart, since a
    // header with this number at Yes was repaid and none at all means it changed.
    if (mark.rowsAffected() != 1) {
        // Repaid already, or reopened by another workstation meanwhile.
        Query still(db, QStringLiteral("select count(*) from ftxhhzb where reallsh = :n and sfybz = :yes"));
        still.bind(QStringLiteral("n"), bill).bind(QStringLiteral("yes"), Yes).exec();
        if (db::scalarInt(still) == 0) refuse(Reopening::changedElsewhere());
        refuse(QStringLiteral("此单据已经补交过了，不能重复补交！"));
    }
    Query q(db, QStringLiteral("select fjh, fjmc, khkh, djsj, djrq, xsje, zkhje from ftxhhzb where reallsh = :n"));
    q.bind(QStringLiteral("n"), bill).exec();
    q.next();
    return {q.text(QStringLiteral("fjh")),        q.text(QStringLiteral("fjmc")), q.text(QStringLiteral("khkh")),
            q.dateTime(QStringLiteral("djsj")),   q.date(QStringLiteral("djrq")), q.money(QStringLiteral("xsje")),
            q.money(QStringLiteral("zkhje"))};
}

// Puts the new method, the trail and today's date on this workstation's staged rows. The trail and
// the method are joined in bz. A null cashier leaves jzr as it was, and fullRate sets zkd back to
// 10.
void stampStaged(db::Database &db, const QString &ws, const QString &method, const QString &trail,
                 const QDate &today, const QString *cashier, bool fullRate)
{
    QString sql = QStringLiteral("update ftqdbj set jzfs = :jzfs, bz = :bz, djrq = :djrq");
    if (cashier) sql += QStringLiteral(", jzr = :jzr");
    if (fullRate) sql += QStringLiteral(", zkd = 10");
    Query q(db, sql + QStringLiteral(" where workstation = :ws"));
    q.bind(QStringLiteral("jzfs"), method).bind(QStringLiteral("bz"), trail + method).bind(QStringLiteral("djrq"), today);
    // Bound under the same condition that added the placeholder to the SQL; the two tests must
    // stay alike.
    if (cashier) q.bind(QStringLiteral("jzr"), *cashier);
    q.bind(QStringLiteral("ws"), ws).exec();
}

// The same stamps on the settled lines in ftxhmxb, found by bill number. jzr is not touched here.
void stampSettled(db::Database &db, const QString &bill, const QString &method, const QString &trail,
                  const QDate &today, bool fullRate)
{
    Query q(db, QStringLiteral("update ftxhmxb set jzfs = :jzfs, bz = :bz, djrq = :djrq") +
                    (fullRate ? QStringLiteral(", zkd = 10") : QString()) + QStringLiteral(" where reallsh = :n"));
    q.bind(QStringLiteral("jzfs"), method).bind(QStringLiteral("bz"), trail + method).bind(QStringLiteral("djrq"), today);
    q.bind(QStringLiteral("n"), bill).exec();
}

// Fills the header fields both repayments treat alike, on top of what fromLines delivered. Callers
// must set their own values afterwards: repayByCard, for one, replaces the zkd of 10 with the
// card's rate.
void fillCommon(BillHeader &h, const RepaymentForm &f, const OldHeader &old, const CheckoutContext &ctx,
                const QString &method, const Money &invoice)
{
    // A table number or name left empty on the form keeps the one the bill had.
    h.fjh = f.tableNumber.isEmpty() ? old.fjh : f.tableNumber;
    h.fjmc = f.tableName.isEmpty() ? old.fjmc : f.tableName;
    h.reallsh = f.bill;
    // The party dined when it dined: a repayment settles later, it does not
    // move the bill's start time.
    h.djsj = old.djsj;
    h.jzsj = ctx.now;
    h.djrq = ctx.now.date();
    h.nyf = ctx.now.toString(QStringLiteral("yyyyMM"));
    h.zkd = 10;
    h.lsxje = Money();
    h.fpje = invoice;
    h.jzfs = method;
}

// Cash-like and cash-plus-voucher repayments. A debt is charged at the price
// of the method it is settled with now, its gross amounts; a credit bill
// keeps what its unit's rate charged, which is what it owes.
void repayPlain(db::Database &db, const RepaymentForm &f, const CheckoutContext &ctx, const OldHeader &old,
                const Money &discount, const Money &invoice, SettledCheckout &r)
{
    const bool debt = f.kind == RepaymentKind::Debt;
    const bool voucher = PaymentMethod::handling(f.method) == Handling::CashAndVoucher;
    const BillWork work{Staging, f.workstation};
    const QDate today = ctx.now.date();
    const QString trail = trailPrefix(f.kind, old.djrq, today);

    SettledBill::stage(db, work, f.bill);
    // Only a debt is priced again. The empty rates mean no member rate takes part, and
    // rewriteLines has to follow applyRate, which works on the staged rows.
    if (debt) {
        CheckoutWork::applyRate(db, work, CheckoutWork::ruleFor(f.method, {}));
        SettledBill::rewriteLines(db, work, f.bill);
    }
    // A debt's lines get the present operator and a zkd of 10. A credit bill passes null and
    // false, so its lines keep their cashier and their rate.
    stampStaged(db, f.workstation, r.methodText, trail, today, debt ? &ctx.operatorName : nullptr, debt);
    // The settled lines need stamps of their own: a debt's rewriteLines ran before the staged rows
    // were stamped, and a credit bill's lines are not rewritten at all.
    stampSettled(db, f.bill, r.methodText, trail, today, debt);
    r.lines = snapshot(db, f.workstation, SettledBill::orderOf(db, SettledBill::FirstLine::ByBigClass));

    // The class sums are those of the lines the bill charged.
    BillHeader h = SettledBill::fromLines(db, work, SettledBill::FirstLine::ByBigClass);
    fillCommon(h, f, old, ctx, r.methodText, invoice);
    if (debt) {
        // For a debt r.total is the old header's xsje, so the gross survives the repricing of the
        // lines.
        h.xsje = r.total;
    } else {
        // The gross of the three classes as quantity × price gives it.
        Query gross(db, QStringLiteral("select sum(xsje) from ftqdbj where workstation = :ws and dl in (:bar, :kitchen, "
                                       ":other)"));
        gross.bind(QStringLiteral("ws"), f.workstation).bind(QStringLiteral("bar"), QStringLiteral("吧台"));
        gross.bind(QStringLiteral("kitchen"), QStringLiteral("厨部")).bind(QStringLiteral("other"), QStringLiteral("其它"));
        gross.exec();
        // Lines whose dl is none of the three classes do not count towards this sum.
        h.xsje = db::scalarMoney(gross);
        // A unit chosen on the credit list replaces the bill's unit; a blank choice keeps the old
        // one.
        h.khkh = f.creditUnit.trimmed().isEmpty() ? old.khkh : f.creditUnit.trimmed();
    }
    // What the print says was taken, a debt's as a credit bill's.
    h.zkhje = r.charged = CheckoutWork::charged(f.method, r.due, discount);
    // The same amount lands in one of two fields, never both. With 20 entered, a cash-and-voucher
    // method stores zjje 20 and sgsryhje 0; any other method that comes here stores zjje 0 and
    // sgsryhje 20.
    h.zjje = voucher ? discount : Money();
    h.sgsryhje = voucher ? Money() : discount;
    SettledBill::rewriteHeader(db, h);
    SettledBill::clearWork(db, work);
}

// A debt repaid from a member card: the member's rate on the discountable
// lines, points on the lines as they were owed, the card's row and debit.
void repayByCard(db::Database &db, const db::Transaction &t, const RepaymentForm &f, const CheckoutContext &ctx,
                 const OldHeader &old, const Money &discount, const Money &invoice, SettledCheckout &r)
{
    // The card is checked before any line is staged, and the rate, balance and points rate used
    // below all come from this one result.
    const CardPayment::Card c = CardPayment::check(db, t, f.card, f.cardLookedUp, f.cardRate, f.password, f.method);
    const BillWork work{Staging, f.workstation};
    const QDate today = ctx.now.date();

    SettledBill::stage(db, work, f.bill);
    // Card number and date go on before the snapshot so that the printed lines carry them. Method
    // and trail follow only after it.
    Query(db, QStringLiteral("update ftqdbj set khkh = :k, djrq = :d where workstation = :ws"))
        .bind(QStringLiteral("k"), c.number)
        .bind(QStringLiteral("d"), today)
        .bind(QStringLiteral("ws"), f.workstation)
        .exec();
    // Points on the lines as they were owed; the card's rate prices them.
    const QHash<QString, CheckoutWork::Item> items = CheckoutWork::items(db, work);
    // Must be summed before applyRate changes the lines' zkhje. With a line of 60 whose item earns
    // points and one of 40 whose item does not, earning is 60.
    Money earning;
    for (const CheckoutWork::Line &l : CheckoutWork::lines(db, work))
        if (CheckoutWork::itemOf(items, l.xmmc).points) earning += l.zkhje;
    CheckoutWork::Rates rates;
    rates.card = c.rate;
    // Replaces the due that repay set from the owed total with the member's price. r.total and
    // r.totalText stay at what the bill owed.
    r.due = CheckoutWork::due(CheckoutWork::applyRate(db, work, CheckoutWork::ruleFor(f.method, rates)));
    r.sum = r.due;

    r.storedValue = f.method == PaymentMethod::StoredValueCard;
    // Checked here and not in repay, because the limit is the due at the member's rate, known only
    // now.
    CheckoutWork::checkDiscount(r.due, discount);
    r.charged = CheckoutWork::charged(f.method, r.due, discount);
    // The balance is enough when it covers what the card is debited.
    if (r.storedValue && c.balance < r.charged) refuse(QStringLiteral("会员余额不足,请先充值！"));

    // The stored-value card's print goes by small class, the other card's by
    // big class; the header's first line is the print's first line, with
    // the values of the owed bill, before the trail.
    const SettledBill::FirstLine order =
        r.storedValue ? SettledBill::FirstLine::BySmallClass : SettledBill::FirstLine::ByBigClass;
    r.lines = snapshot(db, f.workstation, SettledBill::orderOf(db, order));
    BillHeader h = SettledBill::fromLines(db, work, order);
    // An earning of 60 at a points rate of 0.5 books 30 points. The discount given off does not
    // reduce them, as earning was summed from the lines alone.
    r.points = earning.times(c.pointsRate).toDouble();
    CardPayment::bookPoints(db, f.bill, c, r.points, ctx.operatorName, today);
    const QString trail = trailPrefix(f.kind, old.djrq, today);
    // Stamped after the snapshot and fromLines, which want the old values, but before
    // rewriteLines, which takes the staged rows to the bill. fullRate is false so that the rate on
    // the lines stays.
    stampStaged(db, f.workstation, r.methodText, trail, today, &ctx.operatorName, false);

    fillCommon(h, f, old, ctx, r.methodText, invoice);
    h.khkh = c.number;
    h.xsje = r.total;
    h.zkd = c.rate;
    h.zkhje = r.charged;
    h.zjje = Money();
    // On the card path the amount given off goes to sgsryhje whatever the card, and zjje stays
    // zero.
    h.sgsryhje = discount;
    SettledBill::rewriteLines(db, work, f.bill);
    SettledBill::rewriteHeader(db, h);

    if (r.storedValue) {
        r.balanceBefore = c.balance;
        // A balance of 200 with 85 charged leaves 115. The check above has already refused a
        // charge larger than the balance, so this does not fall below zero.
        r.balanceAfter = c.balance - r.charged;
        CardPayment::debit(db, c, r.charged);
    }
    // Written for both kinds of card. With a card that is not debited, the two balances keep the
    // values they had in a fresh SettledCheckout.
    CardPayment::LedgerRow row;
    row.bill = f.bill;
    row.manualNumber = h.sgdh;
    row.operatorName = ctx.operatorName;
    row.branch = ctx.branch;
    row.charged = r.charged;
    row.gross = r.total;
    row.before = r.balanceBefore;
    row.after = r.balanceAfter;
    row.now = ctx.now;
    row.businessDate = ctx.businessDate;
    CardPayment::writeLedger(db, c, row);
    SettledBill::clearWork(db, work);

    r.card = c.number;
    r.memberName = c.name;
    r.memberType = c.klx;
    r.cardRate = c.rate;
    r.memberDiscount = CheckoutWork::plainNumber(c.rate);
}

} // namespace

// Both lists are built once and live on, so the returned reference stays valid. The debt list puts
// the owed text at FirstGap without shifting the other positions; the credit list ends just before
// OtherCard.
const QStringList &methods(RepaymentKind kind)
{
    static const QStringList debt = [] {
        QStringList l = PaymentMethod::texts();
        l[PaymentMethod::FirstGap] = PaymentMethod::owed();
        return l;
    }();
    static const QStringList credit = PaymentMethod::texts().mid(0, PaymentMethod::OtherCard);
    return kind == RepaymentKind::Debt ? debt : credit;
}

// The range is tested first, so the named positions are compared only for an entry that is in the
// list.
QString refusal(RepaymentKind kind, int method)
{
    namespace PM = PaymentMethod;
    if (kind == RepaymentKind::Debt) {
        if (method < 0 || method >= methods(kind).size()) return QStringLiteral("请先选择结帐方式！");
        if (method == PM::FirstGap || method == PM::CreditAccount) return QStringLiteral("不能选择这种结帐方式");
        if (method == PM::SecondGap) return QStringLiteral("请您先选择结帐方式");
        return QString();
    }
    if (method < 0 || method >= methods(kind).size()) return QString();
    if (method == PM::FirstGap) return QStringLiteral("请先选择一种结帐方式");
    if (method == PM::StoredValueCard || method == PM::SecondGap || method == PM::CreditAccount)
        return QStringLiteral("单位挂帐补帐不能选择这种结帐方式");
    return QString();
}

// The general text for failures that bring no explanation of their own: an invoice amount that
// cannot be used, or an exception that does not say why.
QString failureMessage(RepaymentKind kind, int method)
{
    return kind == RepaymentKind::CreditAccount ||
                   PaymentMethod::handling(method) == Handling::CashAndVoucher
               ? QStringLiteral("数据操作失败，请核对一下数据，再进行操作！")
               : QStringLiteral("消费失败，请核对一下数据后，再重新消费");
}

// A debt dated 1 March and repaid on 2 March gives "欠款结帐转F--> ", and the stamps append the method
// text directly after the trailing space.
QString trailPrefix(RepaymentKind kind, const QDate &billDay, const QDate &today)
{
    const QString day = billDay == today ? QStringLiteral("S") : QStringLiteral("F");
    return (kind == RepaymentKind::Debt ? QStringLiteral("欠款结帐转") : QStringLiteral("签单转")) + day +
           QStringLiteral("--> ");
}

// Selects by the same owed text and the same No that takeBill's guard demands for a debt, so what
// is listed is what can be taken. Change both together.
QStringList openDebtBills(db::Database &db)
{
    Query q(db, QStringLiteral("select reallsh from ftxhhzb where sfybz = :no and jzfs = :owed order by zdlsh, iid"));
    q.bind(QStringLiteral("no"), No).bind(QStringLiteral("owed"), PaymentMethod::owed()).exec();
    QStringList r;
    while (q.next()) r << q.text(QStringLiteral("reallsh"));
    return r;
}

report::RecordRows debtHeader(db::Database &db, const QString &bill)
{
    Query q(db, QStringLiteral("select * from ftxhhzb where reallsh = :n"));
    q.bind(QStringLiteral("n"), bill).exec();
    return report::RecordRows::fromQuery(q);
}

// The join leaves out bills whose khkh has no entry in qddwb. A repaid bill drops out through its
// jzfs, which the repayment replaces.
report::RecordRows creditBills(db::Database &db, const QString &unit)
{
    Query q(db, QStringLiteral("select h.* from ftxhhzb h join qddwb d on h.khkh = d.dwbh where h.khkh = :u "
                               "and h.jzfs = :jzfs order by h.iid"));
    q.bind(QStringLiteral("u"), unit).bind(QStringLiteral("jzfs"), PaymentMethod::text(PaymentMethod::CreditAccount));
    q.exec();
    return report::RecordRows::fromQuery(q);
}

QString tableName(db::Database &db, const QString &fjh)
{
    Query q(db, QStringLiteral("select fjmc from ftb where fjh = :f order by iid"));
    q.bind(QStringLiteral("f"), fjh).exec();
    return q.next() ? q.text(QStringLiteral("fjmc")) : QString();
}

// Prices the lines of the settled bill itself instead of staged copies, with the same ruleFor that
// the repayment uses.
Money pricedTotal(db::Database &db, const QString &bill, int method, const CheckoutWork::Rates &rates)
{
    return CheckoutWork::pricedTotal(CheckoutWork::settledLines(db, bill), CheckoutWork::settledItems(db, bill),
                                     CheckoutWork::ruleFor(method, rates));
}

// Ends in one of three ways: a refusal text, the member's name and balance alone, or these
// together with a discounted total. Callers must look at refusal first and at discounted before
// using the total.
CardPreview previewCard(db::Database &db, const QString &bill, const QString &card, int method)
{
    CardPreview p;
    Query c(db, QStringLiteral("select iid, khkh, khmc, ye, klx from fkb where khkh = :k"));
    c.bind(QStringLiteral("k"), card.trimmed()).exec();
    if (!c.next()) {
        p.refusal = QStringLiteral("不存在此会员卡号！");
        return p;
    }
    p.card = CardHistory::ofCard(c);
    p.name = c.text(QStringLiteral("khmc"));
    p.balance = c.money(QStringLiteral("ye"));
    if (method != PaymentMethod::StoredValueCard && method != PaymentMethod::SecondGap && method != PaymentMethod::OtherCard)
        return p;
    Query t(db, QStringLiteral("select Zk from fyklxb where Klx = :klx order by iid"));
    t.bind(QStringLiteral("klx"), c.text(QStringLiteral("klx"))).exec();
    // A card type without an entry in fyklxb counts as rate 10, the full price. With several
    // entries the lowest iid decides.
    const double rate = t.next() ? t.real(QStringLiteral("Zk")) : 10;
    if (!TypedNumber::isRate(rate)) {
        p.refusal = CheckoutWork::memberRateRefusal(c.text(QStringLiteral("klx")), rate);
        return p;
    }
    CheckoutWork::Rates rates;
    rates.card = rate;
    p.discountedTotal = pricedTotal(db, bill, method, rates);
    p.discounted = true;
    p.rate = rate;
    return p;
}

// The form is checked before the transaction opens, so a plain input mistake never touches the
// bill. Inside it takeBill comes first, because the amounts compared and charged must be those of
// a header already held.
SettledCheckout repay(db::Database &db, const RepaymentForm &f, const CheckoutContext &ctx)
{
    const QString refused = refusal(f.kind, f.method);
    if (!refused.isEmpty()) refuse(refused);
    // For a credit account refusal() lets -1 pass, so it has to be stopped here before the method
    // is used as a position.
    if (f.method < 0) refuse(QStringLiteral("请先选择结帐方式！"));
    const Handling handling = PaymentMethod::handling(f.method);
    const QString failure = failureMessage(f.kind, f.method);

    // A blank discount counts as "0", and that text is also what the result reports.
    const QString discountText = f.discount.trimmed().isEmpty() ? QStringLiteral("0") : f.discount.trimmed();
    const Money discount = CheckoutWork::givenOff(f.method, discountText);
    const std::optional<Money> invoice = CheckoutWork::invoiceAmount(f.invoice, f.invoiceAmount);
    if (!invoice) refuse(failure);

    SettledCheckout r;
    r.method = f.method;
    r.methodText = methods(f.kind).value(f.method);
    r.number = f.bill;
    r.discount = discount;
    r.discountText = discountText;
    try {
        db::Transaction t(db);
        const OldHeader old = takeBill(db, f.kind, f.bill);
        // A debt owes its gross, xsje; a credit bill owes what its unit's rate made of it, zkhje.
        r.total = f.kind == RepaymentKind::Debt ? old.xsje : old.zkhje;
        r.due = CheckoutWork::due(r.total);
        r.totalText = r.due.shown();
        // Reopened and settled again under its number since the list showed
        // it, the bill may charge another amount than the dialog shows.
        if (!f.total.trimmed().isEmpty() && Money::parse(f.total) != r.due) refuse(Reopening::changedElsewhere());
        r.tableNumber = f.tableNumber.isEmpty() ? old.fjh : f.tableNumber;
        r.startTime = old.djsj;
        if (handling == Handling::StoredValueCard || handling == Handling::OtherCard) {
            repayByCard(db, t, f, ctx, old, discount, *invoice, r);
        } else {
            CheckoutWork::checkDiscount(r.due, discount);
            repayPlain(db, f, ctx, old, discount, *invoice, r);
        }
        t.commit();
        return r;
    } catch (const CheckoutRefused &) {
        // Passed on with its own message. The handlers below turn other exceptions into a
        // CheckoutRefused, so callers have one type to catch.
        throw;
    } catch (const db::DbError &e) {
        // Busy, gone or changed by another workstation: the database says why.
        qWarning("repayment: %s", e.what());
        // The database's own message is shown only when it explains the failure; otherwise the
        // general text stands in and the detail stays in the log.
        refuse(e.tellsWhy() ? e.message() : failure);
    } catch (const std::exception &e) {
        qWarning("repayment: %s", e.what());
        refuse(failure);
    }
}

}
