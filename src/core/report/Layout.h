#pragma once

#include <QList>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace report {

// Layout coordinates are in millimetres or in 96-dpi screen pixels, as the
// layout was designed; the renderer converts to the device.
// Figures stand right-aligned, centred in their line.
inline constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;

enum class Unit { Millimetre, Pixel };
enum class Paper { A4, B5, Custom };
enum class Orientation { Portrait, Landscape };

struct PageSetup {
    Paper paper = Paper::A4;
    QSizeF customSizeMm; // portrait width x height, for Paper::Custom
    Orientation orientation = Orientation::Portrait;
    Unit unit = Unit::Millimetre;
    double top = 10, bottom = 10, left = 10, right = 10; // in `unit`

    double unitsPerInch() const { return unit == Unit::Millimetre ? 25.4 : 96.0; }
    double fromMm(double mm) const { return mm * unitsPerInch() / 25.4; }
    QPageSize pageSize() const;
    // The sheet as oriented, in `unit`.
    QSizeF sheetSize() const;
};

struct FontStyle {
    QString family; // empty: the layout's font
    double size = 0;  // points; 0: the layout's size
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Which sides of an element's rectangle are ruled, for boxed forms.
enum Border { NoBorder = 0, LeftBorder = 1, TopBorder = 2, RightBorder = 4, BottomBorder = 8, AllBorders = 15 };

enum class ElementKind {
    Text,  // caption; with `expand`, [page] [pages] [date] [time] [datetime] [field] [dataset.field] are replaced
    Field, // the value of `source` with `mask`
    Sum,   // the Money sum of `source`: the group's in group bands, the report's so far elsewhere
    Line,  // from the rectangle's top-left to its bottom-right
    Frame, // the rectangle's outline
};

struct Element {
    ElementKind kind = ElementKind::Text;
    QString name;   // the caller sets texts by name
    QRectF rect;    // relative to the band, in the layout's unit
    QString text;   // caption, or the field name of Field and Sum
    QString mask;   // "0.00", "#,##0.00", "yyyy-mm-dd" ...; empty: the value's own text
    bool expand = false;
    FontStyle font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false; // kept as files have it: any text that does not fit wraps
    // Text that does not fit wraps and the element grows with it; a fixed
    // height keeps the box and cuts the text with "…".
    bool fixedHeight = false;
    int borders = NoBorder;
    double lineWidth = 0; // in the layout's unit; 0 is a thin line

    // Fluent touches for layouts written in code.
    Element &bold(bool b = true) { font.bold = b; return *this; }
    Element &size(double pt) { font.size = pt; return *this; }
    Element &family(const QString &f) { font.family = f; return *this; }
    Element &aligned(Qt::Alignment a) { align = a; return *this; }
    Element &right() { align = Qt::AlignRight | Qt::AlignVCenter; return *this; }
    Element &centred() { align = Qt::AlignCenter; return *this; }
    Element &boxed(int b = AllBorders) { borders = b; return *this; }
    Element &named(const QString &n) { name = n; return *this; }
    Element &masked(const QString &m) { mask = m; return *this; }
    Element &wrapped(bool w = true) { wrap = w; return *this; }
    Element &fixed(bool f = true) { fixedHeight = f; return *this; }
};

enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, GroupChild, Detail, GroupFooter, Summary, PageFooter };

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 0;
    int group = 0;              // group level of group bands, 0 = outermost
    bool firstPageOnly = false; // page header printed on the first page only
    QList<Element> elements;

    Element &text(const QRectF &r, const QString &caption, const QString &name = QString());
    Element &expr(const QRectF &r, const QString &textWithTokens);
    Element &field(const QRectF &r, const QString &source, const QString &mask = QString());
    Element &sum(const QRectF &r, const QString &source, const QString &mask = QString());
    Element &line(const QPointF &from, const QPointF &to, double width = 0);
    Element &frame(const QRectF &r, double width = 0);
};

struct Group {
    QString field; // a new group starts whenever this field's value changes
};

// One column of a list: its title and the field under it.
struct Column {
    QString caption;
    QString field;
    double width = 0;
    QString mask;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;

    Column(const QString &caption, const QString &field, double width, const QString &mask = QString(),
           Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
        : caption(caption), field(field), width(width), mask(mask), align(align)
    {
    }
};

// A banded layout: a page, bands and their elements. Built per print.
class Layout {
public:
    QString title;
    PageSetup page;
    FontStyle font{QString(), 9};
    bool printIfEmpty = false;
    int columns = 1;        // detail bands across the page
    double columnGap = 0;
    QString dataset;        // name of the row source in [dataset.field] bindings
    QList<Group> groups;
    QList<Band> bands;

    Band &addBand(BandKind kind, double height, int group = 0);
    Band *band(BandKind kind, int group = 0);
    const Band *band(BandKind kind, int group = 0) const;

    Element *element(const QString &name);
    const Element *element(const QString &name) const;
    // Sets the caption of the named element; false when there is none.
    bool setText(const QString &name, const QString &text);
    QString text(const QString &name) const;

    // A list's column header and detail band from one table of columns,
    // laid out left to right from x.
    void addColumns(const QList<Column> &cols, double headerHeight, double rowHeight, double x = 0, bool ruled = false);

    double contentWidth() const { return page.sheetSize().width() - page.left - page.right; }
};

QString bandKindName(BandKind k);
bool bandKindFromName(const QString &name, BandKind *out);

} // namespace report
