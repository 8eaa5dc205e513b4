/*
 * Takes a card back: deletes it with the rows of its issue and records its balance as a refund in
 * tkb. check tests the typed number and password and returns the card's identity. returnCard then
 * reads the card again under a lock, repeats the tests whose answer may have changed, and does all
 * deletes and the refund in one transaction. takeBack runs both steps in a row. A refusal in
 * returnCard leaves before the commit.
 */
#include "members/CardReturn.h"

#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardHistory.h"
#include "members/CardRules.h"
#include "members/MemberTypes.h"

using db::Query;
using F = CardNotice::Focus;

namespace {
// Used by both check and returnCard, so the refusal reads the same whether the loss was known at
// first or reported in between.
CardNotice lostNotice() { return CardNotice{QStringLiteral("此卡已经挂失！不能退卡"), QStringLiteral("提示"), F::None}; }
}

// Asks only whether a password was typed, going by the card's type; whether it is right is tested
// in check. An unknown number passes here, because check has its own refusal for it.
std::optional<CardNotice> CardReturn::checkPasswordGiven(const QString &cardBox, const QString &passwordBox) const
{
    const auto card = CardRules::card(db_, cardBox.trimmed());
    const bool needs = card && CardRules::typeNeedsPassword(db_, card->value(QStringLiteral("klx")));
    if (needs && passwordBox.isEmpty()) return CardNotice{QStringLiteral("原始密码框不能为空!"), QStringLiteral("系统"), F::Password};
    return std::nullopt;
}

CardReturn::Checked CardReturn::check(const QString &cardBox, const QString &passwordBox) const
{
    const QString number = cardBox.trimmed();
    if (const auto refusal = checkPasswordGiven(cardBox, passwordBox)) return {*refusal, {}};
    const auto card = CardRules::card(db_, number);
    // No refund is recorded for a number that has no card.
    if (!card) return {CardNotice{QStringLiteral("不存在此卡号！"), QStringLiteral("系统"), F::Card}, {}};
    if (CardRules::isLost(db_, number)) return {lostNotice(), {}};
    // This asks about the card itself, not just its type as the earlier test does. The box is
    // compared as typed, without trimming.
    if (CardRules::asksPassword(db_, *card) && !CardRules::passwordMatches(*card, passwordBox))
        return {CardNotice{QStringLiteral("你所输入的原始密码不对！"), QStringLiteral("系统"), F::Password}, {}};
    // The Holder ties the later deletion to this very card, even if its number is given to another
    // one meanwhile.
    return {std::nullopt, CardHistory::ofCard(*card)};
}

CardReturn::Outcome CardReturn::takeBack(const QString &cardBox, const QString &passwordBox) const
{
    const Checked c = check(cardBox, passwordBox);
    if (c.refusal) return {false, *c.refusal};
    return returnCard(c.card);
}

// Expects the Holder from a successful check and does not test the password again. The key
// comparison below stands in for that.
CardReturn::Outcome CardReturn::returnCard(const CardHistory::Holder &checked) const
{
    const QString number = checked.number.trimmed();
    // Opened before the read, so that the lock taken by the select covers the deletes and the
    // refund up to the commit.
    db::Transaction t(db_);
    // The refund is the balance stored when the card goes, not when it was read.
    Query now(db_, t.lockForUpdate(QStringLiteral("select iid, khkh, khmc, sfcsk, ye, klx from fkb where khkh = :k")));
    now.bind(QStringLiteral("k"), number).exec();
    if (!now.next()) return {false, CardNotice{QStringLiteral("不存在此卡号！"), QStringLiteral("系统"), F::Card}};
    const qint64 key = now.integer(QStringLiteral("iid"));
    // The walk-in card is the system's: charges of customers without a card are booked on it.
    if (now.text(QStringLiteral("klx")).trimmed() == MemberTypes::WalkInMemberType)
        return {false, CardNotice{QStringLiteral("无卡会员的卡是非会员消费用的，不能退卡！"), QStringLiteral("提示"), F::Card}};
    // Name, kind flag and balance are taken out now because the refund row and the message need
    // them after the card row is deleted.
    const QString name = now.text(QStringLiteral("khmc"));
    const QString countFlag = now.text(QStringLiteral("sfcsk"));
    const Money balance = now.money(QStringLiteral("ye"));
    // The rows of this card's issue go, under each number it had; those an
    // earlier card left under its number stay. The flag row is the number's.
    const CardHistory::Holder own = CardHistory::ofCard(now);
    // The password was checked on one card; only that card is taken back.
    if (own.key != checked.key) return {false, CardNotice{CardHistory::movedMessage(), QStringLiteral("系统"), F::Card}};
    // Tested again within the transaction, as a loss may have been reported since check.
    if (CardRules::isLost(db_, t, number)) return {false, lostNotice()};
    const CardHistory::Condition issued = CardHistory::rowsOf(db_, own, QStringLiteral("khkh"));
    // The same card's rows in ygtcb, where the card number is found in the column xmmcbz and not
    // in khkh.
    const CardHistory::Condition sold = CardHistory::rowsOf(db_, own, QStringLiteral("xmmcbz"));
    // Returns the query bound but not run, so the caller can bind further parameters first, as the
    // voucher delete does with :f. The sql must end where a condition can follow.
    auto remove = [&](const QString &sql, const CardHistory::Condition &rows) {
        Query q(db_, sql + rows.sql);
        rows.bind(q);
        return q;
    };
    Query(db_, QStringLiteral("delete from fkb where iid = :k")).bind(QStringLiteral("k"), key).exec();
    remove(QStringLiteral("delete from ygtcb where "), sold).exec();
    Query(db_, QStringLiteral("delete from gsb where khkh = :k")).bind(QStringLiteral("k"), number).exec();
    remove(QStringLiteral("delete from bkpzh where "), issued).exec();
    // Only the vouchers flagged "是", those written at issue, are deleted. Later top-ups carry "否"
    // and stay.
    remove(QStringLiteral("delete from czpzb where fkbz = :f and "), issued).bind(QStringLiteral("f"), QStringLiteral("是")).exec();
    // The refund is the whole balance read under the lock. If that was 35, then 35 is recorded
    // here and shown in the message.
    Query(db_, QStringLiteral("insert into tkb(khkh,khmc,tkje,tkrq,czy,sfcsk) values(:k,:m,:j,:r,:c,:s)"))
        .bind(QStringLiteral("k"), number)
        .bind(QStringLiteral("m"), name)
        .bind(QStringLiteral("j"), balance)
        .bind(QStringLiteral("r"), QDate::currentDate())
        .bind(QStringLiteral("c"), Session::current().OperatorName)
        .bind(QStringLiteral("s"), countFlag)
        .exec();
    t.commit();
    // The kind flag decides the wording: "否" makes the balance an amount of money, and any other
    // value makes it a number of visits.
    const QString text = (countFlag == QStringLiteral("否") ? QStringLiteral("退卡完成!应退金额为：")
                                                           : QStringLiteral("退卡完成!应退次数为："))
        + balance.toPlainString();
    return {true, CardNotice{text, QStringLiteral("系统"), F::Password}};
}
