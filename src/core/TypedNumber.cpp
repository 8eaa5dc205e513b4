/*
 * Turns text typed by a user into a number or refuses it. isPlain() is the gate: read() and
 * readMoney() give nothing for text that fails it, and refusal() builds on them to word the
 * message for each kind of box. The ReadTyped functions turn a missing value or a non-empty
 * refusal into a thrown TypedNumberError, so a caller gets a usable value or an exception.
 */
#include "core/TypedNumber.h"

#include <QRegularExpression>

#include <cmath>

namespace TypedNumber {

bool isPlain(const QString &text)
{
    // The two alternatives admit "5." and ".5", while a point alone matches neither.
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return plain.match(text.trimmed()).hasMatch();
}

std::optional<double> read(const QString &text)
{
    if (!isPlain(text)) return std::nullopt;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Hundreds of digits read as infinity.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<Money> readMoney(const QString &text)
{
    // Money::parse keeps the same plain form and adds the range of an amount.
    return isPlain(text) ? Money::parse(text) : std::nullopt;
}

bool isToTheFen(const Money &amount)
{
    // A negative amount past the fen leaves a negative remainder, which is not 0 either.
    return amount.units() % (Money::Scale / 100) == 0;
}

bool isToTheFen(const QString &text) { return hasAtMostDecimals(text, 2); }

bool hasAtMostDecimals(const QString &text, int places)
{
    if (!isPlain(text)) return true;
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(u'.');
    if (point < 0) return true;
    // For "10.500" and 2 places the point is at index 2, so the scan starts at index 5, finds "0"
    // and passes; "10.505" fails there.
    for (qsizetype i = point + 1 + places; i < t.size(); ++i)
        if (t.at(i) != u'0') return false;
    return true;
}

QString refusal(Kind kind, const QString &text, const QString &what)
{
    const QString shown = what + u'“' + text.trimmed() + u'”';
    const bool money = kind == Kind::Amount || kind == Kind::UnitPrice;
    // This test has to come first: the ones below dereference read(), and hasAtMostDecimals() lets
    // text through that is no number.
    if (money ? !readMoney(text) : !read(text))
        return shown + (money ? QStringLiteral("不是有效的金额！") : QStringLiteral("不是有效的数值！"));
    // Rates leave before the sign test, so "-1" is answered with the range 0 to 10.
    if (kind == Kind::Rate) return isRate(*read(text)) ? QString() : RateRangeMessage(what);
    // "-0" is no negative, and reads as nothing taken.
    if (text.trimmed().startsWith(u'-') && *read(text) != 0) return what + QStringLiteral("不能小于0！");
    if ((kind == Kind::Amount || kind == Kind::Points) && !isToTheFen(text)) return PastTheFenMessage(what);
    if (kind == Kind::UnitPrice && !hasAtMostDecimals(text, 4)) return what + QStringLiteral("最多四位小数！");
    return QString();
}

}

// The message is kept as UTF-8, which message() decodes again, so Chinese titles survive the trip
// through what().
TypedNumberError::TypedNumberError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {
[[noreturn]] void refuse(const QString &text, const QString &what, const QString &why)
{
    throw TypedNumberError(what + u'“' + text.trimmed() + u'”' + why);
}
}

double ReadTypedNumber(const QString &text, const QString &what)
{
    const auto v = TypedNumber::read(text);
    if (!v) refuse(text, what, QStringLiteral("不是有效的数值！"));
    return *v;
}

Money ReadTypedMoney(const QString &text, const QString &what)
{
    const auto m = TypedNumber::readMoney(text);
    if (!m) refuse(text, what, QStringLiteral("不是有效的金额！"));
    return *m;
}

namespace {
void refuseUnlessKind(TypedNumber::Kind kind, const QString &text, const QString &what)
{
    if (const QString why = TypedNumber::refusal(kind, text, what); !why.isEmpty()) throw TypedNumberError(why);
}
}

Money ReadTypedAmount(const QString &text, const QString &what)
{
    refuseUnlessKind(TypedNumber::Kind::Amount, text, what);
    // The empty refusal above proves that readMoney() succeeds on this text, so the dereference
    // holds.
    return *TypedNumber::readMoney(text);
}

Money ReadTypedUnitPrice(const QString &text, const QString &what)
{
    refuseUnlessKind(TypedNumber::Kind::UnitPrice, text, what);
    return *TypedNumber::readMoney(text);
}

double ReadTypedQuantity(const QString &text, const QString &what)
{
    refuseUnlessKind(TypedNumber::Kind::Quantity, text, what);
    return *TypedNumber::read(text);
}

double ReadTypedPoints(const QString &text, const QString &what)
{
    refuseUnlessKind(TypedNumber::Kind::Points, text, what);
    return *TypedNumber::read(text);
}

QString PastTheFenMessage(const QString &what)
{
    return what + QStringLiteral("最多两位小数！");
}

int ReadTypedInteger(const QString &text, const QString &what)
{
    const auto v = TypedNumber::read(text);
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. "5.0" passes as 5, "5.5" does not.
    if (!v || *v != std::floor(*v) || *v > 2147483647.0 || *v < -2147483648.0)
        refuse(text, what, QStringLiteral("不是有效的整数！"));
    return int(*v);
}

double ReadTypedRate(const QString &text, const QString &what)
{
    refuseUnlessKind(TypedNumber::Kind::Rate, text, what);
    return *TypedNumber::read(text);
}

QString RateRangeMessage(const QString &what)
{
    return (what.isEmpty() ? QStringLiteral("折扣") : what) + QStringLiteral("必须是0到10之间的数值！");
}
