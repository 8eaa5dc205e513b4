#include "settlement/Checkout.h"

#include "core/DocumentNumbers.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/InsertRows.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/report/RowSource.h"
#include "frontdesk/ChargedLines.h"
#include "settlement/CardPayment.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "settlement/SettledBill.h"

#include <QMap>
#include <QtGlobal>
#include <algorithm>

using db::Query;
using PaymentMethod::Handling;

CheckoutContext CheckoutContext::current()
{
    const Session &s = Session::current();
    CheckoutContext c;
    c.operatorName = s.OperatorName;
    c.operatorId = s.OperatorId;
    c.now = QDateTime::currentDateTime();
    c.businessDate = s.BusinessDate.isValid() ? s.BusinessDate : c.now.date();
    // The business query finds a branch's bills by the branch name its
    // operators log in with; operators of every branch write the configured code.
    const QString branch = s.OperatorBranch.trimmed();
    c.branch = branch.isEmpty() || branch == QStringLiteral("所有") ? Settings::instance().BranchCode : branch;
    c.deductStock = s.DeductStockAtCheckout == QStringLiteral("是");
    return c;
}

namespace Checkout {

namespace {

const QString Yes = QStringLiteral("是");
const QString Returned = QStringLiteral("退单");

using Then = CheckoutRefused::Then;

[[noreturn]] void refuse(const QString &message, Then then = Then::Stay)
{
    throw CheckoutRefused(message, then);
}

QString noMethod()
{
    return QStringLiteral("请先选择结帐方式！");
}

// One row per returned line, with the returned quantity as a positive number,
// under its table's bill number: a line of a reopened bill of several tables
// carries that bill's number, but its table's stays in `zdlsh`.
void logReturns(db::Database &db, QList<CheckoutWork::Line> lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        return a.dl != b.dl ? a.dl < b.dl : a.iid < b.iid;
    });
    Query q(db, QStringLiteral("insert into tdlsbr(fjh, xmmc, yfhdj, sl, je, sgdh, reallsh, bz, djsj) "
                               "values(:fjh, :xmmc, :yfhdj, :sl, :je, :sgdh, :reallsh, :bz, :djsj)"));
    for (const CheckoutWork::Line &l : lines) {
        if (!l.xmmcbz.contains(Returned)) continue;
        q.bind(QStringLiteral("fjh"), l.fjh).bind(QStringLiteral("xmmc"), l.xmmcbz).bind(QStringLiteral("yfhdj"), l.yfhdj);
        q.bind(QStringLiteral("sl"), -l.sl).bind(QStringLiteral("je"), l.yfhdj.times(-l.sl));
        q.bind(QStringLiteral("sgdh"), l.sgdh).bind(QStringLiteral("reallsh"), l.zdlsh.isEmpty() ? l.reallsh : l.zdlsh);
        q.bind(QStringLiteral("bz"), l.bz);
        q.bind(QStringLiteral("djsj"), l.djsj.date()).exec();
    }
}

// Returns give back what a table was charged, never more: a table whose
// lines add up below zero would pay out money. Another table's sales on the
// same bill do not make up for it.
void refuseBelowZero(const QList<CheckoutWork::Table> &tables, const QList<CheckoutWork::Line> &lines)
{
    for (const CheckoutWork::Table &t : tables) {
        Money total;
        for (const CheckoutWork::Line &l : lines)
            if (l.fjh == t.fjh) total += l.xsje;
        if (total.isNegative()) refuse(QStringLiteral("餐台%1的消费金额小于零，不能结帐！").arg(t.fjmc));
    }
}

