#pragma once

#include "core/report/Document.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace report {

// Lays a document out into pages once, then paints them onto any paged device
// (a PDF writer, a printer, the preview's printer).
class Renderer {
public:
    // Told the pages laid out so far as each page starts: a long list shows
    // its progress with it. It throws Stopped to stop the layout, which the
    // constructor passes on.
    using Progress = std::function<void(int pages)>;
    // Nothing prints smaller, in points: a figure narrower than its box
    // shrinks to this at most, and the designer takes no smaller size.
    static constexpr double MinPoints = 6;
    struct Stopped {};
    explicit Renderer(Document doc, const QDateTime &printTime = QDateTime::currentDateTime(),
                      const Progress &progress = {});

    // 0 when nothing prints (every section is empty and prints nothing then).
    int pageCount() const { return int(pages_.size()); }

    // Sets the device's page layout per page and paints; returns the pages
    // painted. With no pages the device is left untouched. `painted` is told
    // each page painted and returns false to stop (a printer's job is to be
    // aborted by then, so that nothing prints); render then returns 0.
    int render(QPagedPaintDevice &device, const std::function<bool(int page)> &painted = {}) const;

    // Writes a PDF file; false when there is nothing to print or the file
    // cannot be written.
    bool toPdf(const QString &fileName) const;

    // The family used when a layout names none; has the Chinese glyphs.
    static QString defaultFontFamily();
    // The font an element of `layout` prints in.
    static QFont fontOf(const Layout &layout, const FontStyle &style);
    // How wide `text` prints in that font, in millimetres: a layout sizes a
    // column from the longest text it prints.
    static double textWidthMm(const Layout &layout, const FontStyle &style, const QString &text);
    // How wide a field must be to print `text` whole, in millimetres: a field
    // keeps its value off its neighbours by a margin on each side and cuts
    // what does not fit.
    static double fieldWidthMm(const Layout &layout, const FontStyle &style, const QString &text);

    // How a text sets in `width` (the layout's unit) at `scale` times its
    // size: its lines, broken at words or anywhere in a word too long for a
    // line, inside a figure (figureRuns) only when it is longer than a line,
    // and the height of one.
    struct Lines {
        QStringList lines;
        double lineHeight = 0;
        double scale = 1;
    };
    static Lines breakLines(const Layout &layout, const FontStyle &style, const QString &text, double width,
                            double scale = 1);
    // The style at `scale` times its size.
    static FontStyle scaled(const Layout &layout, const FontStyle &style, double scale);

    // The placed bands, for tests and the designer's preview. A band whose
    // text needs more room than its elements have grows, and one taller than
    // the page room left continues on the next page in pieces.
    struct Placed {
        int section = 0;
        const Band *band = nullptr;
        QPointF origin; // top-left of the band on the sheet, in the layout's unit
        QStringList texts; // per element; [page] and [pages] still to be replaced
        QList<QRectF> rects; // per element, relative to origin, as grown
        QList<double> lineHeights; // per element: > 0 when its text is set in lines joined by "\n"
        QList<bool> shown; // per element: false when another piece of the band holds it
        QList<double> scales; // per element: the size its text prints at, 1 the designed size
        QList<bool> figures; // per element: a figure, printed whole on one line
        // per element: > 0 for an amount too wide for its box even at the
        // smallest size, printed whole past its edge: the width in
        // millimetres it needs
        QList<double> narrow;
        double height = 0;
    };
    struct Page {
        int section = 0;
        int number = 1; // within the whole print
        QList<Placed> bands;
    };
    const QList<Page> &pages() const { return pages_; }

    // The amounts too wide for their boxes even at the smallest size, printed
    // past their edges: each element once, with the widest need in millimetres.
    struct Narrow {
        const Band *band = nullptr;
        int element = 0;
        double needMm = 0;
    };
    QList<Narrow> narrowAmounts() const;

private:
    void paginate(int sectionIndex, const Progress &progress);
    void paintPage(QPainter &p, const Page &page, double dpiX, double dpiY) const;

    Document doc_;
    QDateTime printTime_;
    QList<Page> pages_;
};

} // namespace report
