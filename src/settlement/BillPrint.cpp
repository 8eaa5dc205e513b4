/*
 * Turns a settled checkout, a repayment or a stored bill into the labels and the layout that print
 * it, and lists stored bills by number and date. Each path first fills a BillLabels and then picks
 * the ordinary or the member layout, sharing the bill's lines with it. A first print and a
 * repayment work from the checkout in memory, while a reprint reads header, lines and balances
 * from the database and rebuilds the same wording. Throughout, an unset caption lets the layout
 * use its default text and an empty one keeps the line's caption blank.
 */
#include "settlement/BillPrint.h"

#include "core/db/Database.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "core/report/RowSource.h"
#include "settlement/Checkout.h"
#include "settlement/MemberBillLayout.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Repayment.h"

#include <QDateTime>

namespace BillPrint {

namespace {

// A value that comes as text gets its T turned into a space and is cut to 19 characters, the
// length of yyyy-MM-dd HH:mm:ss, which drops fractions of a second.
QString dateTimeText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().replace(u'T', u' ').left(19);
}

// "开始时间" is the bill's start as its header keeps it, on the first print,
// a repayment's and every reprint alike, whatever line a print begins or ends on.
QString startTimeText(const QDateTime &start, const report::RecordRows &rows, int row)
{
    // The header's time wins whenever it is valid; the line's djsj is only the fallback. A row of
    // -1 or past the end gives an empty text.
    if (start.isValid()) return dateTimeText(start);
    return row < 0 || row >= rows.rowCount() ? QString() : dateTimeText(rows.value(row, QStringLiteral("djsj")));
}

using PaymentMethod::Handling;

// The rate column's title; a stored-value card bill keeps the card layout's.
void rateCaption(BillLabels &l, Handling handling)
{
    if (handling != Handling::StoredValueCard) l.rateColumnCaption = QStringLiteral("折扣点");
}

// A typed amount as every print shows it ("30" prints "30.00").
QString shownAmount(const QString &typed)
{
    // Text that does not parse as money is printed just as it was typed.
    const std::optional<Money> m = Money::parse(typed);
    return m ? m->shown() : typed;
}

// The total and the discount lines in the words of a bill's first print, so
// that a reprint reads as the bill did: `due` before the discount, `charged`
// after it, `discount` the discount line's amount (none: no discount lines).
void totalLines(BillLabels &l, Handling handling, Money due, Money charged, const std::optional<QString> &discount)
{
    // With 100 due, 90 charged and a discount of 10, a card bill shows 90 as its total and others
    // show 100; in both the discount line reads 10.00 and the line after it 90.00. Card bills
    // leave the total's caption unset, so the layout's own wording stands.
    const bool card = handling == Handling::StoredValueCard || handling == Handling::OtherCard;
    if (handling == Handling::CreditAccount) l.totalCaption = QStringLiteral("折扣后总金额");
    else if (!card) l.totalCaption = QStringLiteral("消费总金额");
    l.totalAmount = (card ? charged : due).shown();
    if (!discount) {
        // Set to empty rather than left unset, since the layout would otherwise print its default
        // captions beside blank amounts.
        l.discountCaption = QString();
        l.afterCaption = QString();
        return;
    }
    l.discountAmount = shownAmount(*discount);
    l.discountCaption = handling == Handling::CashAndVoucher ? QStringLiteral("其中赠卷金额") : QStringLiteral("优惠金额：");
    l.afterCaption = QStringLiteral("优惠后总金额:");
    l.afterAmount = charged.shown();
}

// The handling of a method as a bill stores it; a text the list does not
// hold (a debt, a card topped up with cash) reads as cash.
Handling storedHandling(const QString &jzfs)
{
    // indexOf gives -1 for a text that is not in the list.
    const Handling h = PaymentMethod::handling(int(PaymentMethod::texts().indexOf(jzfs)));
    return h == Handling::Refused ? Handling::CashLike : h;
}

}

// Reads the name and remark from the first row; with no row both stay empty.
Company company(db::Database &db)
{
    db::Query q(db, QStringLiteral("select gsmc, dz from dycsb"));
    q.exec();
    Company c;
    if (q.next()) {
        c.name = q.text(QStringLiteral("gsmc"));
        c.remark = q.text(QStringLiteral("dz"));
    }
    return c;
}