// Equal lines merge as the pre-checkout bill printed them (ChargedLines);
// the sums are written before the others go.
void mergeEqualItems(db::Database &db, const QString &ws, const QList<CheckoutWork::Line> &lines)
{
    QList<ChargedLines::Line> ordered;
    for (const CheckoutWork::Line &l : lines) ordered << ChargedLines::Line{l.iid, l.xmmc, l.fjh, l.xmmcbz, l.yfhdj, l.sl, l.xsje, l.zkhje};
    Query up(db, QStringLiteral("update ftjzmxlsb set sl = :sl, xsje = :xsje, zkhje = :zkhje where iid = :iid "
                                "and workstation = :ws"));
    Query del(db, QStringLiteral("delete from ftjzmxlsb where iid = :iid and workstation = :ws"));
    for (const ChargedLines::Merged &m : ChargedLines::merge(ordered)) {
        if (m.folded.isEmpty()) continue;
        up.bind(QStringLiteral("sl"), m.line.sl).bind(QStringLiteral("xsje"), m.line.xsje).bind(QStringLiteral("zkhje"), m.line.zkhje);
        up.bind(QStringLiteral("iid"), m.line.iid).bind(QStringLiteral("ws"), ws).exec();
        for (qint64 iid : m.folded) del.bind(QStringLiteral("iid"), iid).bind(QStringLiteral("ws"), ws).exec();
    }
}

// A line names the card that pays it and no other: the lines of a reopened
// card bill settled again in cash name none.
void stamp(db::Database &db, const CheckoutForm &f, const CheckoutContext &ctx, const QString &newNumber,
           const QString &card)
{
    QString sql = QStringLiteral("update ftjzmxlsb set jzr = :jzr, jzfs = :jzfs, jzsj = :jzsj, djrq = :djrq, zkd = 10, "
                                 "khkh = :khkh, reallsh = ");
    sql += newNumber.isEmpty() ? QStringLiteral("zdlsh") : QStringLiteral(":reallsh");
    sql += QStringLiteral(" where workstation = :ws");
    Query q(db, sql);
    q.bind(QStringLiteral("jzr"), ctx.operatorName).bind(QStringLiteral("jzfs"), PaymentMethod::text(f.method));
    q.bind(QStringLiteral("jzsj"), ctx.now).bind(QStringLiteral("djrq"), ctx.now.date());
    if (!newNumber.isEmpty()) q.bind(QStringLiteral("reallsh"), newNumber);
    if (card.isEmpty()) q.bindNull(QStringLiteral("khkh"));
    else q.bind(QStringLiteral("khkh"), card);
    q.bind(QStringLiteral("ws"), f.workstation).exec();
}

std::shared_ptr<report::RecordRows> snapshot(db::Database &db, const QString &ws)
{
    Query q(db, QStringLiteral("select ") + SettledBill::lineColumns().join(u',') +
                    QStringLiteral(" from ftjzmxlsb where workstation = :ws order by ") +
                    db.dialect().orderByText(QStringLiteral("xl")) + QStringLiteral(", iid"));
    q.bind(QStringLiteral("ws"), ws).exec();
    return std::make_shared<report::RecordRows>(report::RecordRows::fromQuery(q));
}

Money moneyOf(const report::RecordRows &rows, int row, const char *field)
{
    return Money::fromDbText(rows.value(row, QString::fromLatin1(field)).toString());
}

double realOf(const report::RecordRows &rows, int row, const char *field)
{
    return rows.value(row, QString::fromLatin1(field)).toString().toDouble();
}

// The package hand-over belongs to the bill that holds its lines, whichever
// table they were moved to; one of no items, to the opening of the table it
// was applied on. A bill of other lines, or of a later opening of that table,
// has its own per-line commissions.
bool holdsPackage(db::Database &db, const PackageHandOver &p, const QList<CheckoutWork::Table> &tables,
                  const QList<CheckoutWork::Line> &lines)
{
    if (!p.applied) return false;
    if (!p.lines.isEmpty()) {
        QList<qint64> keys;
        for (const CheckoutWork::Line &l : lines) keys << l.iid;
        return p.holdsAnyOf(keys);
    }
    if (p.fjh.isEmpty()) return false;
    const bool chosen = std::any_of(tables.begin(), tables.end(), [&](const auto &t) { return t.fjh == p.fjh; });
    if (!chosen) return false;
    Query own(db, QStringLiteral("select zdlsh from ftb where fjh = :fjh order by iid"));
    own.bind(QStringLiteral("fjh"), p.fjh).exec();
    return own.next() && own.text(QStringLiteral("zdlsh")) == p.zdlsh;
}

