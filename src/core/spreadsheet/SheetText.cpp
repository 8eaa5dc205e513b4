#include "core/spreadsheet/SheetText.h"

#include <QStringEncoder>

namespace {

std::optional<QByteArray> gbk(QStringView text)
{
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) return std::nullopt;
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

QByteArray SheetText::encode(const QString &text, int maxBytes, bool *replaced)
{
    if (auto whole = gbk(text); whole && whole->size() <= maxBytes) return *whole;
    // Character by character (surrogate pairs kept together) while they fit.
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QStringView ch = QStringView(text).mid(i, n);
        const std::optional<QByteArray> bytes = gbk(ch);
        const QByteArray written = bytes ? *bytes : substitute(ch);
        if (out.size() + written.size() > maxBytes) break;
        if (!bytes && replaced) *replaced = true;
        out += written;
        i += n;
    }
    return out;
}

QString SheetText::replacedNote()
{
    return QStringLiteral("有些字符无法写入Excel文件，已换成相近的字符或“？”。");
}

QString SheetText::withReplacedNote(const QString &message, bool replaced)
{
    return replaced ? message + u'\n' + replacedNote() : message;
}
