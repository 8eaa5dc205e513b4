/*
 * Draws a paged bar chart with QPainter and loads its points from ftxhhzb by day or by month. The
 * paging setters decide which points shownPoints returns; geometry derives scale and plot area
 * from those alone, and barRects turns them into the rectangles that draw hands to drawBar. The
 * lists of shownPoints and barRects run in parallel, so index k means the same point in both.
 * render and saveBitmap share draw and pass it the logical size, so one size gives one layout on
 * screen and in the file.
 */
#include "settlement/SalesChart.h"

#include "core/Dates.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"

#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

const QColor kBar(Qt::red);
const QColor kLeftWall(Qt::yellow);

constexpr double kTitleHeight = 28, kFootHeight = 22, kLabelHeight = 18, kAxisWidth = 64, kLegendWidth = 150;

// Picks a grid step of 1, 2 or 5 times a power of ten that cuts the range into at most about five
// parts. A range of 870 gives raw 174 and mag 100, so the step is 200; a range of 4000 gives raw
// 800, above 5 × 100, and falls through to 1000. The early return keeps zero and negative ranges
// away from the logarithm.
double niceStep(double range)
{
    if (range <= 0) return 1;
    const double raw = range / 5;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0})
        if (raw <= f * mag) return f * mag;
    return 10 * mag;
}

QString valueText(double v)
{
    // Strips trailing zeros after the point and then the point: 12.50 becomes 12.5 and 1200.00
    // becomes 1200. The zeros of the whole part stay, because the point stands between them and
    // the end of the text.
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QFont labelFont()
{
    QFont f;
    f.setPixelSize(12);
    return f;
}

}

QStringList SalesChart::styleNames()
{
    return {QStringLiteral("棱柱图"), QStringLiteral("棱锥图"), QStringLiteral("反棱锥"), QStringLiteral("圆柱图"),
            QStringLiteral("圆饼图"), QStringLiteral("箭矢图"), QStringLiteral("渐变图")};
}

// New points start on page 1 again, since the old page may not exist for them.
void SalesChart::setPoints(const QList<Point> &points)
{
    points_ = points;
    setPage(1);
}

void SalesChart::setPointsPerPage(int n)
{
    // Zero, which negative input becomes too, means no paging: all points on one page.
    perPage_ = std::max(0, n);
    // Runs the current page through setPage again, because a larger page size can leave fewer
    // pages than page_ says.
    setPage(page_);
}

int SalesChart::pageCount() const
{
    if (perPage_ <= 0 || points_.isEmpty()) return 1;
    // Rounds up: 25 points at 10 a page give (25 + 9) / 10 = 3 pages. An empty chart still has one
    // page, so the clamp in setPage has a valid range.
    return int((points_.size() + perPage_ - 1) / perPage_);
}

// Brings any number into 1 to pageCount(). The zoom goes with the page, even when the number stays
// the same.
void SalesChart::setPage(int p)
{
    page_ = std::clamp(p, 1, pageCount());
    undoZoom();
}

QString SalesChart::pageLabel() const
{
    return QStringLiteral("%1/%2页").arg(page_).arg(pageCount());
}

// Indexes into points_, not the points themselves. Page 3 of 25 points at 10 a page runs from 20
// up to, but not including, 25.
QList<int> SalesChart::shownPoints() const
{
    QList<int> out;
    const int first = perPage_ > 0 ? (page_ - 1) * perPage_ : 0;
    const int last = perPage_ > 0 ? std::min(int(points_.size()), first + perPage_) : int(points_.size());
    for (int i = first; i < last; ++i) out << i;
    return out;
}

