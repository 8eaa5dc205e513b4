#include "support/PdfText.h"

#include <QProcess>
#include <QRegularExpression>

namespace PdfText {

namespace {
QString run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}

QString text(const QString &pdf)
{
    return run({QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QStringList pages(const QString &pdf)
{
    QStringList p = text(pdf).split(u'\f');
    if (!p.isEmpty() && p.last().trimmed().isEmpty()) p.removeLast();
    return p;
}

QList<Word> words(const QString &pdf)
{
    const QString html = run({QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression page(QStringLiteral("<page "));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<Word> out;
    int pageNo = 0;
    for (const QString &line : html.split(u'\n')) {
        if (line.contains(page)) ++pageNo;
        const auto m = word.match(line);
        if (m.hasMatch())
            out.append({m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), pageNo, m.captured(3).toDouble()});
    }
    return out;
}

Word find(const QList<Word> &words, const QString &text)
{
    for (const Word &w : words)
        if (w.text == text) return w;
    return Word{text, 0, 0, 0};
}

}
