/*
 * Moves a card reported lost to a new number while its row in fkb, and with it the balance, stays
 * the same. check runs the tests before the question and hands back the card. After the answer,
 * reissue looks the old number up again inside a transaction and goes on only if it still holds
 * the card that was checked. It then writes the history row, the new number and password, the
 * photo and the loss flag, and commits them together.
 */
#include "members/CardReissue.h"

#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardRules.h"
#include "members/MemberPhoto.h"

#include <QDateTime>

using db::Query;

// A missing card and a wrong password both give an empty result, so the caller cannot tell them
// apart. The password is compared only when the card asks for one.
std::optional<Row> CardReissue::find(const QString &oldNumber, const QString &password) const
{
    const auto card = CardRules::card(db_, oldNumber);
    if (!card) return std::nullopt;
    if (CardRules::asksPassword(db_, *card) && !CardRules::passwordMatches(*card, password)) return std::nullopt;
    return card;
}

// The tests run in a fixed order and the first failure is returned. Refusals that come after the
// card was found still carry it, so callers must look at the refusal and not at whether the card
// is filled.
CardReissue::Check CardReissue::check(const QString &oldBox, const QString &passwordBox, const QString &newBox) const
{
    using F = CardNotice::Focus;
    if (oldBox.isEmpty()) return {CardNotice{QStringLiteral("请输入原卡号！"), QStringLiteral("系统"), F::Card}, {}, false};
    if (CardRules::isFourRun(passwordBox, 19))
        return {CardNotice{QStringLiteral("请输入密码！"), QStringLiteral("系统"), F::Password}, {}, false};
    const auto card = find(oldBox, passwordBox);
    if (!card) return {CardNotice{QStringLiteral("不存在此卡号！"), QStringLiteral("系统"), F::Password}, {}, false};
    const QString number = card->value(QStringLiteral("khkh"));
    // The loss flag is looked up by the number stored on the card, not by the text in the box.
    if (!CardRules::isLost(db_, number))
        return {CardNotice{QStringLiteral("此卡没有挂失！"), QStringLiteral("系统"), F::Password}, *card, false};
    const QString fresh = newBox.trimmed();
    if (fresh.isEmpty()) return {CardNotice{QStringLiteral("请输入新的卡号！"), QStringLiteral("系统"), F::NewCard}, *card, false};
    // The length is counted after trimming: 20 characters pass, 21 are refused.
    if (fresh.size() > 20)
        return {CardNotice{QStringLiteral("卡号长度不能超过20位"), QStringLiteral("系统"), F::NewCard}, *card, false};
    // This must come after the trim, since the trimmed number is the one reissue stores.
    if (CardRules::card(db_, fresh))
        return {CardNotice{QStringLiteral("卡号不能重复!"), QStringLiteral("系统"), F::NewCard}, *card, false};
    // With no refusal, the last value tells the screen whether to ask for a password for the new
    // card. It follows the old card's own need for one.
    return {std::nullopt, *card, CardRules::asksPassword(db_, *card)};
}

// Takes the card that check returned as a Holder. The refusal text is set only when the number has
// passed to another card; for any other failure the result is false and the text is left as it
// was.
bool CardReissue::reissue(const CardHistory::Holder &card, const QString &newNumber, const QString &password,
                          QString *refusal) const
{
    const QString oldNumber = card.number.trimmed();
    const QString fresh = newNumber.trimmed();
    try {
        const QString hash = CardRules::passwordHash(password);
        db::Transaction t(db_);
        // Looked up again by number within the transaction, because another workstation may have
        // reissued or returned the card while the question was open.
        const auto now = CardRules::heldCard(db_, t, oldNumber);
        if (const QString moved = CardHistory::movedRefusal(now, card); !moved.isEmpty()) {
            if (refusal) *refusal = moved;
            return false;
        }
        if (!now) throw db::DbError(QStringLiteral("card gone"));
        // From here on the card is addressed by its key, which stays the same when the number
        // changes.
        const qint64 key = now->value(QStringLiteral("iid")).toLongLong();
        Query old(db_, QStringLiteral("select * from fkb where iid = :k"));
        old.bind(QStringLiteral("k"), key).exec();
        if (!old.next()) throw db::DbError(QStringLiteral("card gone"));
        // The history row records the card as stored at the moment of the move.
        Query(db_, QStringLiteral("insert into gzkgs(ybh,xbh,khmc,tell,xmm,ye,hkrq,bkrq,sfzh,cvalue,bz,jsr,addr) "
                                  "values(:ybh,:xbh,:khmc,:tell,:xmm,:ye,:hkrq,:bkrq,:sfzh,:cvalue,:bz,:jsr,:addr)"))
            .bind(QStringLiteral("ybh"), oldNumber)
            .bind(QStringLiteral("xbh"), fresh)
            .bind(QStringLiteral("khmc"), old.text(QStringLiteral("khmc")))
            .bind(QStringLiteral("tell"), old.text(QStringLiteral("tell")))
            .bind(QStringLiteral("xmm"), hash)
            .bind(QStringLiteral("ye"), old.money(QStringLiteral("ye")))
            .bind(QStringLiteral("hkrq"), QDateTime::currentDateTime())
            .bind(QStringLiteral("bkrq"), old.dateTime(QStringLiteral("bkrq")))
            .bind(QStringLiteral("sfzh"), old.text(QStringLiteral("sfzh")))
            .bind(QStringLiteral("cvalue"), old.money(QStringLiteral("cvalue")))
            .bind(QStringLiteral("bz"), QStringLiteral("挂失"))
            .bind(QStringLiteral("jsr"), Session::current().OperatorNameForRecords)
            .bind(QStringLiteral("addr"), old.text(QStringLiteral("addr")))
            .exec();
        // The identity value is kept for the new loss row written below.
        const QString identity = old.text(QStringLiteral("sfzh"));
        // Balance, paid-in total and points stay as stored: only number and password change.
        Query up(db_, QStringLiteral("update fkb set khkh = :n, mm = :mm where iid = :k"));
        up.bind(QStringLiteral("n"), fresh).bind(QStringLiteral("mm"), hash).bind(QStringLiteral("k"), key).exec();
        // Anything but one changed row is thrown as an error, which skips the commit and so drops
        // the history row already inserted.
        if (up.rowsAffected() != 1) throw db::DbError(QStringLiteral("card gone"));
        // The photo goes with the card; none of another card stays under its new number.
        MemberPhoto::follow(db_, key, fresh);
        // The loss table is keyed by card number, so the old number's row goes and the new number
        // gets its own with the flag "N". Without this the old number would still count as lost
        // and the new one would have no row.
        Query(db_, QStringLiteral("delete from gsb where khkh = :o")).bind(QStringLiteral("o"), oldNumber).exec();
        Query(db_, QStringLiteral("insert into gsb(khkh, sfzh, gsflag) values(:k, :s, :f)"))
            .bind(QStringLiteral("k"), fresh)
            .bind(QStringLiteral("s"), identity)
            .bind(QStringLiteral("f"), QStringLiteral("N"))
            .exec();
        // Comes last, so that an exception in any step above leaves the whole move uncommitted.
        t.commit();
        return true;
    } catch (const std::exception &) {
        // Database errors and the "card gone" cases thrown above end here alike; the cause is not
        // passed on to the caller.
        return false;
    }
}