void bookCommissions(db::Database &db, const CheckoutForm &f, bool holdsPackage, const BillHeader &h,
                     const QString &number, const report::RecordRows &lines,
                     const QHash<QString, CheckoutWork::Item> &items)
{
    Query q(db, QStringLiteral("insert into ygtcb(ygxm, xmmc, sl, dwtcje, ztcje, rq, zdlsh, xmdj) "
                               "values(:ygxm, :xmmc, :sl, :dwtcje, :ztcje, :rq, :zdlsh, :xmdj)"));
    if (holdsPackage) {
        q.bind(QStringLiteral("ygxm"), h.fwy).bind(QStringLiteral("xmmc"), f.package.name);
        q.bind(QStringLiteral("sl"), double(f.package.count)).bind(QStringLiteral("dwtcje"), f.package.commission);
        q.bind(QStringLiteral("ztcje"), f.package.commission * f.package.count).bind(QStringLiteral("rq"), h.djrq);
        q.bind(QStringLiteral("zdlsh"), number).bind(QStringLiteral("xmdj"), f.package.listValue).exec();
        return;
    }
    QList<int> paid; // the lines whose item pays its waiter a commission
    for (int r = 0; r < lines.rowCount(); ++r)
        if (CheckoutWork::itemOf(items, lines.value(r, QStringLiteral("xmmc")).toString()).commission > Money()) paid << r;
    db::insertRows(db, QStringLiteral("insert into ygtcb(ygxm, xmmc, sl, dwtcje, ztcje, rq, zdlsh, xmdj)"),
                   QStringLiteral("(:ygxm, :xmmc, :sl, :dwtcje, :ztcje, :rq, :zdlsh, :xmdj)"), int(paid.size()),
                   [&](Query &insert, int i, const db::RowName &name) {
                       const int r = paid[i];
                       const Money unit = CheckoutWork::itemOf(items, lines.value(r, QStringLiteral("xmmc")).toString()).commission;
                       const double sl = realOf(lines, r, "sl");
                       insert.bind(name("ygxm"), lines.value(r, QStringLiteral("fwy")).toString());
                       insert.bind(name("xmmc"), lines.value(r, QStringLiteral("xmmcbz")).toString());
                       insert.bind(name("sl"), sl).bind(name("dwtcje"), unit).bind(name("ztcje"), unit.times(sl));
                       insert.bind(name("rq"), QDate::fromString(lines.value(r, QStringLiteral("djrq")).toString().left(10), Qt::ISODate));
                       insert.bind(name("zdlsh"), number).bind(name("xmdj"), moneyOf(lines, r, "yfhdj"));
                   });
}

// Stock of the stock-tracked items falls by the net quantity; one update per
// item, in name order, so that two settlements never wait on each other crosswise.
void lowerStock(db::Database &db, const report::RecordRows &lines, const QHash<QString, CheckoutWork::Item> &items)
{
    QMap<QString, std::pair<QString, double>> perItem;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString xmmc = lines.value(r, QStringLiteral("xmmc")).toString();
        if (!CheckoutWork::itemOf(items, xmmc).stock) continue;
        auto &e = perItem[xmmc.trimmed().toCaseFolded()];
        e.first = xmmc;
        e.second += realOf(lines, r, "sl");
    }
    Query q(db, QStringLiteral("update cpkcb set Kcsl = Kcsl - :sl where Xmmc = :xmmc"));
    for (const auto &[xmmc, sl] : perItem) {
        if (sl == 0) continue;
        q.bind(QStringLiteral("sl"), sl).bind(QStringLiteral("xmmc"), xmmc).exec();
    }
}