// Returns nothing when the setting is not a whole number, so the caller can tell that from a
// margin of 0. " 5 " gives 5, while "2.5" and an empty text give nothing.
std::optional<int> leftMargin(const QString &setting)
{
    bool ok = false;
    const int v = setting.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// labels() and layout() both ask this, so the card fields are filled exactly when the layout that
// shows them is used.
bool usesMemberLayout(const SettledCheckout &b)
{
    return PaymentMethod::isCard(b.method);
}

// Builds the labels of a bill's first print from the checkout just settled, taking waiter, covers,
// cashier and manual number from one of its lines.
BillLabels labels(const SettledCheckout &b, const Company &company, int margin)
{
    BillLabels l;
    l.leftMargin = margin;
    l.companyName = company.name;
    l.remark = company.remark;
    l.tableNumber = b.tableNumber;
    l.status = b.methodText;
    const PaymentMethod::Handling handling = PaymentMethod::handling(b.method);
    const bool credit = handling == PaymentMethod::Handling::CreditAccount;
    if (credit) l.status += QStringLiteral("    ") + b.creditUnitItem;

    // The line the settlement ends on: the last, or the first for a credit account.
    const report::RecordRows &rows = *b.lines;
    // A credit account reads the first line and other methods the last; -1 stands for a bill
    // without lines.
    const int current = rows.rowCount() == 0 ? -1 : credit ? 0 : rows.rowCount() - 1;
    auto field = [&](const char *name) { return rows.value(current, QString::fromLatin1(name)); };
    l.startTime = startTimeText(b.startTime, rows, current);
    // With several tables on one bill a line's zdlsh would name just one of them, so the number of
    // the whole settlement is shown. The same number serves when there is no line to read.
    l.billNumber = b.severalTables || current < 0 ? b.number : field("zdlsh").toString();
    l.waiter = field("fwy").toString();
    // The count goes through a number to lose its decimals, so "4.00" prints as 4. The guard is
    // needed because an empty text would come out as 0.
    l.covers = current < 0 ? QString() : QString::number(field("rs").toString().toDouble(), 'f', 0);
    l.cashier = field("jzr").toString();
    l.manualNumber = field("sgdh").toString();
    rateCaption(l, handling);

    if (usesMemberLayout(b)) {
        l.cardLine = b.card + QStringLiteral("卡类型:") + b.memberType + QStringLiteral("折扣:") + b.memberDiscount;
        if (b.storedValue) {
            l.oldBalance = b.balanceBefore.shown();
            l.newBalance = b.balanceAfter.shown();
        } else {
            // A card without stored value has no balances to show; the empty captions keep the
            // layout from printing its default ones.
            l.oldBalanceCaption = QString();
            l.newBalanceCaption = QString();
        }
    }
    // The amounts are the ones the bill stored, to the fen; the discount
    // lines show whenever the discount box is not the text "0".
    totalLines(l, handling, b.due, b.charged,
               b.discountText == QStringLiteral("0") ? std::nullopt : std::optional<QString>(b.discountText));
    return l;
}

// The layout gets the same shared lines the labels were read from.
std::unique_ptr<report::PrintLayout> layout(const SettledCheckout &b, const Company &company, int margin)
{
    const BillLabels l = labels(b, company, margin);
    if (usesMemberLayout(b)) return std::make_unique<MemberBillLayout>(l, b.lines);
    return std::make_unique<BillLayout>(l, b.lines);
}

namespace {

// Empty captions and amounts of the discount lines.
void noDiscountLines(BillLabels &l)
{
    // Callers run this first and fill the lines in again when there is something to show.
    l.discountCaption = QString();
    l.discountAmount = QString();
    l.afterCaption = QString();
    l.afterAmount = QString();
}

// Copies the details that each line repeats from the first one, and does nothing for a bill
// without lines. The start time set here is provisional: both callers replace it through
// startTimeText(), which prefers the header's.
void firstLine(BillLabels &l, const report::RecordRows &rows)
{
    if (rows.rowCount() == 0) return;
    auto field = [&](const char *name) { return rows.value(0, QString::fromLatin1(name)); };
    l.startTime = dateTimeText(field("djsj"));
    l.waiter = field("fwy").toString();
    l.covers = QString::number(field("rs").toString().toDouble(), 'f', 0);
    l.cashier = field("jzr").toString();
    l.manualNumber = field("sgdh").toString();
}

}

// Starts from the wording of a cash bill and then overrides it: card payments are completed in
// their own branch and return early, the others follow below. The kind matters only when the
// payment is cash and voucher.
BillLabels repaymentLabels(RepaymentKind kind, const SettledCheckout &b, const Company &company, int margin)
{
    BillLabels l;
    l.leftMargin = margin;
    l.companyName = company.name;
    l.remark = company.remark;
    l.tableNumber = b.tableNumber;
    l.status = b.methodText;
    const report::RecordRows &rows = *b.lines;
    firstLine(l, rows);
    l.startTime = startTimeText(b.startTime, rows, 0);
    l.billNumber = b.number;
    l.totalCaption = QStringLiteral("消费总金额");
    l.rateColumnCaption = QStringLiteral("折扣点");
    noDiscountLines(l);
    // Only the exact text "0" hides the discount lines, the same test as in labels().
    const bool shown = b.discountText != QStringLiteral("0");

    if (PaymentMethod::isCard(b.method)) {
        l.totalCaption = QStringLiteral("折扣后总金额：");
        l.cardLine = b.card + QStringLiteral("卡类型:") + b.memberType + QStringLiteral("折扣:") + b.memberDiscount;
        l.oldBalanceCaption = QStringLiteral("原余额：");
        l.newBalanceCaption = QStringLiteral("现余额：");
        if (b.storedValue) {
            // A stored-value card has its own title for the rate column; other cards keep the 折扣点
            // set above.
            l.rateColumnCaption = QStringLiteral("折扣");
            l.oldBalance = b.balanceBefore.shown();
            l.newBalance = b.balanceAfter.shown();
        } else {
            l.oldBalanceCaption = QString();
            l.newBalanceCaption = QString();
        }
        // Card bills lead with the amount after the discount, the others further down with the
        // amount due before it.
        l.totalAmount = b.charged.shown();
        if (shown) {
            l.discountAmount = shownAmount(b.discountText);
            l.discountCaption = QStringLiteral("优惠金额：");
            l.afterCaption = QStringLiteral("优惠后总金额:");
            l.afterAmount = b.charged.shown();
        }
        return l;
    }

    const bool voucher = PaymentMethod::handling(b.method) == PaymentMethod::Handling::CashAndVoucher;
    // A debt repaid with cash and voucher shows the table's own bill number.
    if (voucher && kind == RepaymentKind::Debt && rows.rowCount())
        l.billNumber = rows.value(0, QStringLiteral("zdlsh")).toString();
    l.totalAmount = b.due.shown();
    if (shown) {
        l.discountAmount = shownAmount(b.discountText);
        l.discountCaption = voucher ? QStringLiteral("其中赠卷金额") : QStringLiteral("优惠金额：");
        l.afterCaption = QStringLiteral("优惠后总金额:");
        l.afterAmount = b.charged.shown();
    } else if (voucher && kind == RepaymentKind::CreditAccount) {
        // Reached only when the discount text is "0", so this prints a voucher line of 0.00 while
        // the discount line above it stays blank.
        l.afterCaption = QStringLiteral("其中赠卷金额:");
        l.afterAmount = shownAmount(b.discountText);
    }
    return l;
}

// Chooses by the same card test as repaymentLabels(), so labels and layout agree.
std::unique_ptr<report::PrintLayout> repaymentLayout(RepaymentKind kind, const SettledCheckout &b,
                                                     const Company &company, int margin)
{
    const BillLabels l = repaymentLabels(kind, b, company, margin);
    if (PaymentMethod::isCard(b.method)) return std::make_unique<MemberBillLayout>(l, b.lines);
    return std::make_unique<BillLayout>(l, b.lines);
}

// Rebuilds a bill from its number alone: the header row gives method, amounts and start time, the
// line rows give the rest. The lines go into the result by shared pointer, so a layout made from
// it can keep using them.
Reprint reprint(db::Database &db, const QString &bill, const Company &company, int margin)
{
    db::Query h(db, QStringLiteral("select jzfs, zkhje, sgsryhje, zjje, khkh, djsj from ftxhhzb where reallsh = :n"));
    h.bind(QStringLiteral("n"), bill).exec();
    h.next();
    const QString method = h.text(QStringLiteral("jzfs"));
    const Money manual = h.money(QStringLiteral("sgsryhje"));
    const Money voucher = h.money(QStringLiteral("zjje"));
    const Money charged = h.money(QStringLiteral("zkhje"));
    const QString card = h.text(QStringLiteral("khkh"));
    const QDateTime start = h.dateTime(QStringLiteral("djsj"));

    // iid settles the order of lines with an equal xl, so each reprint lists them alike.
    db::Query q(db, QStringLiteral("select * from ftxhmxb where reallsh= :reallsh order by ") +
                        db.dialect().orderByText(QStringLiteral("xl")) + QStringLiteral(", iid"));
    q.bind(QStringLiteral("reallsh"), bill).exec();
    Reprint r;
    r.lines = std::make_shared<report::RecordRows>(report::RecordRows::fromQuery(q));
    const report::RecordRows &rows = *r.lines;
    BillLabels &l = r.labels;
    l.leftMargin = margin;
    l.companyName = company.name;
    l.remark = company.remark;
    firstLine(l, rows);
    l.startTime = startTimeText(start, rows, 0);
    if (rows.rowCount()) {
        l.tableNumber = rows.value(0, QStringLiteral("fjh")).toString();
        l.status = rows.value(0, QStringLiteral("jzfs")).toString();
        l.billNumber = rows.value(0, QStringLiteral("reallsh")).toString();
    }
    // The words of the first print: the bill stored what it charged after
    // its discount, and the voucher was never taken off.
    const Handling handling = storedHandling(method);
    rateCaption(l, handling);
    // A cash-and-voucher bill shows its zjje as the discount; every other method shows sgsryhje.
    const bool byVoucher = handling == Handling::CashAndVoucher;
    const Money given = byVoucher ? voucher : manual;
    noDiscountLines(l);
    // The amount due is worked back from what was charged: 90 charged with 10 taken off gives 100
    // due. A voucher is not added back, so 100 charged with a voucher of 20 stays 100 before and
    // after. A zero amount leaves the discount lines out.
    totalLines(l, handling, byVoucher ? charged : charged + manual, charged,
               given.isZero() ? std::nullopt : std::optional<QString>(given.shown()));

    // Only a stored-value bill takes the member layout here, so the card number and the balances
    // are read for it alone.
    r.member = method == PaymentMethod::text(PaymentMethod::StoredValueCard);
    if (r.member) {
        l.cardLine = card;
        db::Query c(db, QStringLiteral("select yye, xye from xhpzhhz where xhpzh = :n order by iid"));
        c.bind(QStringLiteral("n"), bill).exec();
        // The lowest iid counts if the bill has several balance records; with none, both balances
        // print as zero.
        const bool found = c.next();
        l.oldBalance = (found ? c.money(QStringLiteral("yye")) : Money()).shown();
        l.newBalance = (found ? c.money(QStringLiteral("xye")) : Money()).shown();
    }
    return r;
}

// Follows the flag reprint() set together with the card fields.
std::unique_ptr<report::PrintLayout> layout(const Reprint &r)
{
    if (r.member) return std::make_unique<MemberBillLayout>(r.labels, r.lines);
    return std::make_unique<BillLayout>(r.labels, r.lines);
}

// Each filter narrows the list only if it is given: an empty prefix or an invalid date adds no
// condition, and with none of them every bill is returned. Both dates are inclusive, and the bills
// come in the order of iid.
report::RecordRows settledBills(db::Database &db, const QString &prefix, const QDate &from, const QDate &to)
{
    // Typed % and _ are taken literally, and the bill number's index is walked.
    const db::PrefixMatch number(QStringLiteral("reallsh"), prefix);
    QStringList where;
    if (!number.isEmpty()) where << number.condition();
    if (from.isValid()) where << QStringLiteral("djrq >= :a");
    if (to.isValid()) where << QStringLiteral("djrq <= :b");
    QString sql = QStringLiteral("select * from ftxhhzb");
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    db::Query q(db, sql + QStringLiteral(" order by iid"));
    number.bind(q);
    // The same tests as when the conditions were added, so a date is bound exactly when its
    // placeholder is in the statement.
    if (from.isValid()) q.bind(QStringLiteral("a"), from);
    if (to.isValid()) q.bind(QStringLiteral("b"), to);
    q.exec();
    return report::RecordRows::fromQuery(q);
}

}
