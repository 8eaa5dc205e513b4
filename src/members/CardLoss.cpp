/*
 * Finds a card by number or identity value and reports it lost or takes the report back. The check
 * step only reads, and yields either a notice to show or the card found; setLost does the writing,
 * and confirms inside its own transaction that the number still belongs to the card the caller
 * looked up.
 */
#include "members/CardLoss.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardRules.h"

using db::Query;

namespace {
// One typed text is tried as both number and identity value, so several cards can match; sorting
// by number keeps the choice among them stable.
Rows cardsByNumberOrIdentity(db::Database &db, const QString &typed)
{
    Query q(db, QStringLiteral("select * from fkb where khkh = :k or sfzh = :s order by khkh"));
    q.bind(QStringLiteral("k"), typed).bind(QStringLiteral("s"), typed).exec();
    return fetchRows(q);
}
}

// Asks for no password and takes the lowest number, so for a shared identity value it can name
// another card than find does.
std::optional<Row> CardLoss::lookUp(const QString &typed) const
{
    const Rows rows = cardsByNumberOrIdentity(db_, typed);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

// When 001 and 002 share an identity value and only 002 accepts the password, 002 is returned.
std::optional<Row> CardLoss::find(const QString &typed, const QString &password) const
{
    // The password rule is the found card's own, also when its older identity
    // value was typed instead of its number.
    for (const Row &r : cardsByNumberOrIdentity(db_, typed))
        if (!CardRules::asksPassword(db_, r) || CardRules::passwordMatches(r, password)) return r;
    return std::nullopt;
}

CardLoss::Check CardLoss::check(const QString &cardBox, const QString &passwordBox, bool cancel) const
{
    using F = CardNotice::Focus;
    const QString ic = QStringLiteral("IC系统");
    Check c;
    if (cancel) {
        if (CardRules::isFourRun(passwordBox, 18)) return {CardNotice{QStringLiteral("请输入密码！"), ic, F::Password}, {}};
        if (cardBox.isEmpty()) return {CardNotice{QStringLiteral("请输入卡号！"), ic, F::Password}, {}};
    } else {
        if (cardBox.isEmpty()) return {CardNotice{QStringLiteral("请输入卡号！"), ic, F::Card}, {}};
        if (CardRules::isFourRun(passwordBox, 19)) return {CardNotice{QStringLiteral("请输入密码！"), ic, F::Password}, {}};
    }
    const auto card = find(cardBox, passwordBox);
    if (!card)
        return {CardNotice{cancel ? QStringLiteral("不存在此卡号！") : QStringLiteral("不存在此卡号或密码！"),
                           QStringLiteral("系统"), cancel ? F::Password : F::Card},
                {}};
    // The typed text may be an identity value, while the lost flag is kept by number.
    const QString number = card->value(QStringLiteral("khkh"));
    const bool lost = CardRules::isLost(db_, number);
    if (!cancel && lost) return {CardNotice{QStringLiteral("你已经挂失了此卡！"), QStringLiteral("卡系统"), F::Password}, *card};
    // A card without a flag row counts as in use.
    if (cancel && !lost) return {CardNotice{QStringLiteral("此卡没有挂失！"), QStringLiteral("系统"), F::Password}, *card};
    c.card = *card;
    return c;
}

// Returns an empty text when done, otherwise the refusal, before anything is written.
QString CardLoss::setLost(const CardHistory::Holder &card, bool lost) const
{
    db::Transaction t(db_);
    const QString number = card.number.trimmed();
    const auto now = CardRules::heldCard(db_, t, number);
    if (const QString moved = CardHistory::movedRefusal(now, card); !moved.isEmpty()) return moved;
    // The flag row goes by number: it is the number's, whichever card holds it.
    Query up(db_, QStringLiteral("update gsb set gsflag = :f where khkh = :k"));
    up.bind(QStringLiteral("f"), lost ? QStringLiteral("Y") : QStringLiteral("N")).bind(QStringLiteral("k"), number).exec();
    // An update that met no row needs nothing more on a cancel, since a missing flag already means
    // in use. The insert needs a stored card, as it copies its number and name from there.
    if (up.rowsAffected() == 0 && lost && now) {
        // A card issued without its flag row is still blocked, not reported blocked.
        Query(db_, QStringLiteral("insert into gsb(khkh, sfzh, gsflag) select khkh, khmc, :f from fkb where iid = :k"))
            .bind(QStringLiteral("f"), QStringLiteral("Y"))
            .bind(QStringLiteral("k"), now->value(QStringLiteral("iid")).toLongLong())
            .exec();
    }
    t.commit();
    return QString();
}

QString CardLoss::question(bool cancel)
{
    return cancel ? QStringLiteral("你是否要取消此卡的挂失") : QStringLiteral("你是否真的要挂失此卡?");
}

QString CardLoss::done(bool cancel)
{
    return cancel ? QStringLiteral("你已成功的取消了此卡的挂失！") : QStringLiteral("你已成功的挂失了此卡！");
}
