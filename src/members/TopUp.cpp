/*
 * Credits money or visits to a member's card and keeps a voucher of it. lookUp finds the card that
 * fills the form; topUp takes that form with the card, balance and save key of the look-up. It
 * refuses what it can before opening a transaction, then reads the card again inside it, inserts
 * the voucher and raises the balance together. dailyRows reads the vouchers back by business date.
 */
#include "members/TopUp.h"

#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardHistory.h"
#include "members/CardIssue.h"
#include "members/CardRules.h"
#include "members/TopUpVouchers.h"

using db::Query;

namespace {
const QString kTopUpBreak = QStringLiteral("\n\r\n\r");
}

Rows TopUp::lookUp(const QString &typed) const
{
    // One object supplies both the condition and its bound values, so the two stay in step. The "1
    // = 1" below gives its leading `and` something to follow.
    const db::PrefixMatch card(QStringLiteral("khkh"), typed.trimmed());
    Query q(db_, QStringLiteral("select * from fkb where 1 = 1") + card.andCondition() + QStringLiteral(" order by khkh"));
    card.bind(q);
    q.exec();
    return fetchRows(q);
}

TopUp::Outcome TopUp::topUp(const TopUpForm &f) const
{
    Outcome out;
    // Fills the shared outcome and returns a copy of it. `ok` stays false, since it is set only
    // after the commit.
    auto refuse = [&out](const QString &text, Focus focus = Focus::None, const QString &title = QStringLiteral("系统")) {
        out.message = text;
        out.focus = focus;
        out.title = title;
        return out;
    };
    if (const auto refusal = CardIssue::branchRefusal(db_, f.branch)) return refuse(*refusal, Focus::Branch);
    const QString card = f.cardNumber.trimmed();
    // Only the card the boxes were filled from is credited.
    if (card.isEmpty() || f.lookedUp.number.trimmed().compare(card, Qt::CaseInsensitive) != 0)
        return refuse(QStringLiteral("请先进行查询！"), Focus::CardNumber);

    // A card counts as lost while gsb holds a row for it flagged Y.
    Query lost(db_, QStringLiteral("select count(*) from gsb where khkh = :rrkh and gsflag = :aaqflag"));
    lost.bind(QStringLiteral("rrkh"), card).bind(QStringLiteral("aaqflag"), QStringLiteral("Y")).exec();
    if (db::scalarInt(lost) != 0) return refuse(QStringLiteral("此卡已挂失!"));
    // Named as the screen captions the box.
    if (f.credited.trimmed().isEmpty())
        return refuse(f.countCard ? QStringLiteral("可消费次数不能为空!") : QStringLiteral("可消费金额不能为空!"),
                      Focus::Credited);

    // This first read serves the early refusals and the balance comparison below. The credit
    // itself rests on the second read, inside the transaction.
    const auto found = CardRules::card(db_, card);
    if (const QString moved = CardHistory::movedRefusal(found, f.lookedUp); !moved.isEmpty())
        return refuse(moved, Focus::CardNumber);
    if (!found) return refuse(QStringLiteral("会员不存在!"), Focus::CardNumber, QStringLiteral("卡系统"));
    const Money storedBefore = Money::fromDbText(found->value(QStringLiteral("ye")));

    if (const auto r = CardIssue::amountRefusal(f.cash, QStringLiteral("收现金额")))
        return refuse(*r, Focus::Cash, QStringLiteral("提示"));
    const QString creditedBox = f.countCard ? QStringLiteral("可消费次数") : QStringLiteral("可消费金额");
    if (const auto r = CardIssue::amountRefusal(f.credited, creditedBox))
        return refuse(*r, Focus::Credited, QStringLiteral("提示"));
    // Both texts have passed amountRefusal, and the code below relies on that when it dereferences
    // these without a test.
    const auto cash = CardIssue::parseAmount(f.cash);
    const auto credited = CardIssue::parseAmount(f.credited);
    // Stays null when the box is blank, which for a money card clears the stored expiry. For a
    // count card the box is not read and the stored date is left as it is.
    std::optional<QDateTime> expiry;
    if (!f.countCard && !f.expiry.trimmed().isEmpty()) {
        expiry = CardIssue::parseDateTime(f.expiry);
        if (!expiry) return refuse(QStringLiteral("有效日期格式不对！格式如：2027-09-10"), Focus::Expiry, QStringLiteral("提示"));
    }
    if (!f.countCard) {
        // A stored balance that fell by 50.00 or more since the look-up means
        // the card was used meanwhile in a way the operator has not seen.
        const auto shown = Money::parse(f.balance);
        if (!shown) return refuse(QStringLiteral("请先进行查询！"), Focus::CardNumber);
        // Shown 120.00 against stored 70.00 is a fall of 50.00 and is refused; stored 70.01
        // passes. A balance that rose gives a negative difference and passes too.
        if (*shown - storedBefore >= Money::fromInt(50)) return refuse(QStringLiteral("此卡存在错误，不能充值!"));
    }

    const Session &s = Session::current();
    try {
        db::Transaction t(db_);
        // Looked up before anything is written, so a repeated press gets the number of the voucher
        // already stored and not a second credit. An empty key skips this protection.
        if (!f.saveKey.isEmpty()) {
            Query stored(db_, QStringLiteral("select czpzh from czpzb where savekey = :k"));
            stored.bind(QStringLiteral("k"), f.saveKey).exec();
            if (stored.next())
                return refuse(QStringLiteral("这笔充值已经保存过了（单号：%1），不能重复充值！").arg(stored.text(0)));
        }
        // Time has passed since the first read, so the holder is compared again on the row that
        // will be credited.
        const auto now = CardRules::heldCard(db_, t, card);
        if (const QString moved = CardHistory::movedRefusal(now, f.lookedUp); !moved.isEmpty())
            return refuse(moved, Focus::CardNumber);
        if (!now) throw db::DbError(QStringLiteral("会员不存在!"));
        // Visits credited as money, or money as visits, if the card changed kind since the look-up.
        if ((now->value(QStringLiteral("sfcsk")) == QStringLiteral("是")) != f.countCard)
            return refuse(QStringLiteral("请先进行查询！"), Focus::CardNumber);
        // Money on a walk-in card would never be debited, and cash taken for
        // it would pay for nothing.
        const bool takesMoney = !credited->isZero() || !cash->isZero();
        if (const auto walkIn = CardIssue::walkInRefusal(db_, now->value(QStringLiteral("klx")), takesMoney))
            return refuse(*walkIn, Focus::None, QStringLiteral("提示"));
        // Taken from the read inside the transaction, not from the screen. A stored 70.00 with
        // 120.00 credited gives 190.00, whatever cash was paid.
        out.oldBalance = Money::fromDbText(now->value(QStringLiteral("ye")));
        out.newBalance = out.oldBalance + *credited;

        TopUpVoucher v;
        v.khkh = now->value(QStringLiteral("khkh"));
        v.khmc = now->value(QStringLiteral("khmc"));
        v.sfzh = now->value(QStringLiteral("tell"));
        v.yye = out.oldBalance;
        v.xye = out.newBalance;
        // The clock time of the top-up; dczrq below is the session's business date. dailyRows
        // selects by the latter, so a top-up made after midnight stays in the report of the
        // business day still open.
        v.czrq = QDateTime::currentDateTime();
        // The amount credited, while xsje holds the cash taken; the two may differ.
        v.czje = *credited;
        v.jsr = s.OperatorNameForRecords;
        v.dczrq = s.BusinessDate;
        v.xsje = *cash;
        v.fd = f.branch;
        v.sfcsk = f.countCard ? QStringLiteral("是") : QStringLiteral("否");
        v.savekey = f.saveKey;
        v.card = CardHistory::ofCard(*now).key;
        out.voucherNumber = TopUpVouchers::insert(db_, v, s.BusinessDate, s.OperatorId);

        const db::Dialect &d = db_.dialect();
        // Adds to the stored columns: ye rises by the credit and cvalue by the cash. With 120.00
        // credited for 100.00 in cash they grow by different amounts. The yxrq placeholder exists
        // only for money cards, so its bind below must keep the same condition.
        Query up(db_, QStringLiteral("update fkb set ye = ") + d.money(QStringLiteral("ye + :c"))
                          + QStringLiteral(", cvalue = ") + d.money(QStringLiteral("cvalue + :cash"))
                          + (f.countCard ? QString() : QStringLiteral(", yxrq = :yxrq")) + QStringLiteral(" where iid = :k"));
        up.bind(QStringLiteral("c"), *credited).bind(QStringLiteral("cash"), *cash);
        up.bind(QStringLiteral("k"), now->value(QStringLiteral("iid")).toLongLong());
        if (!f.countCard) {
            if (expiry) up.bind(QStringLiteral("yxrq"), *expiry);
            else up.bindNull(QStringLiteral("yxrq"));
        }
        up.exec();
        // Anything but exactly one updated card abandons the voucher inserted above along with the
        // credit.
        if (up.rowsAffected() != 1) throw db::DbError(QStringLiteral("会员不存在!"));
        t.commit();
    } catch (const db::DbError &e) {
        // The insert may already have set a number, and no voucher was committed under it.
        out.voucherNumber.clear();
        // An error that carries an explanation is shown in its own words; others get the general
        // text.
        return refuse(e.tellsWhy() ? e.message() : failureMessage());
    } catch (const std::exception &) {
        out.voucherNumber.clear();
        return refuse(failureMessage());
    }

    out.ok = true;
    out.title = QStringLiteral("提示");
    // Amounts are echoed as typed, while both balances come from the stored card.
    const QString cashText = f.cash.trimmed(), creditText = f.credited.trimmed();
    if (f.countCard)
        out.message = QStringLiteral("原余次数为:") + out.oldBalance.toPlainString() + kTopUpBreak + QStringLiteral("本次充值:")
            + cashText + kTopUpBreak + QStringLiteral("卡现余次数:") + out.newBalance.toPlainString() + kTopUpBreak
            + QStringLiteral("     充值成功!");
    else
        out.message = QStringLiteral("卡原余额为:") + out.oldBalance.toPlainString() + kTopUpBreak + QStringLiteral("本次充值:")
            + cashText + kTopUpBreak + QStringLiteral("本次可消费金额:") + creditText + kTopUpBreak + QStringLiteral("现余金额:")
            + out.newBalance.toPlainString() + kTopUpBreak + QStringLiteral("     充值成功!");
    return out;
}

Rows TopUp::dailyRows(const QDate &businessDate) const
{
    Query q(db_, QStringLiteral("select * from czpzb where dczrq = :wwrq order by czpzh"));
    q.bind(QStringLiteral("wwrq"), businessDate).exec();
    return fetchRows(q);
}