// Works out scale, margins, depth and slot width for the current page, so the scale can change
// from page to page. draw and barRects each call it and must pass the same area, or bars and axes
// would not meet.
SalesChart::Geometry SalesChart::geometry(const QRectF &area) const
{
    Geometry g;
    const QList<int> shown = shownPoints();
    // Both ends start at zero, so the zero line is always in the scale, with positive values only
    // as well as with negative ones only.
    double low = 0, high = 0;
    for (int i : shown) {
        const double v = points_[i].value.toDouble();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // With no points or only zeros the range would be empty and yOf would divide by zero; a height
    // of 1 stands in.
    if (high == low) high = low + 1;
    g.step = niceStep(high - low);
    g.low = std::floor(low / g.step) * g.step;
    g.high = std::ceil(high / g.step) * g.step;
    // Room above the highest bar for its mark.
    if (high > g.high - g.step * 0.15) g.high += g.step;

    // The value axis and the legend take the room their widest texts need.
    const QFontMetricsF fm(labelFont());
    // The axis texts are drawn in a field 6 narrower than this width, so the 12 added leaves 6
    // spare beside the longer of the two end values.
    g.axisWidth = std::max({kAxisWidth, fm.horizontalAdvance(valueText(g.low)) + 12,
                            fm.horizontalAdvance(valueText(g.high)) + 12});
    double labels = 0, values = 0;
    for (int i : shown) {
        labels = std::max(labels, fm.horizontalAdvance(points_[i].label));
        values = std::max(values, fm.horizontalAdvance(points_[i].value.toPlainString()));
    }
    // Of the 48, draw uses 16 for the margins around the box, 8 inside it and 12 for the colour
    // mark, which leaves 12 between the longest label and the longest value.
    g.legendWidth = std::max(kLegendWidth, labels + values + 48);

    QRectF plot = area.adjusted(g.axisWidth, kTitleHeight, -g.legendWidth, -(kFootHeight + kLabelHeight));
    if (view3d) {
        // A plot of 500 by 300 with a depth of 20 gives 300 × 20 / 400 = 15, so dx is 15 and dy is
        // 9. The front plane shrinks by these amounts at the right and the top, so that the back
        // wall, shifted by them, stays inside the room left by the margins.
        const double d = std::min(plot.width(), plot.height()) * depth / 400.0;
        g.dx = d;
        g.dy = d * 0.6;
        plot.adjust(0, g.dy, -g.dx, 0);
    }
    g.plot = plot;

    const bool lastPage = perPage_ > 0 && page_ == pageCount();
    // A page keeps slots for a full page, so three bars on a last page of ten are as wide as on
    // the others. With scaleLastPage they share the whole width. At least one slot is counted, so
    // an empty chart does not divide by zero.
    const int slotCount = perPage_ > 0 && !(lastPage && scaleLastPage) ? perPage_ : std::max<int>(1, shown.size());
    g.slot = plot.width() / slotCount;
    return g;
}

// Painter coordinates grow downwards, hence the subtraction from the bottom. On a scale from 0 to
// 1000 over a plot 300 high, 500 lies 150 above the bottom.
double SalesChart::yOf(const Geometry &g, double v) const
{
    return g.plot.bottom() - (v - g.low) / (g.high - g.low) * g.plot.height();
}

QList<QRectF> SalesChart::barRects(const QRectF &area) const
{
    const Geometry g = geometry(area);
    QList<QRectF> out;
    const QList<int> shown = shownPoints();
    // Bars stand on the zero line, not on the bottom of the plot; the two differ once a page has
    // negative values.
    const double base = yOf(g, std::max(0.0, g.low));
    for (int k = 0; k < shown.size(); ++k) {
        // Leaves 15 percent of the slot free on each side: in a slot of 40 the bar starts 6 in and
        // is 28 wide.
        const double left = g.plot.left() + g.slot * k + g.slot * 0.15;
        const double top = yOf(g, points_[shown[k]].value.toDouble());
        // Sorting the two edges keeps the height from going negative. For a negative value the
        // rectangle's top is the zero line and its bottom the value, which drawBar must be told
        // through its negative argument.
        out << QRectF(QPointF(left, std::min(top, base)), QPointF(left + g.slot * 0.7, std::max(top, base)));
    }
    return out;
}

void SalesChart::drawBar(QPainter &p, const QRectF &r, const Geometry &g, bool negative) const
{
    const QColor dark = kBar.darker(150), light = kBar.lighter(130);
    const QPointF back(g.dx, -g.dy);
    // The head is the end at the value, the foot the end at the zero line. Shapes with a direction
    // use these two instead of top and bottom, so they hang upside down for negative values.
    const double headY = negative ? r.bottom() : r.top();
    const double footY = negative ? r.top() : r.bottom();
    // A pen of width 0 is cosmetic in Qt: it stays one pixel wide under the zoom and under the
    // doubled scale of saveBitmap.
    p.setPen(QPen(Qt::black, 0));
    auto poly = [&](std::initializer_list<QPointF> pts, const QBrush &b) {
        p.setBrush(b);
        p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
    };
    auto box = [&](const QBrush &front) {
        if (view3d) {
            poly({r.topRight(), r.topRight() + back, r.bottomRight() + back, r.bottomRight()}, dark);
            poly({r.topLeft(), r.topLeft() + back, r.topRight() + back, r.topRight()}, light);
        }
        p.setBrush(front);
        p.drawRect(r);
    };

    switch (style) {
    case Style::Rectangle:
        box(kBar);
        break;
    case Style::Gradient: {
        QLinearGradient grad(r.topLeft(), r.bottomLeft());
        // The stops swap for a negative value, so red is at the value's end and white at the zero
        // line in both cases.
        grad.setColorAt(negative ? 1 : 0, kBar);
        grad.setColorAt(negative ? 0 : 1, Qt::white);
        box(grad);
        break;
    }
    case Style::Pyramid:
    case Style::InvertedPyramid: {
        const bool apexAtValue = style == Style::Pyramid;
        const double apexY = apexAtValue ? headY : footY, baseY = apexAtValue ? footY : headY;
        // The apex moves by half the depth so that it stands over the middle of the base and not
        // over its front edge. The side face is drawn first and the front over it.
        const QPointF apex(r.center().x() + back.x() / 2, apexY + back.y() / 2);
        if (view3d)
            poly({QPointF(r.right(), baseY), QPointF(r.right(), baseY) + back, apex}, dark);
        poly({QPointF(r.left(), baseY), QPointF(r.right(), baseY), apex}, kBar);
        break;
    }
    case Style::Cylinder: {
        const double eh = view3d ? std::max(4.0, g.dy * 2) : 0;
        QLinearGradient grad(r.topLeft(), r.topRight());
        grad.setColorAt(0, dark);
        grad.setColorAt(0.4, light);
        grad.setColorAt(1, dark);
        p.setBrush(grad);
        p.drawRect(r);
        if (eh > 0) {
            p.setBrush(dark);
            p.drawEllipse(QRectF(r.left(), footY - eh / 2, r.width(), eh));
            // The body is painted once more over the foot's ellipse, which leaves only the
            // ellipse's outer half to be seen. The head's ellipse comes last, on top of the body.
            p.setBrush(grad);
            p.drawRect(r.adjusted(0, 0, 0, 0));
            p.setBrush(light);
            p.drawEllipse(QRectF(r.left(), headY - eh / 2, r.width(), eh));
        }
        break;
    }
    case Style::Ellipse: {
        if (view3d) {
            p.setBrush(dark);
            p.drawEllipse(r.translated(back));
        }
        p.setBrush(kBar);
        p.drawEllipse(r);
        break;
    }
    case Style::Arrow: {
        // The head is 0.8 of the width but no longer than the bar. A bar 30 wide and 100 high gets
        // a head of 24 and a shaft of 76; one only 10 high is all head, with a shaft of no height.
        const double head = std::min(r.height(), r.width() * 0.8);
        const double dir = negative ? -1 : 1;
        const QRectF shaft(QPointF(r.left() + r.width() * 0.25, std::min(footY, headY + dir * head)),
                           QPointF(r.right() - r.width() * 0.25, std::max(footY, headY + dir * head)));
        if (view3d) poly({shaft.topRight(), shaft.topRight() + back, shaft.bottomRight() + back, shaft.bottomRight()}, dark);
        p.setBrush(kBar);
        p.drawRect(shaft);
        poly({QPointF(r.left(), headY + dir * head), QPointF(r.right(), headY + dir * head), QPointF(r.center().x(), headY)},
             kBar);
        break;
    }
    }
}

void SalesChart::draw(QPainter &p, const QRectF &area) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(area.topLeft(), area.bottomLeft());
    background.setColorAt(0, Qt::white);
    background.setColorAt(1, QColor(0xd8, 0xe4, 0xf8));
    p.fillRect(area, background);

    const QFont font = labelFont();
    p.setFont(font);
    QFont titleFont = font;
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top(), area.width(), kTitleHeight), Qt::AlignCenter, title);
    p.setFont(font);
    p.drawText(QRectF(area.left() + 6, area.bottom() - kFootHeight, area.width() - 12, kFootHeight),
               Qt::AlignLeft | Qt::AlignVCenter, foot);

    // From here the order is the stacking order: walls and grid first, then the labels, the bars
    // over the grid, the marks over the bars and the legend last.
    const Geometry g = geometry(area);
    const QPointF back(g.dx, -g.dy);
    // Walls: a transparent back wall (outline only) and a yellow left wall.
    p.setPen(QPen(Qt::gray, 0));
    if (view3d) {
        p.setBrush(kLeftWall);
        p.drawPolygon(QPolygonF({g.plot.topLeft(), g.plot.topLeft() + back, g.plot.bottomLeft() + back,
                                 g.plot.bottomLeft()}));
        p.setBrush(QColor(0xee, 0xee, 0xee));
        p.drawPolygon(QPolygonF({g.plot.bottomLeft(), g.plot.bottomLeft() + back, g.plot.bottomRight() + back,
                                 g.plot.bottomRight()}));
    } else {
        p.fillRect(QRectF(g.plot.left() - 4, g.plot.top(), 4, g.plot.height()), kLeftWall);
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(g.plot.translated(back));

    // Value axis with its grid on the back wall.
    for (double v = g.low; v <= g.high + g.step / 2; v += g.step) {
        const double y = yOf(g, v);
        p.setPen(QPen(Qt::lightGray, 0, Qt::DotLine));
        p.drawLine(QPointF(g.plot.left(), y) + back, QPointF(g.plot.right(), y) + back);
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), y - 8, g.axisWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter, valueText(v));
    }
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(g.plot.bottomLeft(), g.plot.topLeft());
    p.drawLine(g.plot.bottomLeft(), g.plot.bottomRight());

    const QList<int> shown = shownPoints();
    const QList<QRectF> bars = barRects(area);
    const QFontMetricsF fm(font);
    for (int k = 0; k < shown.size(); ++k) {
        const double x = bars[k].center().x();
        p.setPen(Qt::black);
        // Labels are drawn outside the zoom, so they stay in their places under the axis; one
        // wider than its slot ends in an ellipsis.
        p.drawText(QRectF(x - g.slot / 2, g.plot.bottom() + 2, g.slot, kLabelHeight), Qt::AlignCenter,
                   fm.elidedText(points_[shown[k]].label, Qt::ElideRight, g.slot));
    }

    // A save of its own, so that clip and zoom end with the bars and reach neither marks nor
    // legend.
    p.save();
    // The clip extends the plot by the depth at the top and right, for the back faces of the bars,
    // and by one pixel below for the base line. A zoomed bar cannot run over axis or legend.
    p.setClipRect(QRectF(g.plot.left(), g.plot.top() - g.dy, g.plot.width() + g.dx, g.plot.height() + g.dy + 1));
    if (isZoomed()) {
        const QPointF c = g.plot.center();
        // Move to the centre, scale, move back: the centre of the plot keeps its place while
        // everything around it grows.
        p.translate(c);
        p.scale(zoom_, zoom_);
        p.translate(-c);
    }
    for (int k = 0; k < shown.size(); ++k)
        drawBar(p, bars[k], g, points_[shown[k]].value < Money());
    p.restore();

    if (marks)
        for (int k = 0; k < shown.size(); ++k) {
            const QString text = points_[shown[k]].value.toPlainString();
            QPointF anchor = QPointF(bars[k].center().x(), bars[k].top()) + back / 2;
            if (isZoomed()) {
                const QPointF c = g.plot.center();
                // Repeats the zoom's mapping for the anchor alone, so the mark follows its bar
                // while its text keeps its size. With the centre at 300 and a zoom of 2, an anchor
                // at 350 moves to 400.
                anchor = c + (anchor - c) * zoom_;
            }
            const QRectF box(anchor.x() - fm.horizontalAdvance(text) / 2 - 3, anchor.y() - 20,
                             fm.horizontalAdvance(text) + 6, 16);
            p.setPen(QPen(Qt::darkGray, 0));
            p.setBrush(QColor(0xff, 0xff, 0xe0));
            p.drawRect(box);
            p.setPen(Qt::black);
            p.drawText(box, Qt::AlignCenter, text);
        }

    // The legend lists the values of the page, the value at the right.
    if (!shown.isEmpty()) {
        const double rowH = 16, w = g.legendWidth - 16;
        const QRectF legend(area.right() - g.legendWidth + 8, g.plot.top() - g.dy,
                            w, std::min(rowH * shown.size() + 6, area.height() - kTitleHeight - kFootHeight));
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::white);
        p.drawRect(legend);
        // Rows that do not fit completely are left out. In an area 200 high the box is at most 200
        // - 28 - 22 = 150, room for nine rows of 16, since a tenth would end at 163.
        for (int k = 0; k < shown.size() && 3 + rowH * (k + 1) <= legend.height(); ++k) {
            const QRectF line(legend.left() + 4, legend.top() + 3 + rowH * k, w - 8, rowH);
            p.fillRect(QRectF(line.left(), line.top() + 4, 8, 8), kBar);
            p.drawText(line.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, points_[shown[k]].label);
            p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, points_[shown[k]].value.toPlainString());
        }
    }
    p.restore();
}

