#include "core/Pinyin.h"

#include "core/PinyinTable.h"

#include <QStringEncoder>

namespace {

// Row A2: the numbered signs (ⅰ..ⅹ, ⒈..⒛, ⑴..⒇, ①..⑩, ㈠..㈩, Ⅰ..Ⅻ) as numbers.
QString numberedSign(int trail)
{
    struct Run { int first, last; };
    static const Run runs[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const Run &r : runs)
        if (trail >= r.first && trail <= r.last) return QString::number(trail - r.first + 1);
    return QString();
}

// Row A3: the full-width forms of the characters kept from ASCII.
bool fullWidthKept(int trail)
{
    return trail == 0xA8 || trail == 0xA9 || (trail >= 0xB0 && trail <= 0xB9) || (trail >= 0xC1 && trail <= 0xDB) ||
           trail == 0xDD || (trail >= 0xE1 && trail <= 0xFA);
}

QString greek(int trail)
{
    static const char *const letters[24] = {"a", "b", "g",  "d", "e", "z", "e", "th", "i", "k", "l",  "m",
                                            "n", "x", "o",  "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};
    if (trail >= 0xA1 && trail <= 0xB8) return QString::fromLatin1(letters[trail - 0xA1]);
    if (trail >= 0xC1 && trail <= 0xD8) return QString::fromLatin1(letters[trail - 0xC1]);
    return QString();
}

bool printable(int b)
{
    if (b >= 0x30 && b <= 0x3A) return true; // digits and ':'
    if (b >= 0x3E && b <= 0x5B) return true; // > ? @ A-Z [
    if (b >= 0x61 && b <= 0x7A) return true;
    switch (b) {
    case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2D: case 0x2E:
    case 0x3C: case 0x5D: case 0x5E:
        return true;
    default:
        return false;
    }
}

QString doubleByte(int lead, int trail)
{
    // The tables end at 0xFE; a 0xFF byte has no entry of its own.
    if (lead > 0xFE || trail > 0xFE) return QString();
    switch (lead) {
    case 0xA2: return trail > 0xA0 ? numberedSign(trail) : QString();
    case 0xA3: return fullWidthKept(trail) ? QString(QChar(trail - 0x80)) : QString();
    case 0xA6: return greek(trail);
    default: {
        const int n = PinyinTable::Index[(lead - 0x81) * PinyinTable::Columns + (trail - 0x40)];
        return n ? QString::fromLatin1(PinyinTable::Syllables[n]) : QString();
    }
    }
}

// Walks the bytes as the program always read its ANSI text: a byte of 0x81
// or more that is not the last starts a two-byte character.
template <class Fn> void walk(const QByteArray &gbk, Fn fn)
{
    const char *p = gbk.constData();
    const qsizetype n = gbk.size();
    for (qsizetype i = 0; i < n;) {
        const int count = (uchar(p[i]) >= 0x81 && i + 1 < n) ? 2 : 1;
        fn(PinyinOfChar(p + i, count));
        i += count;
    }
}

// The readings of a text: its GBK characters walked as their bytes, and a
// character GBK lacks (an emoji, a rare character) kept as it is rather than
// turned into the encoder's "?".
template <class Fn> void walk(const QString &text, Fn fn)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    const QByteArray whole = encoder.encode(text);
    if (whole.count('?') == text.count(u'?')) {
        walk(whole, fn);
        return;
    }
    QByteArray run;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QStringView ch = QStringView(text).sliced(i, n);
        const QByteArray bytes = encoder.encode(ch);
        if (bytes == "?" && ch != u"?") {
            walk(run, fn);
            run.clear();
            fn(ch.toString());
        } else {
            run += bytes;
        }
        i += n;
    }
    walk(run, fn);
}

// Full pinyin: a blank only between two non-empty readings.
template <class Text> QString spell(const Text &text)
{
    QString out;
    walk(text, [&out](const QString &reading) {
        if (reading.isEmpty()) return;
        if (!out.isEmpty()) out += u' ';
        out += reading;
    });
    return out;
}

// A reading's first character; a kept character outside GBK stays whole.
template <class Text> QString initials(const Text &text)
{
    QString out;
    walk(text, [&out](const QString &reading) {
        if (reading.isEmpty()) return;
        out += reading.at(0).isHighSurrogate() ? reading.left(2) : reading.left(1);
    });
    return out;
}

} // namespace

QString PinyinOfChar(const char *bytes, int count)
{
    if (count <= 0 || !bytes) return QString();
    const int first = uchar(bytes[0]);
    if (count >= 2) {
        const int second = uchar(bytes[1]);
        if (first >= 0x81 && second >= 0x40) return doubleByte(first, second);
    }
    return printable(first) ? QString(QChar(first)) : QString();
}

QString PinyinInitialOfChar(const char *bytes, int count)
{
    return PinyinOfChar(bytes, count).left(1);
}

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString PinyinOfText(const QByteArray &gbk)
{
    return spell(gbk);
}

QString PinyinOfText(const QString &text)
{
    return spell(text);
}

QString PinyinInitials(const QByteArray &gbk)
{
    return initials(gbk);
}

QString PinyinInitials(const QString &text)
{
    return initials(text);
}

void PinyinSpeller::setHzText(const QString &text)
{
    text_ = text;
    spell_.clear();
    head_.clear();
}

QString PinyinSpeller::HzSpell()
{
    // An empty result is not cached: it is computed again next time.
    if (spell_.isEmpty()) {
        ++computations_;
        spell_ = PinyinOfText(text_);
    }
    return spell_;
}

QString PinyinSpeller::PyHead()
{
    if (head_.isEmpty()) {
        ++computations_;
        head_ = PinyinInitials(text_);
    }
    return head_;
}
