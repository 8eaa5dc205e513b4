/*
 * Finds an operator's discount limit in userk from a code and password, then checks a typed amount
 * against that limit and writes it to the shared settings, the limit passing from one step to the
 * next through the caller.
 */
#include "frontdesk/CashierDiscount.h"

#include "core/PasswordHash.h"
#include "core/Settings.h"
#include "core/TypedNumber.h"
#include "core/db/Query.h"

namespace CashierDiscount {

std::optional<Money> limitOf(db::Database &db, const QString &code, const QString &password)
{
    db::Query q(db, QStringLiteral("select pd,yfjejx from userk where dm=:dm"));
    q.bind(QStringLiteral("dm"), code.trimmed()).exec();
    // An unknown code and a wrong password give the same empty result.
    if (!q.next() || !PasswordHash::verify(password, q.text(QStringLiteral("pd")))) return std::nullopt;
    return q.money(QStringLiteral("yfjejx"));
}

QString amountRefusal(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty() || t == QLatin1String("0")) return QStringLiteral("请输入优惠金额！");
    return TypedNumber::refusal(TypedNumber::Kind::Amount, t, QStringLiteral("优惠金额"));
}

bool authorise(const QString &typed, Money limit)
{
    if (!amountRefusal(typed).isEmpty()) return false;
    const auto amount = Money::parse(typed.trimmed());
    // The limit itself is allowed: at a limit of 50, 50 passes and 50.01 does not.
    if (!amount || *amount > limit) return false;
    Settings &s = Settings::instance();
    s.DiscountAmount = typed.trimmed();
    s.SaveSettings();
    return true;
}

}
