/*
 * Reads printed PDFs back by running poppler's programs and working on what they write. text() and
 * pages() take the plain layout, while words() parses the boxes into the Word list that the
 * searching, overlap and ordering functions work on. points() and inkRight() measure instead: one
 * prints a sample of known size and compares box heights, the other draws the page and looks for
 * dark pixels.
 */
#include "support/PdfText.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace PdfText {

namespace {
QString run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // Waits thirty seconds at most. A program that cannot be started shows up as an empty text,
    // not as an error.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}

QString text(const QString &pdf)
{
    // The "-" in place of an output file sends the text to standard output, where run() collects
    // it.
    return run({QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QStringList pages(const QString &pdf)
{
    QStringList p = text(pdf).split(u'\f');
    // A form feed ends each page, so two pages split into three pieces, the last one empty. Only
    // one piece is dropped: a blank last page still counts.
    if (!p.isEmpty() && p.last().trimmed().isEmpty()) p.removeLast();
    return p;
}

double inkRight(const QString &pdf, const Word &word, double before)
{
    constexpr int dpi = 288;
    // Four pixels to a point, so the result is exact to a quarter of a point.
    constexpr double px = dpi / 72.0;
    QTemporaryDir dir;
    const QString page = QString::number(word.page);
    QProcess p;
    // With -singlefile the picture is named page.png, without a page number, which is the name
    // read below.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"), page,
                                         QStringLiteral("-l"), page, pdf, dir.filePath(QStringLiteral("page"))});
    p.waitForFinished(30000);
    const QImage image(dir.filePath(QStringLiteral("page.png")));
    // 0 means the page could not be drawn; a line without ink gives the word's left edge instead.
    if (image.isNull()) return 0;
    // The line: from the word's top down by the height of its glyphs.
    const int top = int(word.y * px), bottom = std::min(image.height(), int((word.y + 8) * px));
    const int left = int(word.x * px), right = std::min(image.width(), int(before * px));
    // Goes from the right, so the first dark pixel is the end of the ink. The 1 added gives that
    // pixel's right side: column 799 ends at 800 / 4 = 200 points.
    for (int x = right - 1; x >= left; --x)
        for (int y = top; y < bottom; ++y)
            if (qGray(image.pixel(x, y)) < 128) return (x + 1) / px;
    return word.x;
}

QList<Word> words(const QString &pdf)
{
    const QString html = run({QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression page(QStringLiteral("<page "));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<Word> out;
    int pageNo = 0;
    for (const QString &line : html.split(u'\n')) {
        // Each page's tag comes before its words, so counting from 0 numbers the first page 1.
        if (line.contains(page)) ++pageNo;
        const auto m = word.match(line);
        if (m.hasMatch())
            out.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), pageNo, m.captured(3).toDouble(),
                        m.captured(4).toDouble()});
    }
    return out;
}

double points(const Word &word, const QString &family)
{
    // Kept for the whole run, so each family is printed and measured once.
    static QHash<QString, double> heightPerPoint;
    auto it = heightPerPoint.find(family);
    if (it == heightPerPoint.end()) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("size.pdf"));
        {
            // Writer and painter live in a block of their own: the file is complete only once they
            // are destroyed, and words() reads it right after.
            QPdfWriter writer(file);
            QPainter p(&writer);
            QFont f(family);
            f.setPointSizeF(20);
            p.setFont(f);
            p.drawText(QPointF(500, 1000), QStringLiteral("字号20"));
        }
        const QList<Word> known = words(file);
        // A sample box 28 points tall gives 28 / 20 = 1.4 per point, so a word 14 tall is set at
        // 10 points. If no word is read back, 1 is kept and points() returns the plain box height.
        it = heightPerPoint.insert(family, known.isEmpty() ? 1 : (known.first().bottom - known.first().y) / 20);
    }
    return (word.bottom - word.y) / *it;
}

Word find(const QList<Word> &words, const QString &text)
{
    for (const Word &w : words)
        if (w.text == text) return w;
    // words() numbers pages from 1, so page 0 cannot be mistaken for a word that was found.
    return Word{text, 0, 0, 0};
}

QList<QPair<Word, Word>> overlapping(const QList<Word> &words, double tolerance)
{
    QList<QPair<Word, Word>> out;
    // Starting j after i takes each pair once and no word with itself.
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const Word &a = words.at(i), &b = words.at(j);
            if (a.page != b.page) continue;
            // The smaller right edge less the larger left one: 10 to 50 against 48 to 90 share 2
            // points, and boxes apart give a negative number. Both directions must exceed the
            // tolerance, so neighbours that merely touch are not reported.
            const double across = std::min(a.right, b.right) - std::max(a.x, b.x);
            const double down = std::min(a.bottom, b.bottom) - std::max(a.y, b.y);
            if (across > tolerance && down > tolerance) out.append({a, b});
        }
    return out;
}

QString inReadingOrder(const QList<Word> &words, const QString &alphabet)
{
    QList<Word> sorted = words;
    // Words of one line share their top within a fraction of a point.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Word &a, const Word &b) {
        if (a.page != b.page) return a.page < b.page;
        // Tops at 100.0 and 100.4 count as one line and are ordered by x; 100 and 112 are two
        // lines.
        if (std::abs(a.y - b.y) > 1) return a.y < b.y;
        return a.x < b.x;
    });
    QString out;
    for (const Word &w : sorted)
        for (const QChar c : w.text)
            if (alphabet.contains(c)) out += c;
    return out;
}

QString cycled(const QString &alphabet, int n)
{
    QString s;
    // "abc" with n = 5 gives "abcab". The alphabet must not be empty unless n is 0, because of the
    // remainder.
    for (int i = 0; i < n; ++i) s += alphabet.at(i % alphabet.size());
    return s;
}

}
