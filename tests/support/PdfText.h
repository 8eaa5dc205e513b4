#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reads a PDF back with poppler's pdftotext, as a person would see it.
namespace PdfText {

// The text of every page, in reading layout; pages separated by form feeds.
QString text(const QString &pdf);
// The text of each page.
QStringList pages(const QString &pdf);

struct Word {
    QString text;
    double x = 0, y = 0; // top-left in points
    int page = 1;
    double right = 0; // right edge in points
    double bottom = 0; // bottom edge in points
};
// Every word with its position (pdftotext -bbox).
QList<Word> words(const QString &pdf);
// The first word equal to `text`; page 0 when missing.
Word find(const QList<Word> &words, const QString &text);

// The right edge, in points, of the ink printed on the line of `word` between
// its left edge and `before` (points): where the printed word really ends,
// clipped or not. Rasterised with poppler's pdftoppm.
double inkRight(const QString &pdf, const Word &word, double before);

}
