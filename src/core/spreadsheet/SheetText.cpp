#include "core/spreadsheet/SheetText.h"

#include <QStringEncoder>

QByteArray SheetText::encode(const QString &text, int maxBytes)
{
    QStringEncoder encoder("GBK");
    QByteArray whole = encoder.encode(text);
    if (whole.size() <= maxBytes) return whole;
    // Too long: add whole characters (surrogate pairs kept together) while they fit.
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QStringEncoder one("GBK");
        const QByteArray bytes = one.encode(QStringView(text).mid(i, n));
        if (out.size() + bytes.size() > maxBytes) break;
        out += bytes;
        i += n;
    }
    return out;
}
