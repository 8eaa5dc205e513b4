/*
 * Turns field values into the text a report prints and tells which of them read as figures. The
 * mask picks the path: a number mask sends the value through toMoney and formatMoney, another
 * non-empty mask through toDateTime and qtDateFormat, and an empty one leaves it to the value's
 * type. printsAsFigure makes the same choice without formatting, so a change to the order of tests
 * in formatValue belongs there too.
 */
#include "core/report/Format.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

#include <algorithm>

namespace report {

namespace {

bool isNumberMask(const QString &mask)
{
    // A single 0 or # decides, so a date mask cannot carry either as literal text.
    for (QChar c : mask)
        if (c == u'0' || c == u'#') return true;
    return false;
}

// Delphi-style date letters to Qt's: minutes are "nn", months "mm".
QString qtDateFormat(const QString &mask)
{
    QString out;
    for (int i = 0; i < mask.size();) {
        // Works on one run of the same letter at a time, in either case, and keeps its length:
        // "yyyy-mm-dd hh:nn" becomes "yyyy-MM-dd HH:mm". Letters without a meaning here are
        // quoted, or Qt could take them for format codes.
        const QChar c = mask.at(i).toLower();
        int n = 1;
        while (i + n < mask.size() && mask.at(i + n).toLower() == c) ++n;
        if (c == u'y') out += QString(n, u'y');
        else if (c == u'm') out += QString(n, u'M');
        else if (c == u'd') out += QString(n, u'd');
        else if (c == u'h') out += QString(n, u'H');
        else if (c == u'n') out += QString(n, u'm');
        else if (c == u's') out += QString(n, u's');
        else if (c.isLetter()) out += u'\'' + QString(mask.mid(i, n)) + u'\'';
        else out += mask.mid(i, n);
        i += n;
    }
    return out;
}

std::optional<QDateTime> toDateTime(const QVariant &v, bool *hasTime)
{
    *hasTime = false;
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime) {
        *hasTime = true;
        return v.toDateTime();
    }
    const QString t = v.toString().trimmed();
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    if (t.size() >= 19) {
        // Whatever follows the seconds is cut off: "2026-01-02T03:04:05.678" is read as 03:04:05.
        QDateTime dt = QDateTime::fromString(t.left(19).replace(u'T', u' '), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid()) {
            *hasTime = true;
            return dt;
        }
    }
    return std::nullopt;
}

// A number with sign, currency, groups, decimals and a percent sign.
#define VELMORA_NUMBER "[-+]?[￥¥]?(?:\\d[\\d,]*(?:\\.\\d+)?|\\.\\d+)%?"

// Alternatives are tried in order, so dates must stand before numbers: otherwise "2026-12-31"
// would match as 2026, -12 and -31.
const QRegularExpression &figurePattern()
{
    // Dates with their times, times, then numbers.
    static const QRegularExpression re(QStringLiteral(
        "\\d{4}-\\d{1,2}-\\d{1,2}(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2})?)?"
        "|\\d{1,2}:\\d{2}(?::\\d{2})?"
        "|" VELMORA_NUMBER));
    return re;
}

} // namespace

// Each pair is a start and the position just past the end; pairs are in text order and do not
// overlap.
QList<QPair<int, int>> figureRuns(const QString &text)
{
    QList<QPair<int, int>> runs;
    auto it = figurePattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const int from = int(m.capturedStart()), to = int(m.capturedEnd());
        // Figures joined by a separator read as one: a phone "0571-87654321",
        // a batch "2026/12/31", hours "12:30-13:00".
        if (!runs.isEmpty()) {
            const int end = runs.last().second;
            // The number pattern takes a sign, so in "0571-87654321" the second match starts
            // exactly where the first ends. A slash belongs to no match and leaves a gap of one
            // character.
            if (from == end || (from == end + 1 && isFigureSeparator(text.at(end)))) {
                runs.last().second = to;
                continue;
            }
        }
        runs.append({from, to});
    }
    return runs;
}

bool isFigureText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // Bare digits are a code (a card, a goods code, a phone): they read as text.
    if (std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); })) return false;
    // The match must start at the first character and cover the whole trimmed text: "12.50"
    // passes, while "12 ml" matches only two characters and fails.
    const auto m = figurePattern().match(t, 0, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() && m.capturedLength() == t.size();
}

// Unlike isFigureText, this accepts bare digits and refuses dates and times.
bool isNumberText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*" VELMORA_NUMBER "\\s*$"));
    return re.match(text).hasMatch();
}
#undef VELMORA_NUMBER

bool printsAsFigure(const QVariant &value, const QString &mask)
{
    if (value.isNull() || !value.isValid()) return false;
    if (!mask.isEmpty()) {
        // Under a number mask the conversion alone decides, so even text of bare digits can be a
        // figure here.
        if (isNumberMask(mask)) return toMoney(value).has_value();
        bool hasTime = false;
        if (toDateTime(value, &hasTime)) return true;
    }
    // The type comes before the text: an integer 12345 is a figure, the string "12345" is not.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: return true;
    default: break;
    }
    return isFigureText(value.toString());
}

