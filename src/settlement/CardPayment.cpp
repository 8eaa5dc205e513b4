/*
 * Does the member card's share of a payment in steps that the caller runs inside one transaction.
 * The check comes first: it reads the card row under the lock and returns a Card whose row id,
 * rates and balance the later steps rely on. Points and debit then change that fkb row by its iid,
 * and the ledger row records the outcome. A refusal leaves by exception, so the caller does not
 * reach its commit.
 */
#include "settlement/CardPayment.h"

#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardHistory.h"
#include "members/CardRules.h"
#include "settlement/Checkout.h"
#include "settlement/CheckoutWork.h"

#include <cmath>
#include "settlement/PaymentMethod.h"

using db::Query;

namespace CardPayment {

namespace {

[[noreturn]] void refuse(const QString &message)
{
    throw CheckoutRefused(message);
}

}

Card check(db::Database &db, const db::Transaction &t, const QString &card, const CardHistory::Holder &lookedUp,
           std::optional<double> shownRate, const QString &password, int method)
{
    Card c;
    c.number = card.trimmed();
    // The name, balance and discounted total shown were another card's.
    const QString shown = lookedUp.number.trimmed();
    // A card that was never looked up has an empty number here and cannot pay. Case is ignored, so
    // a12 typed for A12 passes.
    if (shown.isEmpty() || shown.compare(c.number, Qt::CaseInsensitive) != 0) refuse(CardRules::changedMessage());
    const auto held = CardRules::heldCard(db, t, c.number);
    if (const QString moved = CardHistory::movedRefusal(held, lookedUp); !moved.isEmpty()) refuse(moved);
    // A missing card that gets this far goes on with an empty klx, because the type row read below
    // decides which refusal it gets.
    const bool found = held.has_value();
    QString mm;
    if (found) {
        // The stored spelling replaces the typed one, so the loss check and the rows written later
        // carry the number as fkb holds it.
        c.number = held->value(QStringLiteral("khkh"));
        c.name = held->value(QStringLiteral("khmc"));
        c.klx = held->value(QStringLiteral("klx"));
        c.kbz = held->value(QStringLiteral("kbz"));
        c.sfcsk = held->value(QStringLiteral("sfcsk"));
        c.balance = Money::fromDbText(held->value(QStringLiteral("ye")));
        mm = held->value(QStringLiteral("mm"));
        c.key = CardHistory::ofCard(*held).key;
        c.row = held->value(QStringLiteral("iid")).toLongLong();
    }
    // If several rows share a klx, the one with the lowest iid counts. With no row at all the card
    // keeps rate 10, earns no points and needs no password.
    Query type(db, QStringLiteral("select Sfymm, Zk, Jfl from fyklxb where Klx = :klx order by iid"));
    type.bind(QStringLiteral("klx"), c.klx).exec();
    bool needsPassword = false;
    if (type.next()) {
        needsPassword = type.boolean(QStringLiteral("Sfymm"));
        c.rate = type.real(QStringLiteral("Zk"));
        // Tested before the comparison with the shown rate, so an unusable stored rate is reported
        // as such and not as a change. A difference from the shown rate of up to 0.00005 passes:
        // 8.50004 against 8.5 does, 8.5001 does not.
        if (!TypedNumber::isRate(c.rate)) refuse(CheckoutWork::memberRateRefusal(c.klx, c.rate));
        // Rates are shown to four decimals.
        if (shownRate && std::abs(*shownRate - c.rate) > 5e-5)
            refuse(QStringLiteral("此卡的折扣已改为%1，请重新查询此卡！").arg(CheckoutWork::plainNumber(c.rate)));
        // Jfl is a percentage: 5 becomes 0.05, and a checkout with 200.00 of point-earning items
        // then books 10 points.
        c.pointsRate = type.real(QStringLiteral("Jfl")) / 100.0;
    }
    // Between them, this test and the next refuse every missing card, so the code after them can
    // count on a valid row id.
    if (!needsPassword && !found) refuse(QStringLiteral("卡号不存在,不能消费！"));
    if (needsPassword && (!found || !CardRules::passwordMatches(mm, password)))
        refuse(QStringLiteral("卡号或密码不对！"));

    // One gsb row flagged Y is enough to block the card; rows with another flag do not count.
    Query lost(db, QStringLiteral("select count(*) from gsb where khkh = :khkh and gsflag = :y"));
    lost.bind(QStringLiteral("khkh"), c.number).bind(QStringLiteral("y"), QStringLiteral("Y")).exec();
    if (db::scalarInt(lost) > 0) refuse(QStringLiteral("此卡已挂失，不能消费！"));

    // The two card methods demand opposite kinds of card; for another method the kind is only
    // reported back.
    c.storedValue = CheckoutWork::isStoredValue(c.kbz, c.sfcsk);
    if (method == PaymentMethod::StoredValueCard && !c.storedValue) refuse(QStringLiteral("此卡不是储值卡！"));
    if (method == PaymentMethod::OtherCard && c.storedValue) refuse(QStringLiteral("此卡不是非储值卡！"));
    return c;
}

void bookPoints(db::Database &db, const QString &bill, const Card &card, double points, const QString &operatorName,
                const QDate &day)
{
    // Written as a negation so that a NaN is turned away too, which a test for points <= 0 would
    // let through.
    if (!(points > 0)) return;
    Query(db, QStringLiteral("insert into xfjfhzb(reallsh, khkh, bcjf, rq, czy) values(:n, :k, :p, :rq, :czy)"))
        .bind(QStringLiteral("n"), bill)
        .bind(QStringLiteral("k"), card.number)
        .bind(QStringLiteral("p"), points)
        .bind(QStringLiteral("rq"), day)
        .bind(QStringLiteral("czy"), operatorName)
        .exec();
    // Added to the stored total inside the statement, so points booked elsewhere since the card
    // was read are kept.
    Query(db, QStringLiteral("update fkb set kdhzjf = kdhzjf + :p where iid = :k"))
        .bind(QStringLiteral("p"), points)
        .bind(QStringLiteral("k"), card.row)
        .exec();
}

void debit(db::Database &db, const Card &card, const Money &amount)
{
    // Relative to the stored balance and never below zero, whatever another
    // workstation did to the card since it was read.
    const db::Dialect &d = db.dialect();
    // The test and the new value use the same rounded expression. With 100.00 stored, a debit of
    // 30.00 leaves 70.00; with 20.00 it would leave -10.00, so no row matches and nothing is
    // written.
    Query q(db, QStringLiteral("update fkb set ye = ") + d.money(QStringLiteral("ye - :d"))
                    + QStringLiteral(" where iid = :k and ") + d.money(QStringLiteral("ye - :d2")) + QStringLiteral(" >= 0"));
    q.bind(QStringLiteral("d"), amount).bind(QStringLiteral("d2"), amount).bind(QStringLiteral("k"), card.row).exec();
    // The row count is the only sign of a failed debit. A card row that is gone also gives 0 and
    // gets the same message.
    if (q.rowsAffected() != 1) refuse(QStringLiteral("会员余额不足,请先充值！"));
}

void writeLedger(db::Database &db, const Card &c, const LedgerRow &r)
{
    Query l(db, QStringLiteral("insert into xhpzhhz(xhpzh, khkh, khmc, yhhje, xye, jsr, rq, yye, yhje, sfzh, drq, "
                               "xhzt, djh, fd, xhje, kzk, kbz, sfcsk, fkbiid) values(:xhpzh, :khkh, :khmc, :yhhje, :xye, :jsr, "
                               ":rq, :yye, :yhje, :sfzh, :drq, :xhzt, :djh, :fd, :xhje, :kzk, :kbz, :sfcsk, :fkbiid)"));
    l.bind(QStringLiteral("xhpzh"), r.bill).bind(QStringLiteral("khkh"), c.number).bind(QStringLiteral("khmc"), c.name);
    l.bind(QStringLiteral("yhhje"), r.charged).bind(QStringLiteral("xye"), r.after);
    l.bind(QStringLiteral("jsr"), r.operatorName).bind(QStringLiteral("rq"), r.now);
    // The balances are the caller's figures and are not read back from fkb; the checkout fills
    // them in only for a stored-value card.
    l.bind(QStringLiteral("yye"), r.before).bind(QStringLiteral("yhje"), Money());
    // The business query selects its days by drq, the business date, while rq keeps the actual
    // moment.
    l.bind(QStringLiteral("sfzh"), QStringLiteral("  ")).bind(QStringLiteral("drq"), r.businessDate);
    l.bind(QStringLiteral("xhzt"), QStringLiteral("正常消费")).bind(QStringLiteral("djh"), r.manualNumber);
    // kzk takes the member type's rate, even when the bill was priced with a typed one.
    l.bind(QStringLiteral("fd"), r.branch).bind(QStringLiteral("xhje"), r.gross).bind(QStringLiteral("kzk"), c.rate);
    l.bind(QStringLiteral("kbz"), c.kbz).bind(QStringLiteral("sfcsk"), c.sfcsk);
    // The key ties the row to this very card, since its number may come to be held by another.
    CardHistory::bindKey(l, QStringLiteral("fkbiid"), CardHistory::Holder{c.number, c.key});
    l.exec();
}

}