// The chosen tables are this workstation's rows of zbjzfjb, held since the
// settlement began: all of them are freed by one statement each.
void freeTables(db::Database &db, const QString &ws, const QList<CheckoutWork::Table> &tables)
{
    if (!tables.isEmpty()) {
        const QString chosen = QStringLiteral(" where fjh in (select fjh from zbjzfjb where workstation = :ws)");
        Query(db, QStringLiteral("delete from ftxhmxlsb") + chosen).bind(QStringLiteral("ws"), ws).exec();
        Query(db, QStringLiteral("update ftb set fjzt = :free") + chosen)
            .bind(QStringLiteral("free"), QStringLiteral("空闲"))
            .bind(QStringLiteral("ws"), ws)
            .exec();
    }
    Query(db, QStringLiteral("delete from ftjzmxlsb where workstation = :ws")).bind(QStringLiteral("ws"), ws).exec();
    Query(db, QStringLiteral("delete from zbjzfjb where workstation = :ws")).bind(QStringLiteral("ws"), ws).exec();
}

SettledCheckout settleInTransaction(db::Database &db, const CheckoutForm &f, const CheckoutContext &ctx,
                                    const Money &total, const Money &discount, std::optional<double> manualRate,
                                    const Money &invoice)
{
    const Handling handling = PaymentMethod::handling(f.method);
    const bool card = handling == Handling::StoredValueCard || handling == Handling::OtherCard;
    const QString ws = f.workstation;
    SettledCheckout r;
    r.method = f.method;
    r.methodText = PaymentMethod::text(f.method);
    r.total = total;
    r.discount = discount;
    r.manualDiscount = manualRate.has_value();

    // Its writes go out together between its reads, which a report's rows
    // take otherwise than through Query.
    db::Pipeline ahead(db, db::Pipeline::Reads::AtOnce);
    db::Transaction t(db);
    // The bill's work rows are held first: a second settlement of them (the
    // same workstation id in another program) waits here and then finds them
    // gone instead of storing the bill twice.
    for (const char *work : {"zbjzfjb", "ftjzmxlsb"}) {
        Query held(db, t.lockForUpdate(QStringLiteral("select iid from ") + QLatin1String(work) +
                                       QStringLiteral(" where workstation = :ws")));
        held.bind(QStringLiteral("ws"), ws).exec();
        while (held.next()) {
        }
    }
    // The bill is what is stored now: a table released by another cashier
    // since the dialog took the bill takes its lines along, and the dialog's
    // total no longer charges what stands on the tables.
    const QList<CheckoutWork::Table> tables = CheckoutWork::tables(db, ws);
    const QList<CheckoutWork::Line> lines = CheckoutWork::lines(db, ws);
    if (lines.isEmpty() && tables.isEmpty()) refuse(failureMessage(f.method), Then::Refresh);
    QStringList chosen;
    for (const CheckoutWork::Table &table : tables) chosen << table.fjh;
    Money gross;
    for (const CheckoutWork::Line &l : lines) gross += l.xsje;
    if (chosen != f.tables || gross != total) refuse(changedMessage(), Then::Refresh);
    refuseBelowZero(tables, lines);

    CardPayment::Card c;
    if (card) c = CardPayment::check(db, t, f.card, f.cardLookedUp, f.cardRate, f.password, f.method);
    std::optional<double> unitRate;
    if (handling == Handling::CreditAccount) {
        if (f.creditUnit.trimmed().isEmpty()) refuse(failureMessage(f.method), Then::FocusUnit);
        unitRate = CheckoutWork::creditUnitRate(db, CheckoutWork::creditUnitCode(f.creditUnit));
        if (!unitRate) refuse(failureMessage(f.method), Then::FocusUnit);
        r.creditUnitItem = f.creditUnit;
    }

    r.tableNumber = !f.tableNumber.isEmpty() || tables.isEmpty() ? f.tableNumber : tables.first().fjh;
    const QString tableName = !f.tableName.isEmpty() || tables.isEmpty() ? f.tableName : tables.first().fjmc;

    logReturns(db, lines);
    mergeEqualItems(db, ws, lines);

    r.severalTables = tables.size() >= 2;
    QString newNumber;
    if (r.severalTables) {
        newNumber = DocumentNumbers::storeNext(db, DocumentNumbers::Kind::Bill, ctx.now.date(), ctx.operatorId,
                                               [&db](const QString &n) {
                                                   Query(db, QStringLiteral("insert into zdlshb(zdlsh) values(:zdlsh)"))
                                                       .bind(QStringLiteral("zdlsh"), n)
                                                       .exec();
                                               });
    }
    stamp(db, f, ctx, newNumber, card ? c.number : QString());

    // The lines are priced here by the method the bill is settled with, from
    // their gross amounts: a rate the dialog wrote for another method, or
    // left there when it was closed, counts for nothing.
    CheckoutWork::Rates rates;
    rates.manual = manualRate;
    rates.unit = unitRate;
    if (card) rates.card = c.rate;
    CheckoutWork::applyRate(db, {QStringLiteral("ftjzmxlsb"), ws}, CheckoutWork::ruleFor(f.method, rates));

    const QHash<QString, CheckoutWork::Item> items = CheckoutWork::items(db, ws);
    r.lines = snapshot(db, ws);
    const report::RecordRows &snap = *r.lines;
    Money earning;
    for (int i = 0; i < snap.rowCount(); ++i) {
        const Money zkhje = moneyOf(snap, i, "zkhje");
        r.sum += zkhje;
        if (CheckoutWork::itemOf(items, snap.value(i, QStringLiteral("xmmc")).toString()).points) earning += zkhje;
    }

    // What the discount is taken off, and what the bill charges: to the fen
    // whatever the method, so that the bill stores, prints and is repaid as
    // one figure.
    Money base;
    switch (handling) {
    case Handling::CashLike: base = manualRate ? r.sum : total; break;
    case Handling::StoredValueCard:
    case Handling::OtherCard:
    case Handling::CreditAccount: base = r.sum; break;
    case Handling::CashAndVoucher: base = total; break;
    case Handling::Refused: refuse(noMethod());
    }
    r.due = CheckoutWork::due(base);
    CheckoutWork::checkDiscount(r.due, discount);
    r.charged = CheckoutWork::charged(f.method, r.due, discount);

    BillHeader h = SettledBill::fromLines(db, {QStringLiteral("ftjzmxlsb"), ws}, SettledBill::FirstLine::BySmallClass);
    r.number = r.severalTables ? newNumber : h.zdlsh;
    // A table chosen without a single line is settled under its own bill number.
    if (r.number.isEmpty() && !tables.isEmpty()) {
        Query own(db, QStringLiteral("select zdlsh from ftb where fjh = :fjh order by iid"));
        own.bind(QStringLiteral("fjh"), tables.first().fjh).exec();
        if (own.next()) r.number = own.text(QStringLiteral("zdlsh"));
    }
    if (r.number.isEmpty()) refuse(failureMessage(f.method));
    h.fjh = r.tableNumber;
    h.fjmc = tableName;
    h.xsje = total;
    h.zkd = manualRate ? *manualRate : card ? c.rate : 10;
    h.zkhje = r.charged;
    if (card) h.khkh = c.number;
    if (unitRate) h.khkh = CheckoutWork::creditUnitCode(f.creditUnit);
    h.zjje = handling == Handling::CashAndVoucher ? discount : Money();
    h.sgsryhje = handling == Handling::CashAndVoucher ? Money() : discount;
    h.fpje = invoice;
    h.jzfs = r.methodText;
    h.jzsj = ctx.now;
    h.reallsh = r.number;
    r.startTime = h.djsj;
    h.nyf = ctx.now.toString(QStringLiteral("yyyyMM"));

    if (card) {
        r.card = c.number;
        r.memberName = c.name;
        r.memberType = c.klx;
        r.cardRate = c.rate;
        r.memberDiscount = CheckoutWork::plainNumber(c.rate);
        r.storedValue = handling == Handling::StoredValueCard;
        // The balance is enough when it covers what the card is debited.
        if (r.storedValue && c.balance < r.charged) refuse(QStringLiteral("会员余额不足,请先充值！"));
    }

    SettledBill::write(db, {QStringLiteral("ftjzmxlsb"), ws}, h);
    bookCommissions(db, f, holdsPackage(db, f.package, tables, lines), h, r.number, snap, items);
    if (ctx.deductStock) lowerStock(db, snap, items);

    if (card) {
        r.points = earning.times(c.pointsRate).toDouble();
        CardPayment::bookPoints(db, r.number, c, r.points, ctx.operatorName, ctx.now.date());
        if (r.storedValue) {
            r.balanceBefore = c.balance;
            r.balanceAfter = c.balance - r.charged;
            CardPayment::debit(db, c, r.charged);
        }
        CardPayment::LedgerRow row;
        row.bill = r.number;
        row.manualNumber = snap.rowCount() ? snap.value(snap.rowCount() - 1, QStringLiteral("sgdh")).toString() : QString();
        row.operatorName = ctx.operatorName;
        row.branch = ctx.branch;
        row.charged = r.charged;
        row.gross = total;
        row.before = r.balanceBefore;
        row.after = r.balanceAfter;
        row.now = ctx.now;
        row.businessDate = ctx.businessDate;
        CardPayment::writeLedger(db, c, row);
    }

    freeTables(db, ws, tables);
    t.commit();
    return r;
}

} // namespace

