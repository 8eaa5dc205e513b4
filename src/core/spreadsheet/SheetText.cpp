#include "core/spreadsheet/SheetText.h"

#include <QStringEncoder>
#include <QStringList>

#include <algorithm>

namespace {

std::optional<QByteArray> gbk(QStringView text)
{
    // ASCII is the same in GBK; most cells of an export are figures and codes.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) return text.toLatin1();
    // Opening the converter costs more than encoding a cell: one per thread,
    // made anew after a text that leaves state in it (an error, or a high
    // surrogate it keeps waiting for its pair).
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder) encoder.emplace("GBK");
    QByteArray bytes = encoder->encode(text);
    const bool failed = encoder->hasError();
    if (failed || text.back().isHighSurrogate()) encoder.reset();
    if (failed) return std::nullopt;
    return bytes;
}

// The nearest form GBK has: "ﬁ" → "fi", "™" → "TM", "ő" → "o"; else "？".
QByteArray substitute(QStringView ch)
{
    const QString compatible = ch.toString().normalized(QString::NormalizationForm_KC);
    if (compatible != ch)
        if (auto bytes = gbk(compatible)) return *bytes;
    QString base = ch.toString().normalized(QString::NormalizationForm_D);
    base.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    if (!base.isEmpty() && base != ch)
        if (auto bytes = gbk(base)) return *bytes;
    return *gbk(u"？");
}

} // namespace

QByteArray SheetText::encode(const QString &text, int maxBytes, bool *replaced, bool *cut)
{
    if (auto whole = gbk(text); whole && whole->size() <= maxBytes) return *whole;
    // Character by character (surrogate pairs kept together) while they fit.
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QStringView ch = QStringView(text).mid(i, n);
        const std::optional<QByteArray> bytes = gbk(ch);
        const QByteArray written = bytes ? *bytes : substitute(ch);
        if (out.size() + written.size() > maxBytes) {
            if (cut) *cut = true;
            break;
        }
        if (!bytes && replaced) *replaced = true;
        out += written;
        i += n;
    }
    return out;
}

QString SheetText::notes(const Changes &changes)
{
    QStringList out;
    if (changes.replaced) out << QStringLiteral("有些字符无法写入Excel文件，已换成相近的字符或“？”。");
    if (!changes.cut.isEmpty()) {
        // The places as the sheet numbers them; a long list names its first cells.
        constexpr int Named = 10;
        QStringList cells;
        for (qsizetype i = 0; i < changes.cut.size() && i < Named; ++i)
            cells << QStringLiteral("第%1行第%2列").arg(changes.cut.at(i).y() + 1).arg(changes.cut.at(i).x() + 1);
        QString list = cells.join(QStringLiteral("、"));
        if (changes.cut.size() > Named) list += QStringLiteral("等%1个单元格").arg(changes.cut.size());
        out << QStringLiteral("这些单元格的文字超过Excel文件一格能存的255字节，只存了前面部分：%1。").arg(list);
    }
    return out.join(u'\n');
}

QString SheetText::withNotes(const QString &message, const Changes &changes)
{
    const QString n = notes(changes);
    return n.isEmpty() ? message : message + u'\n' + n;
}
