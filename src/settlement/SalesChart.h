#pragma once

#include "core/Money.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
namespace db { class Database; }

// A bar chart of sales drawn with QPainter, so the screen and a saved picture
// show the same drawing. Points are paged: a page shows at most
// pointsPerPage() bars (0: all of them).
class SalesChart {
public:
    // In the order of the style box.
    enum class Style { Rectangle, Pyramid, InvertedPyramid, Cylinder, Ellipse, Arrow, Gradient };
    static QStringList styleNames();

    struct Point {
        QString label;
        Money value;
    };

    void setPoints(const QList<Point> &points);
    const QList<Point> &points() const { return points_; }
    void clear() { setPoints({}); }

    QString title, foot;
    Style style = Style::Rectangle;
    bool view3d = true;
    int depth = 15; // percent of a bar's slot, 1..100
    bool marks = true;
    // The last page spreads its bars over the full width instead of keeping
    // the slots of a full page.
    bool scaleLastPage = true;

    void setPointsPerPage(int n);
    int pointsPerPage() const { return perPage_; }
    int pageCount() const;
    int page() const { return page_; } // 1-based
    // Moves to `p` (clamped) and undoes the zoom.
    void setPage(int p);
    bool canGoBack() const { return page_ > 1; }
    bool canGoOn() const { return page_ < pageCount(); }
    QString pageLabel() const; // "1/4页"
    // Indexes of the points on the current page.
    QList<int> shownPoints() const;

    // Each call zooms the current view by `factor` around its centre.
    void zoomBy(double factor) { zoom_ *= factor; }
    void undoZoom() { zoom_ = 1; }
    double zoom() const { return zoom_; }
    bool isZoomed() const { return zoom_ != 1; }

    void draw(QPainter &p, const QRectF &area) const;
    // Where the bars of the current page stand (front faces, before zoom).
    QList<QRectF> barRects(const QRectF &area) const;
    QImage render(const QSize &size) const;
    // The picture for a chart shown at `size`: twice that size, filled by the
    // chart. False with the reason when the file cannot be written.
    bool saveBitmap(const QString &fileName, const QSize &size, QString *error) const;

    // Sales by business day and by month key ("YYYYMM") of the settled bills;
    // days and months without bills have no point.
    static QList<Point> daily(db::Database &server, const QDate &from, const QDate &to);
    static QList<Point> monthly(db::Database &server, const QDate &from, const QDate &to);

private:
    struct Geometry {
        QRectF plot;    // the front plane of the axes
        double dx = 0, dy = 0; // depth offset
        double low = 0, high = 1, step = 1;
        double slot = 0;
        double axisWidth = 0, legendWidth = 0; // each as wide as its texts need
    };
    Geometry geometry(const QRectF &area) const;
    double yOf(const Geometry &g, double v) const;
    void drawBar(QPainter &p, const QRectF &bar, const Geometry &g, bool negative) const;

    QList<Point> points_;
    int perPage_ = 0;
    int page_ = 1;
    double zoom_ = 1;
};
