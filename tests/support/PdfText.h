#pragma once

#include <QList>
#include <QPair>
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
// The size in points `word` prints at in `family`: its box is as tall as the
// font's ascent and descent, measured once from a print of a known size.
double points(const Word &word, const QString &family);
// The first word equal to `text`; page 0 when missing.
Word find(const QList<Word> &words, const QString &text);

// Pairs of words on one page whose boxes overlap by more than `tolerance`
// points both ways: text printed over other text.
QList<QPair<Word, Word>> overlapping(const QList<Word> &words, double tolerance = 0.5);

// The characters of `alphabet` in the order the pages show them (page, line
// from the top, left to right): what a text made only of those characters
// printed, wherever its lines were set.
QString inReadingOrder(const QList<Word> &words, const QString &alphabet);
// A text of `n` characters going round `alphabet`: made of characters no
// caption uses, it shows where each of its lines went.
QString cycled(const QString &alphabet, int n);

// The right edge, in points, of the ink printed on the line of `word` between
// its left edge and `before` (points): where the printed word really ends,
// clipped or not. Rasterised with poppler's pdftoppm.
double inkRight(const QString &pdf, const Word &word, double before);

}