QString changedMessage()
{
    return QStringLiteral("此结帐单的餐台或金额刚被其他收银台改动过，现在显示的是最新的金额，请核对后再结帐！");
}

QString failureMessage(int method)
{
    const Handling h = PaymentMethod::handling(method);
    return h == Handling::CreditAccount || h == Handling::CashAndVoucher
               ? QStringLiteral("数据操作失败，请核对一下数据，再进行操作！")
               : QStringLiteral("消费失败，请核对一下数据后，再重新消费");
}

SettledCheckout settle(db::Database &db, const CheckoutForm &f, const CheckoutContext &ctx)
{
    if (f.method == PaymentMethod::FirstGap) refuse(noMethod());
    std::optional<double> manualRate;
    if (f.manualDiscount) {
        const auto typed = TypedNumber::read(f.manualRate);
        if (!typed) refuse(QStringLiteral("打折数据格式不对！"), Then::FocusRate);
        const double rate = *typed;
        if (f.method >= 0 && !PaymentMethod::takesManualDiscount(f.method))
            refuse(QStringLiteral("此种结算方式不支持手动折扣"),
                   f.method == PaymentMethod::StoredValueCard ? Then::UntickManual : Then::Stay);
        if (!TypedNumber::isRate(rate)) refuse(QStringLiteral("折扣必须在0到10之间！"), Then::FocusRate);
        manualRate = rate;
    }
    if (PaymentMethod::handling(f.method) == Handling::Refused) refuse(noMethod());

    const QString discountText = f.discount.trimmed().isEmpty() ? QStringLiteral("0") : f.discount.trimmed();
    const Money discount = CheckoutWork::givenOff(f.method, discountText);
    const auto total = Money::parse(f.total.trimmed().isEmpty() ? QStringLiteral("0") : f.total);
    const std::optional<Money> invoice = CheckoutWork::invoiceAmount(f.invoice, f.invoiceAmount);
    if (!total || !invoice) refuse(failureMessage(f.method));

    try {
        SettledCheckout r = settleInTransaction(db, f, ctx, *total, discount, manualRate, *invoice);
        r.totalText = f.total;
        r.discountText = discountText;
        return r;
    } catch (const CheckoutRefused &) {
        throw;
    } catch (const db::DbError &e) {
        // Busy, gone or changed by another workstation: the database says why.
        qWarning("checkout: %s", e.what());
        refuse(e.tellsWhy() ? e.message() : failureMessage(f.method));
    } catch (const std::exception &e) {
        qWarning("checkout: %s", e.what());
        refuse(failureMessage(f.method));
    }
}

}