QImage SalesChart::render(const QSize &size) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool SalesChart::saveBitmap(const QString &fileName, const QSize &size, QString *error) const
{
    // Drawn at twice the shown size rather than in a corner of a bigger sheet.
    QImage image(size * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // The painter doubles everything while draw still lays out for the plain size, so 600 by
        // 400 becomes a sheet of 1200 by 800 with the same proportions. The painter's block closes
        // before the image is saved, which ends the painting first.
        p.scale(2, 2);
        draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    if (image.save(fileName, "BMP")) return true;
    if (error) *error = QStringLiteral("无法写入文件 %1").arg(QFileInfo(fileName).absoluteFilePath());
    return false;
}

// One point per day that has bills, both ends included. A day without bills gives no point, so
// neighbouring bars need not be neighbouring days.
QList<SalesChart::Point> SalesChart::daily(db::Database &server, const QDate &from, const QDate &to)
{
    // Each bill at the fen it charged, as the manager's queries add them.
    db::Query q(server, QStringLiteral("select djrq, ") + server.dialect().moneySumToFen(QStringLiteral("xsje")) +
                            QStringLiteral(" as expr1001 from ftxhhzb where djrq >= :rq0 and djrq <= :rq1 group by djrq "
                                           "order by djrq"));
    q.bind(QStringLiteral("rq0"), from).bind(QStringLiteral("rq1"), to).exec();
    QList<Point> out;
    while (q.next()) out << Point{Dates::dateText(q.date(QStringLiteral("djrq"))), q.money(QStringLiteral("expr1001"))};
    return out;
}

// Works on whole months: the bounds are cut to yyyyMM, so a range from 15 March takes in all of
// March. The year comes first and the month has two digits, so the order of the texts is the order
// in time, as with 202312 before 202401.
QList<SalesChart::Point> SalesChart::monthly(db::Database &server, const QDate &from, const QDate &to)
{
    db::Query q(server, QStringLiteral("select nyf, ") + server.dialect().moneySumToFen(QStringLiteral("xsje")) +
                            QStringLiteral(" as expr1001 from ftxhhzb where nyf >= :rq0 and nyf <= :rq1 group by nyf "
                                           "order by nyf"));
    q.bind(QStringLiteral("rq0"), from.toString(QStringLiteral("yyyyMM")))
        .bind(QStringLiteral("rq1"), to.toString(QStringLiteral("yyyyMM")))
        .exec();
    QList<Point> out;
    while (q.next()) out << Point{q.text(QStringLiteral("nyf")), q.money(QStringLiteral("expr1001"))};
    return out;
}
