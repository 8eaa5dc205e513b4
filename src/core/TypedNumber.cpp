#include "core/TypedNumber.h"

#include <QRegularExpression>

#include <cmath>

namespace TypedNumber {

bool isPlain(const QString &text)
{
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
    return amount.units() % (Money::Scale / 100) == 0;
}

bool isToTheFen(const QString &text)
{
    if (!isPlain(text)) return true;
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(u'.');
    if (point < 0) return true;
    for (qsizetype i = point + 3; i < t.size(); ++i)
        if (t.at(i) != u'0') return false;
    return true;
}

}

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

Money ReadTypedAmount(const QString &text, const QString &what)
{
    const Money m = ReadTypedMoney(text, what);
    if (!TypedNumber::isToTheFen(text)) throw TypedNumberError(PastTheFenMessage(what));
    return m;
}

QString PastTheFenMessage(const QString &what)
{
    return what + QStringLiteral("最多两位小数！");
}

int ReadTypedInteger(const QString &text, const QString &what)
{
    const auto v = TypedNumber::read(text);
    if (!v || *v != std::floor(*v) || *v > 2147483647.0 || *v < -2147483648.0)
        refuse(text, what, QStringLiteral("不是有效的整数！"));
    return int(*v);
}

double ReadTypedRate(const QString &text, const QString &what)
{
    const double v = ReadTypedNumber(text, what);
    if (!TypedNumber::isRate(v)) throw TypedNumberError(RateRangeMessage(what));
    return v;
}

QString RateRangeMessage(const QString &what)
{
    return (what.isEmpty() ? QStringLiteral("折扣") : what) + QStringLiteral("必须是0到10之间的数值！");
}
