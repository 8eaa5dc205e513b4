/*
 * Changes a card's password against the old one, or sets a new one without it. Both ways store the
 * result of CardRules::passwordHash in the mm column of fkb and judge success by the number of
 * rows the update touched. The change finds the card by number but writes by its key and the
 * password value it checked, while the reset writes by number alone.
 */
#include "members/CardPasswordChange.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "members/CardRules.h"

using db::Query;
using F = CardNotice::Focus;

CardPasswordChange::Outcome CardPasswordChange::change(const QString &card, const QString &oldPassword,
                                                       const QString &newPassword, const QString &confirmed) const
{
    const QString sys = QStringLiteral("系统");
    // The boxes are tested as typed, without trimming, and the first failure decides the notice.
    // These tests come before any database access.
    if (oldPassword.isEmpty()) return {false, CardNotice{QStringLiteral("原始密码框不能为空!"), sys, F::Password}};
    if (newPassword.isEmpty()) return {false, CardNotice{QStringLiteral("修改密码框不能为空!"), sys, F::NewCard}};
    if (confirmed.isEmpty()) return {false, CardNotice{QStringLiteral("确认密码框不能为空!"), sys, F::None}};
    if (confirmed != newPassword) return {false, CardNotice{QStringLiteral("确认口令与修改口令不相同!"), sys, F::None}};
    const auto row = CardRules::card(db_, card.trimmed());
    // An unknown card number and a wrong old password get the same answer.
    if (!row || !CardRules::passwordMatches(*row, oldPassword))
        return {false, CardNotice{QStringLiteral("原始密码不对！"), QStringLiteral("提示"), F::None}};
    // Only the card and the password just checked: one changed elsewhere
    // meanwhile stays, as does a card the number passed to since.
    Query up(db_, QStringLiteral("update fkb set mm = :mm where iid = :k and mm = :checked"));
    up.bind(QStringLiteral("mm"), CardRules::passwordHash(confirmed)).bind(QStringLiteral("k"), row->value(QStringLiteral("iid")).toLongLong());
    up.bind(QStringLiteral("checked"), row->value(QStringLiteral("mm"))).exec();
    // Zero rows means the password or the card was changed between the read and this update, so
    // nothing was written and the old password counts as wrong.
    if (up.rowsAffected() != 1) return {false, CardNotice{QStringLiteral("原始密码不对！"), QStringLiteral("提示"), F::None}};
    return {true, CardNotice{successMessage(), sys, F::None}};
}

bool CardPasswordChange::reset(const QString &card, const QString &password) const
{
    Query up(db_, QStringLiteral("update fkb set mm = :mm where khkh = :k"));
    up.bind(QStringLiteral("mm"), CardRules::passwordHash(password)).bind(QStringLiteral("k"), card.trimmed()).exec();
    return up.rowsAffected() == 1;
}