// Null gives no amount rather than zero; types not listed in the switch are parsed from their
// text.
std::optional<Money> toMoney(const QVariant &value)
{
    if (value.isNull()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return Money::fromInt(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Money::fromDouble(value.toDouble());
    default: break;
    }
    return Money::parse(value.toString());
}

namespace {

// A number mask taken apart: what prints around the digits and how many.
struct NumberMask {
    bool digits = false; // false: the mask has no digit places and prints as it stands
    QString prefix, suffix;
    // maxDec is the number of decimals rounded to; minDec and minInt are the places that print
    // even when zero.
    int maxDec = 0, minDec = 0, minInt = 0;
    bool groups = false;
};

// For "¥#,##0.00元" the places run from the first # to the last 0, leaving "¥" as prefix and "元" as
// suffix; maxDec and minDec are 2, minInt is 1 and groups is true.
NumberMask numberMask(const QString &mask)
{
    NumberMask n;
    int first = -1, last = -1, point = -1;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // A point counts only once a digit place or comma has been seen, so one in the leading
        // text stays in the prefix.
        if (c == u'0' || c == u'#' || c == u',' || (c == u'.' && first >= 0)) {
            if (first < 0) first = i;
            last = i;
            if (c == u'.' && point < 0) point = i;
        }
    }
    if (first < 0) return n;
    n.digits = true;
    n.prefix = mask.left(first);
    n.suffix = mask.mid(last + 1);
    const QString body = mask.mid(first, last - first + 1);
    const int p = point < 0 ? -1 : point - first;
    const QString intPart = p < 0 ? body : body.left(p);
    const QString decPart = p < 0 ? QString() : body.mid(p + 1);
    n.maxDec = std::min(int(decPart.count(u'0') + decPart.count(u'#')), 4);
    n.minDec = int(decPart.count(u'0'));
    n.minInt = int(intPart.count(u'0'));
    n.groups = intPart.contains(u',');
    return n;
}

} // namespace

Money shownMoney(Money m, const QString &mask)
{
    if (mask.isEmpty() || !isNumberMask(mask)) return m;
    const NumberMask n = numberMask(mask);
    return n.digits ? RoundToDecimals(m, n.maxDec) : m;
}

// With "#,##0.##", 1234.5 is first written with two decimals as "1234.50"; the optional last zero
// is dropped and the comma set, giving "1,234.5".
QString formatMoney(Money m, const QString &mask)
{
    if (mask.isEmpty()) return m.toPlainString();
    const NumberMask n = numberMask(mask);
    if (!n.digits) return mask;
    const Money r = RoundToDecimals(m, n.maxDec);
    QString digits = r.toString(n.maxDec);
    // The sign is taken off so that the zero padding and the grouping below count digits only.
    bool negative = digits.startsWith(u'-');
    if (negative) digits.remove(0, 1);
    QString whole = digits.section(u'.', 0, 0);
    QString frac = digits.section(u'.', 1, 1);
    while (frac.size() > n.minDec && frac.endsWith(u'0')) frac.chop(1);
    // Without a 0 before the point, "#.##" prints 0.5 as ".5"; a zero amount would then have
    // nothing left and gets its "0" back below.
    if (whole == u"0" && n.minInt == 0) whole.clear();
    while (whole.size() < n.minInt) whole.prepend(u'0');
    if (n.groups)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, u',');
    // Joined only after grouping, so commas never reach the decimals.
    QString out = whole;
    if (!frac.isEmpty()) out += u'.' + frac;
    if (out.isEmpty()) out = QStringLiteral("0");
    // The rounded amount is tested, so one that rounds to zero prints no minus. The sign stands
    // after the prefix: -5 under "¥0.00" prints "¥-5.00".
    if (negative && !r.isZero()) out.prepend(u'-');
    return n.prefix + out + n.suffix;
}

QString formatValue(const QVariant &value, const QString &mask)
{
    if (value.isNull() || !value.isValid()) return QString();
    if (!mask.isEmpty() && isNumberMask(mask)) {
        // Text that gives no amount prints unchanged, without the mask's prefix or suffix.
        if (auto m = toMoney(value)) return formatMoney(*m, mask);
        return value.toString();
    }
    bool hasTime = false;
    // Both outcomes return here, so the formats by type below apply only to an empty mask.
    if (!mask.isEmpty()) {
        if (auto dt = toDateTime(value, &hasTime)) return dt->toString(qtDateFormat(mask));
        return value.toString();
    }
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float: return Money::fromDouble(value.toDouble()).toPlainString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default: break;
    }
    return value.toString();
}

} // namespace report
