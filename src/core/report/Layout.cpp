/*
 * Describes a print as bands of positioned elements, and finds them again by kind or name.
 * Builders append an item, fill it in and return a reference into the list, so that callers can
 * chain further settings. Such a reference holds only until the next append to the same list,
 * which may move its items. Rectangles stay in the page's unit, relative to their band.
 */
#include "core/report/Layout.h"

namespace report {

QPageSize PageSetup::pageSize() const
{
    switch (paper) {
    case Paper::A4: return QPageSize(QPageSize::A4);
    case Paper::B5: return QPageSize(QPageSize::B5);
    case Paper::Custom: break;
    }
    // ExactMatch keeps the custom size as given instead of snapping it to a standard size close to
    // it.
    return QPageSize(customSizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// Swaps the sides while still in millimetres, then converts: A4 landscape is 297 x 210 mm, about
// 1123 x 794 in pixels.
QSizeF PageSetup::sheetSize() const
{
    QSizeF mm = pageSize().size(QPageSize::Millimeter);
    if (orientation == Orientation::Landscape) mm.transpose();
    return {fromMm(mm.width()), fromMm(mm.height())};
}

Element &Band::text(const QRectF &r, const QString &caption, const QString &name)
{
    Element e;
    e.kind = ElementKind::Text;
    e.rect = r;
    e.text = caption;
    e.name = name;
    elements.append(e);
    return elements.last();
}

Element &Band::expr(const QRectF &r, const QString &textWithTokens)
{
    Element &e = text(r, textWithTokens);
    e.expand = true;
    return e;
}

Element &Band::field(const QRectF &r, const QString &source, const QString &mask)
{
    Element e;
    e.kind = ElementKind::Field;
    e.rect = r;
    e.text = source;
    e.mask = mask;
    elements.append(e);
    return elements.last();
}

Element &Band::sum(const QRectF &r, const QString &source, const QString &mask)
{
    Element &e = field(r, source, mask);
    e.kind = ElementKind::Sum;
    return e;
}

Element &Band::line(const QPointF &from, const QPointF &to, double width)
{
    Element e;
    e.kind = ElementKind::Line;
    e.rect = QRectF(from, to);
    e.lineWidth = width;
    elements.append(e);
    return elements.last();
}

Element &Band::frame(const QRectF &r, double width)
{
    Element e;
    e.kind = ElementKind::Frame;
    e.rect = r;
    e.lineWidth = width;
    elements.append(e);
    return elements.last();
}

Band &Layout::addBand(BandKind kind, double height, int group)
{
    Band b;
    b.kind = kind;
    b.height = height;
    b.group = group;
    bands.append(b);
    return bands.last();
}

// Returns the first match, so a later band of the same kind and group stays hidden behind it.
Band *Layout::band(BandKind kind, int group)
{
    for (Band &b : bands)
        if (b.kind == kind && b.group == group) return &b;
    return nullptr;
}

const Band *Layout::band(BandKind kind, int group) const
{
    return const_cast<Layout *>(this)->band(kind, group);
}

Element *Layout::element(const QString &name)
{
    // Unnamed elements carry an empty name, so an empty search would return the first of them.
    if (name.isEmpty()) return nullptr;
    for (Band &b : bands)
        for (Element &e : b.elements)
            if (e.name == name) return &e;
    return nullptr;
}

const Element *Layout::element(const QString &name) const
{
    return const_cast<Layout *>(this)->element(name);
}

bool Layout::setText(const QString &name, const QString &text)
{
    Element *e = element(name);
    if (!e) return false;
    e->text = text;
    return true;
}

QString Layout::text(const QString &name) const
{
    const Element *e = element(name);
    return e ? e->text : QString();
}

void Layout::addColumns(const QList<Column> &cols, double headerHeight, double rowHeight, double x, bool ruled)
{
    // Bands already there are reused with the height they have, so a second call adds its columns
    // to the same pair.
    if (!band(BandKind::ColumnHeader)) addBand(BandKind::ColumnHeader, headerHeight);
    if (!band(BandKind::Detail)) addBand(BandKind::Detail, rowHeight);
    // Both pointers taken after the appends, which may move the bands.
    Band *header = band(BandKind::ColumnHeader);
    Band *detail = band(BandKind::Detail);
    const int b = ruled ? AllBorders : NoBorder;
    // The loop moves x past the last column; x0 keeps the start for the underline. Widths 20 and
    // 30 from 5 give columns at 5 and 25 and a line from 5 to 55.
    const double x0 = x;
    for (const Column &c : cols) {
        header->text(QRectF(x, 0, c.width, headerHeight), c.caption).bold().centred().boxed(b);
        Element &f = detail->field(QRectF(x, 0, c.width, rowHeight), c.field, c.mask);
        f.align = c.align;
        f.borders = b;
        x += c.width;
    }
    // Unruled lists underline their column titles.
    if (!ruled) header->line(QPointF(x0, headerHeight), QPointF(x, headerHeight));
}

namespace {
// Indexed by BandKind's value, so the order must follow the enum: Detail is 5 and gives "detail".
const char *const kBandNames[] = {"title",  "pageHeader",  "columnHeader", "groupHeader", "groupChild",
                                  "detail", "groupFooter", "summary",      "pageFooter"};
}

QString bandKindName(BandKind k)
{
    return QString::fromLatin1(kBandNames[int(k)]);
}

// Matches case exactly; on false, `out` is left as it was.
bool bandKindFromName(const QString &name, BandKind *out)
{
    for (int i = 0; i < int(std::size(kBandNames)); ++i) {
        if (name == QLatin1String(kBandNames[i])) {
            *out = BandKind(i);
            return true;
        }
    }
    return false;
}

} // namespace report
