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
    if (!q.next() || !PasswordHash::verify(password, q.text(QStringLiteral("pd")))) return std::nullopt;
    return q.money(QStringLiteral("yfjejx"));
}

AmountCheck checkAmount(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty() || t == QLatin1String("0")) return AmountCheck::Missing;
    if (!Money::parse(t)) return AmountCheck::Malformed;
    return TypedNumber::isToTheFen(t) ? AmountCheck::Ok : AmountCheck::PastTheFen;
}

bool authorise(const QString &typed, Money limit)
{
    const auto amount = Money::parse(typed.trimmed());
    if (!amount || *amount > limit) return false;
    Settings &s = Settings::instance();
    s.DiscountAmount = typed.trimmed();
    s.SaveSettings();
    return true;
}

}
