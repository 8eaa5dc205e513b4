/*
 * Puts amounts of money into Chinese capital words and holds a few small helpers for screens. The
 * text of an amount is walked digit by digit, whole part first, and three look-up functions supply
 * the words for digits, positions and decimal places. The Money form only turns its value into
 * text with two decimals and hands it to the text form.
 */
#include "core/CommonRoutines.h"

#include "core/DataModule.h"

#include <optional>

QString CapitalDigitText(QChar digit)
{
    // Indexed by the digit's value, so the range check below must come before the look-up.
    static const char16_t *const words[] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
    if (digit < u'0' || digit > u'9') return QString();
    return QString::fromUtf16(words[digit.unicode() - u'0']);
}

QString CapitalUnitText(QChar position)
{
    // Positions count from the units place, which is 0. 拾, 佰 and 仟 repeat above 万, and 拾 once more
    // above 亿.
    switch (position.unicode()) {
    case u'0': return QStringLiteral("元");
    case u'1': case u'5': case u'9': return QStringLiteral("拾");
    case u'2': case u'6': return QStringLiteral("佰");
    case u'3': case u'7': return QStringLiteral("仟");
    case u'4': return QStringLiteral("万");
    case u'8': return QStringLiteral("亿");
    default: return QString();
    }
}

QString DecimalUnitText(QChar place)
{
    if (place == u'1') return QStringLiteral("角");
    if (place == u'2') return QStringLiteral("分");
    return QString();
}

QString AmountInCapitals(const QString &s)
{
    // The words have no sign of their own, and no unit past 分: an amount of
    // more decimals is spoken to the fen, as a print shows it.
    if (s.startsWith(u'-')) return QStringLiteral("负") + AmountInCapitals(s.mid(1));
    // Text that Money cannot parse falls through to the walk below.
    if (const qsizetype point = s.indexOf(u'.'); point >= 0 && s.size() - point - 1 > 2)
        if (const std::optional<Money> m = Money::parse(s)) return AmountInCapitals(*m);
    const QString zero = QStringLiteral("零");
    QString r;
    // A zero is held back until a digit other than zero follows, so a run of zeros is spoken once
    // and trailing ones not at all: 1205.30 becomes 壹仟贰佰零伍元叁角整.
    QString pending;
    if (!s.isEmpty()) {
        const int point = s.indexOf(u'.');
        const QString whole = point < 0 ? s : s.left(point);
        const int k = int(whole.size());
        for (int i = 0; i < k; ++i) {
            const QChar position = QString::number(k - 1 - i).at(0);
            const QChar digit = whole.at(i);
            if (digit != u'0') {
                r += pending + CapitalDigitText(digit) + CapitalUnitText(position);
                pending.clear();
            } else {
                pending = zero;
                // 万 is due even when its own digit is zero: 100000 is 壹拾万元整. Straight after 亿 the
                // whole group is empty, so 100000000 is 壹亿元整.
                if (position == u'4' && !r.endsWith(u'亿')) r += u'万';
                if (position == u'0') r += u'元';
            }
        }
        if (point >= 0) {
            const QString decimals = s.mid(point + 1);
            for (int q = 0; q < decimals.size(); ++q) {
                const QChar digit = decimals.at(q);
                if (digit != u'0') {
                    // A held zero carries over the point, so 10.05 is 壹拾元零伍分.
                    const QString unit = DecimalUnitText(QString::number(q + 1).at(0));
                    // A zero before the tenths is not spoken: 10.50 is 壹拾元伍角.
                    if (unit != QStringLiteral("角")) r += pending;
                    r += CapitalDigitText(digit) + unit;
                    pending.clear();
                } else {
                    pending = zero;
                }
            }
        }
    }
    return r.contains(u'分') ? r : r + u'整';
}

QString AmountInCapitals(Money amount)
{
    return AmountInCapitals(amount.toString(2));
}

bool IsNumericKey(QChar key)
{
    return (key >= u'0' && key <= u'9') || key == u'-' || key == u'.' || key == QChar(0x08) || key == QChar(0x1B);
}

void ReconnectServer()
{
    // Without a DataModule there is nothing to reopen, and instance() would assert.
    if (DataModule::exists()) DataModule::instance().reconnectServer();
}

QString FillFirstMessage(const QString &screen, const QString &what)
{
    return QStringLiteral("请先在%1中添加%2").arg(screen, what);
}
