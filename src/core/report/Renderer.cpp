#include "core/report/Renderer.h"

#include "core/report/Format.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>

namespace report {

namespace {
// The margin inside each side of a field or a ruled box, in millimetres.
constexpr double FieldPadMm = 0.8;
}

namespace {

const QRegularExpression &tokenPattern()
{
    static const QRegularExpression re(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    return re;
}

// Lays out one section: walks the rows, opens and closes groups, keeps the
// sums and moves to a new page when a band does not fit.
class Paginator {
public:
    Paginator(const Section &s, int sectionIndex, const QDateTime &printTime, QList<Renderer::Page> &out)
        : s_(s), layout_(*s.layout), index_(sectionIndex), printTime_(printTime), out_(out)
    {
        for (const Band &b : layout_.bands)
            for (const Element &e : b.elements)
                if (e.kind == ElementKind::Sum) sumFields_.insert(e.text.toLower());
        for (auto it = s.values.begin(); it != s.values.end(); ++it) values_.insert(it.key().toLower(), it.value());
        const QSizeF sheet = layout_.page.sheetSize();
        bottom_ = sheet.height() - layout_.page.bottom;
        if (const Band *f = layout_.band(BandKind::PageFooter)) bottom_ -= f->height;
        const int cols = std::max(1, layout_.columns);
        columnWidth_ = cols > 1 ? (layout_.contentWidth() - layout_.columnGap * (cols - 1)) / cols : 0;
    }

    void run()
    {
        const RowSource *rows = s_.rows.get();
        const int n = rows ? rows->rowCount() : 0;
        if (rows && n == 0 && !layout_.printIfEmpty) return;
        const int groups = int(layout_.groups.size());
        startPage();
        for (int r = 0; r < n; ++r) {
            const int level = r == 0 ? 0 : changedLevel(r);
            if (r > 0)
                for (int g = groups - 1; g >= level; --g) placeGroupBand(BandKind::GroupFooter, g, r - 1);
            for (int g = level; g < groups; ++g) {
                openGroup(g, r);
                placeGroupBand(BandKind::GroupHeader, g, r);
                placeGroupBand(BandKind::GroupChild, g, r);
            }
            for (const QString &f : sumFields_)
                if (auto m = toMoney(rows->value(r, f))) running_[f] += *m;
            if (const Band *d = layout_.band(BandKind::Detail)) placeDetail(*d, r);
        }
        if (n > 0)
            for (int g = groups - 1; g >= 0; --g) placeGroupBand(BandKind::GroupFooter, g, n - 1);
        if (const Band *sum = layout_.band(BandKind::Summary)) place(*sum, n - 1, -1);
        finishPage();
    }

private:
    QString key(int row, int level) const
    {
        return formatValue(s_.rows->value(row, layout_.groups.at(level).field), QString());
    }

    int changedLevel(int r) const
    {
        for (int g = 0; g < layout_.groups.size(); ++g)
            if (key(r, g) != key(r - 1, g)) return g;
        return int(layout_.groups.size());
    }

    // Sums of the group that starts at `r`, for its header and footer alike.
    void openGroup(int g, int r)
    {
        const int n = s_.rows->rowCount();
        int end = r + 1;
        while (end < n) {
            bool same = true;
            for (int k = 0; k <= g && same; ++k) same = key(end, k) == key(r, k);
            if (!same) break;
            ++end;
        }
        QHash<QString, Money> sums;
        for (const QString &f : sumFields_)
            for (int i = r; i < end; ++i)
                if (auto m = toMoney(s_.rows->value(i, f))) sums[f] += *m;
        groupSums_[g] = sums;
    }

    void placeGroupBand(BandKind kind, int g, int row)
    {
        if (const Band *b = layout_.band(kind, g)) place(*b, row, g);
    }

    void startPage()
    {
        Renderer::Page p;
        p.section = index_;
        p.number = ++pageNumber_;
        out_.append(p);
        y_ = layout_.page.top;
        column_ = 0;
        bodyPlaced_ = false;
        if (const Band *h = layout_.band(BandKind::PageHeader))
            if (!h->firstPageOnly || pageNumber_ == 1) put(*h, lastRow_, -1, layout_.page.left);
        if (pageNumber_ == 1)
            if (const Band *t = layout_.band(BandKind::Title)) put(*t, 0, -1, layout_.page.left);
        if (const Band *c = layout_.band(BandKind::ColumnHeader)) put(*c, lastRow_, -1, layout_.page.left);
    }

    void finishPage()
    {
        if (const Band *f = layout_.band(BandKind::PageFooter)) {
            y_ = bottom_;
            put(*f, lastRow_, -1, layout_.page.left);
        }
    }

    void ensureRoom(double h)
    {
        if (bodyPlaced_ && y_ + h > bottom_ + 1e-6) {
            finishPage();
            startPage();
        }
    }

    void place(const Band &b, int row, int group)
    {
        column_ = 0;
        ensureRoom(b.height);
        put(b, row, group, layout_.page.left);
        bodyPlaced_ = true;
    }

    void placeDetail(const Band &b, int row)
    {
        lastRow_ = row;
        const int cols = std::max(1, layout_.columns);
        if (cols == 1 || column_ == 0) {
            ensureRoom(b.height);
            lineTop_ = y_;
            put(b, row, -1, layout_.page.left);
            bodyPlaced_ = true;
        } else {
            const double x = layout_.page.left + column_ * (columnWidth_ + layout_.columnGap);
            out_.last().bands.append(placed(b, row, -1, QPointF(x, lineTop_)));
        }
        if (cols > 1) column_ = (column_ + 1) % cols;
    }

    void put(const Band &b, int row, int group, double x)
    {
        out_.last().bands.append(placed(b, row, group, QPointF(x, y_)));
        y_ += b.height;
    }

    Renderer::Placed placed(const Band &b, int row, int group, QPointF origin) const
    {
        Renderer::Placed p;
        p.section = index_;
        p.band = &b;
        p.origin = origin;
        for (const Element &e : b.elements) p.texts.append(resolve(e, row, group));
        return p;
    }

    QVariant fieldValue(const QString &name, int row) const
    {
        const QString lower = name.toLower();
        if (s_.rows && row >= 0) {
            QString field = lower;
            const int dot = lower.indexOf(u'.');
            if (dot > 0 && lower.left(dot) == layout_.dataset.toLower()) field = lower.mid(dot + 1);
            const QVariant v = s_.rows->value(row, field);
            if (v.isValid()) return v;
        }
        return values_.value(lower);
    }

    QString resolve(const Element &e, int row, int group) const
    {
        switch (e.kind) {
        case ElementKind::Field: return formatValue(fieldValue(e.text, row), e.mask);
        case ElementKind::Sum: {
            const QString f = e.text.toLower();
            const Money m = group >= 0 ? groupSums_.value(group).value(f) : running_.value(f);
            return formatMoney(m, e.mask);
        }
        case ElementKind::Text: return e.expand ? expand(e.text, row) : e.text;
        case ElementKind::Line:
        case ElementKind::Frame: break;
        }
        return QString();
    }

    QString expand(const QString &text, int row) const
    {
        QString out;
        qsizetype last = 0;
        auto it = tokenPattern().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            out += text.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            const QString token = m.captured(1).trimmed();
            const QString lower = token.toLower();
            if (lower == u"page" || lower == u"pages") out += m.captured(0);
            else if (lower == u"date") out += printTime_.toString(QStringLiteral("yyyy-MM-dd"));
            else if (lower == u"time") out += printTime_.toString(QStringLiteral("HH:mm:ss"));
            else if (lower == u"datetime") out += printTime_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else {
                const int colon = int(token.indexOf(u':'));
                const QString name = colon < 0 ? token : token.left(colon);
                const QString mask = colon < 0 ? QString() : token.mid(colon + 1);
                const QVariant v = fieldValue(name, row);
                out += v.isValid() ? formatValue(v, mask) : m.captured(0);
            }
        }
        out += text.mid(last);
        return out;
    }

    const Section &s_;
    const Layout &layout_;
    int index_;
    QDateTime printTime_;
    QList<Renderer::Page> &out_;
    QSet<QString> sumFields_;
    QHash<QString, QVariant> values_;
    QHash<QString, Money> running_;
    QHash<int, QHash<QString, Money>> groupSums_;
    double y_ = 0;
    double bottom_ = 0;
    double columnWidth_ = 0;
    double lineTop_ = 0;
    int column_ = 0;
    int pageNumber_ = 0;
    int lastRow_ = -1;
    bool bodyPlaced_ = false;
};

QPageLayout pageLayoutOf(const Layout &l)
{
    return QPageLayout(l.page.pageSize(),
                       l.page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

Renderer::Renderer(Document doc, const QDateTime &printTime) : doc_(std::move(doc)), printTime_(printTime)
{
    for (int i = 0; i < doc_.sections.size(); ++i) {
        const int before = int(pages_.size());
        if (doc_.sections.at(i).layout) paginate(i);
        sectionPages_.append(int(pages_.size()) - before);
    }
}

void Renderer::paginate(int sectionIndex)
{
    Paginator(doc_.sections.at(sectionIndex), sectionIndex, printTime_, pages_).run();
}

QFont Renderer::fontOf(const Layout &layout, const FontStyle &style)
{
    const QString family = !style.family.isEmpty() ? style.family
                           : !layout.font.family.isEmpty() ? layout.font.family
                                                            : defaultFontFamily();
    QFont f;
    f.setFamilies({family, defaultFontFamily(), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSizeF(style.size > 0 ? style.size : (layout.font.size > 0 ? layout.font.size : 9));
    f.setBold(style.bold || layout.font.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    return f;
}

double Renderer::textWidthMm(const Layout &layout, const FontStyle &style, const QString &text)
{
    // Measured large and scaled to the point size, so the screen's resolution plays no part.
    QFont f = fontOf(layout, style);
    const double points = f.pointSizeF();
    f.setPixelSize(720);
    return QFontMetricsF(f).horizontalAdvance(text) / 720.0 * points * 25.4 / 72.0;
}

double Renderer::fieldWidthMm(const Layout &layout, const FontStyle &style, const QString &text)
{
    // Half a millimetre more for the rounding of glyph positions on the device.
    return textWidthMm(layout, style, text) + 2 * FieldPadMm + 0.5;
}

QString Renderer::defaultFontFamily()
{
    static const QString family = [] {
        const QStringList wanted{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("Noto Serif CJK SC")};
        const QStringList have = QFontDatabase::families();
        for (const QString &w : wanted)
            if (have.contains(w)) return w;
        return wanted.first();
    }();
    return family;
}

int Renderer::render(QPagedPaintDevice &device) const
{
    if (pages_.isEmpty()) return 0;
    device.setPageLayout(pageLayoutOf(*doc_.sections.at(pages_.first().section).layout));
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    for (int i = 0; i < pages_.size(); ++i) {
        const Page &page = pages_.at(i);
        if (i > 0) {
            // Printers refuse a new page layout while printing, so ask only
            // when a section really brings another sheet.
            const QPageLayout next = pageLayoutOf(*doc_.sections.at(page.section).layout);
            if (!next.isEquivalentTo(device.pageLayout())) device.setPageLayout(next);
            device.newPage();
        }
        paintPage(painter, page, device.logicalDpiX(), device.logicalDpiY());
    }
    painter.end();
    return int(pages_.size());
}

bool Renderer::toPdf(const QString &fileName) const
{
    if (pages_.isEmpty()) return false;
    QPdfWriter writer(fileName);
    writer.setTitle(doc_.title);
    writer.setCreator(QStringLiteral("Velmora"));
    return render(writer) > 0;
}

void Renderer::paintPage(QPainter &p, const Page &page, double dpiX, double dpiY) const
{
    const Layout &layout = *doc_.sections.at(page.section).layout;
    const double sx = dpiX / layout.page.unitsPerInch();
    const double sy = dpiY / layout.page.unitsPerInch();
    const QString pageText = QString::number(page.number);
    const QString pagesText = QString::number(sectionPages_.at(page.section));
    const double thin = std::max(1.0, dpiX / 96.0);

    QHash<QString, QFont> fonts;
    auto fontFor = [&](const FontStyle &style) -> const QFont & {
        const QFont f = fontOf(layout, style);
        const QString k = f.key();
        auto it = fonts.find(k);
        if (it == fonts.end()) it = fonts.insert(k, f);
        return *it;
    };

    for (const Placed &pl : page.bands) {
        const QList<Element> &elements = pl.band->elements;
        for (int i = 0; i < elements.size(); ++i) {
            const Element &e = elements.at(i);
            const QRectF r((pl.origin.x() + e.rect.x()) * sx, (pl.origin.y() + e.rect.y()) * sy, e.rect.width() * sx,
                           e.rect.height() * sy);
            QPen pen(Qt::black);
            pen.setWidthF(e.lineWidth > 0 ? e.lineWidth * sx : thin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            switch (e.kind) {
            case ElementKind::Line: p.drawLine(r.topLeft(), r.bottomRight()); continue;
            case ElementKind::Frame: p.drawRect(r); continue;
            default: break;
            }
            if (e.borders & LeftBorder) p.drawLine(r.topLeft(), r.bottomLeft());
            if (e.borders & TopBorder) p.drawLine(r.topLeft(), r.topRight());
            if (e.borders & RightBorder) p.drawLine(r.topRight(), r.bottomRight());
            if (e.borders & BottomBorder) p.drawLine(r.bottomLeft(), r.bottomRight());
            QString text = pl.texts.value(i);
            if (text.isEmpty()) continue;
            if (text.contains(u'[')) {
                text.replace(QStringLiteral("[page]"), pageText, Qt::CaseInsensitive);
                text.replace(QStringLiteral("[pages]"), pagesText, Qt::CaseInsensitive);
            }
            p.setFont(fontFor(e.font));
            // Keep text off ruled borders and values off their neighbours.
            const double pad = e.borders || e.kind != ElementKind::Text ? sx * layout.page.fromMm(FieldPadMm) : 0;
            // Text set against a ruled top or bottom keeps off that rule too.
            const double vpad = e.borders && !(e.align & Qt::AlignVCenter) ? sy * layout.page.fromMm(FieldPadMm) : 0;
            int flags = int(e.align) | (e.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
            if (e.kind == ElementKind::Text) flags |= Qt::TextDontClip;
            p.drawText(r.adjusted(pad, vpad, -pad, -vpad), flags, text);
        }
    }
}

} // namespace report
