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
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <optional>

namespace report {

namespace {
// The margin inside each side of a field or a ruled box, in millimetres.
constexpr double FieldPadMm = 0.8;
// Room for rounding when comparing places, in the layout's unit.
constexpr double Eps = 1e-6;
// The part of a line text is set in: the rest is for the rounding of glyph
// positions on the device.
constexpr double LineRoom = 0.98;

double hpadOf(const Layout &l, const Element &e)
{
    return e.borders || e.kind != ElementKind::Text ? l.page.fromMm(FieldPadMm) : 0;
}

// Lines set inside a ruled box keep off its top and bottom rules.
double vpadOf(const Layout &l, const Element &e)
{
    return e.borders ? l.page.fromMm(FieldPadMm) : 0;
}

bool holdsText(const Element &e)
{
    return e.kind == ElementKind::Text || e.kind == ElementKind::Field || e.kind == ElementKind::Sum;
}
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
    Paginator(const Section &s, int sectionIndex, const QDateTime &printTime, QList<Renderer::Page> &out,
              const Renderer::Progress &progress)
        : s_(s), layout_(*s.layout), index_(sectionIndex), printTime_(printTime), out_(out), progress_(progress)
    {
        // A sum adds each row's figure as the detail prints it (else as the
        // sum itself is masked), so that a total is the sum of what is above it.
        for (const Band &b : layout_.bands)
            for (const Element &e : b.elements)
                if (e.kind == ElementKind::Sum && !sumFields_.contains(e.text.toLower()))
                    sumFields_.insert(e.text.toLower(), e.mask);
        if (const Band *d = layout_.band(BandKind::Detail))
            for (const Element &e : d->elements)
                if (e.kind == ElementKind::Field && sumFields_.contains(e.text.toLower()))
                    sumFields_.insert(e.text.toLower(), e.mask);
        for (auto it = s.values.begin(); it != s.values.end(); ++it) values_.insert(it.key().toLower(), it.value());
        pageBottom_ = layout_.page.sheetSize().height() - layout_.page.bottom;
        bottom_ = pageBottom_;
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
            for (auto f = sumFields_.cbegin(); f != sumFields_.cend(); ++f)
                if (auto m = toMoney(rows->value(r, f.key()))) running_[f.key()] += shownMoney(*m, f.value());
            if (const Band *d = layout_.band(BandKind::Detail)) placeDetail(*d, r);
        }
        if (n > 0)
            for (int g = groups - 1; g >= 0; --g) placeGroupBand(BandKind::GroupFooter, g, n - 1);
        if (s_.summary)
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
        for (auto f = sumFields_.cbegin(); f != sumFields_.cend(); ++f)
            for (int i = r; i < end; ++i)
                if (auto m = toMoney(s_.rows->value(i, f.key()))) sums[f.key()] += shownMoney(*m, f.value());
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
        p.number = int(out_.size()) + 1;
        const bool first = ++pageNumber_ == 1;
        out_.append(p);
        if (progress_) progress_(int(out_.size()));
        y_ = layout_.page.top;
        column_ = 0;
        bodyPlaced_ = false;
        // The footer's text prints whole: the body ends where the footer needs it to.
        bottom_ = pageBottom_;
        if (const Band *f = layout_.band(BandKind::PageFooter)) bottom_ -= footer(*f).height;
        // A page that carries on the first page's long header holds nothing else above the body.
        if (!topFlowing_) {
            if (const Band *h = layout_.band(BandKind::PageHeader))
                if (!h->firstPageOnly || first) putTop(*h, lastRow_, first);
            const Band *t = titleDue_ ? layout_.band(BandKind::Title) : nullptr;
            if (t) {
                Renderer::Placed title = placed(*t, 0, -1, QPointF(layout_.page.left, y_), true);
                // A title that fits a fresh page below its header goes there, once; a taller one starts here.
                if (y_ + title.height > bottom_ + Eps && y_ > layout_.page.top + Eps && !titleMoved_
                    && title.height <= bottom_ - laterHeaderEnd() + Eps) {
                    titleMoved_ = true;
                    newPage();
                    return;
                }
                titleDue_ = false;
                // It flows over the pages it needs like the body's text, below each one's page header,
                // and holds its page as a row would: a row that does not fit below it moves on.
                underHeaderFlowing_ = true;
                flow(std::move(title));
                underHeaderFlowing_ = false;
            }
            if (const Band *c = layout_.band(BandKind::ColumnHeader); c && !underHeaderFlowing_) {
                // Below a title or a long first header it does not fit above the
                // footer: it goes to the next page, whose top repeats it, when it
                // fits there; a taller one starts here.
                const double below = laterHeaderEnd();
                const double height = placed(*c, lastRow_, -1, QPointF(layout_.page.left, y_), true).height;
                if (y_ > below + Eps && y_ + height > bottom_ + Eps && height <= bottom_ - below + Eps) {
                    newPage();
                    return;
                }
                putTop(*c, lastRow_, !columnHeaderPut_);
                columnHeaderPut_ = true;
            }
        }
        freshRoom_ = bottom_ - y_;
    }

    // Where the page header ends on a page after the first, which it does not flow over.
    double laterHeaderEnd() const
    {
        const Band *h = layout_.band(BandKind::PageHeader);
        if (!h || h->firstPageOnly) return layout_.page.top;
        const QPointF at(layout_.page.left, layout_.page.top);
        Renderer::Placed p = placed(*h, lastRow_, -1, at, true);
        if (p.height > (bottom_ - layout_.page.top) / 2 + Eps) p = placed(*h, lastRow_, -1, at, false);
        return layout_.page.top + p.height;
    }

    // Bands at the top of a page grow with their text while they leave half
    // the page to the body. Beyond that the section's first page prints them
    // whole, continuing on the next pages, and later pages cut their texts.
    void putTop(const Band &b, int row, bool first)
    {
        Renderer::Placed p = placed(b, row, -1, QPointF(layout_.page.left, y_), true);
        if (p.height > (bottom_ - layout_.page.top) / 2 + Eps) {
            if (first && !topFlowing_ && !underHeaderFlowing_) {
                // The pages it continues on hold the page header above it, or nothing when it is the page header.
                bool &flowing = b.kind == BandKind::PageHeader ? topFlowing_ : underHeaderFlowing_;
                flowing = true;
                flow(std::move(p));
                flowing = false;
                return;
            }
            p = placed(b, row, -1, QPointF(layout_.page.left, y_), false);
        }
        y_ += p.height;
        out_.last().bands.append(std::move(p));
    }

    // The footer grows with its text while it leaves half the page to the rest.
    Renderer::Placed footer(const Band &f) const
    {
        Renderer::Placed p = placed(f, lastRow_, -1, QPointF(layout_.page.left, 0), true);
        if (p.height > (pageBottom_ - layout_.page.top) / 2 + Eps)
            p = placed(f, lastRow_, -1, QPointF(layout_.page.left, 0), false);
        return p;
    }

    void finishPage()
    {
        if (const Band *f = layout_.band(BandKind::PageFooter)) {
            Renderer::Placed p = footer(*f);
            // Texts of the page's last row may need more than the room kept at its start.
            if (p.height > pageBottom_ - bottom_ + Eps) p = placed(*f, lastRow_, -1, QPointF(), false);
            p.origin = QPointF(layout_.page.left, bottom_);
            y_ = bottom_;
            out_.last().bands.append(std::move(p));
        }
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    void ensureRoom(double h)
    {
        if (bodyPlaced_ && y_ + h > bottom_ + Eps) newPage();
    }

    void place(const Band &b, int row, int group)
    {
        column_ = 0;
        flow(placed(b, row, group, QPointF(layout_.page.left, 0), true));
    }

    // Puts a band in the body: on this page when it fits, else on a fresh one
    // when it fits there, else in pieces from here on.
    void flow(Renderer::Placed p)
    {
        for (;;) {
            const double room = bottom_ - y_;
            if (p.height <= room + Eps || (!bodyPlaced_ && p.height <= Eps)) break;
            if (bodyPlaced_ && p.height <= freshRoom_ + Eps) {
                newPage();
                continue;
            }
            std::optional<Renderer::Placed> rest = split(p, room);
            if (!rest) {
                if (bodyPlaced_) {
                    newPage();
                    continue;
                }
                break; // nothing of it can be cut off: it runs on past the page
            }
            p.origin.setY(y_);
            out_.last().bands.append(p);
            bodyPlaced_ = true;
            newPage();
            p = std::move(*rest);
        }
        p.origin.setY(y_);
        out_.last().bands.append(p);
        y_ += p.height;
        bodyPlaced_ = true;
    }

    void placeDetail(const Band &b, int row)
    {
        lastRow_ = row;
        const int cols = std::max(1, layout_.columns);
        if (cols == 1) {
            flow(placed(b, row, -1, QPointF(layout_.page.left, 0), true));
            return;
        }
        // Rows side by side keep their designed height, but for a date too
        // wide to print at the smallest size: the line grows with it.
        if (column_ == 0) {
            ensureRoom(b.height);
            lineTop_ = y_;
            bodyPlaced_ = true;
        }
        const double x = layout_.page.left + column_ * (columnWidth_ + layout_.columnGap);
        Renderer::Placed p = placed(b, row, -1, QPointF(x, lineTop_), false);
        y_ = std::max(y_, lineTop_ + p.height);
        out_.last().bands.append(std::move(p));
        column_ = (column_ + 1) % cols;
    }

    Renderer::Placed placed(const Band &b, int row, int group, QPointF origin, bool grow) const
    {
        Renderer::Placed p;
        p.section = index_;
        p.band = &b;
        p.origin = origin;
        for (const Element &e : b.elements) {
            p.texts.append(resolve(e, row, group));
            p.figures.append(isFigure(e, p.texts.last(), row));
        }
        setTexts(p, grow);
        return p;
    }

    // Sets each text that does not fit its element in lines; with `grow`
    // the element takes the height its lines need, what lies below it in the
    // band moves down by as much and ruled boxes beside it stretch along.
    // A figure keeps one line and prints smaller where its box is too narrow,
    // never under Renderer::MinPoints; nothing else prints smaller.
    void setTexts(Renderer::Placed &p, bool grow) const
    {
        const QList<Element> &els = p.band->elements;
        const qsizetype n = els.size();
        p.rects.reserve(n);
        for (const Element &e : els) p.rects.append(e.rect);
        p.lineHeights = QList<double>(n, 0);
        p.shown = QList<bool>(n, true);
        p.scales = QList<double>(n, 1);
        p.narrow = QList<double>(n, 0);
        p.height = p.band->height;
        QList<double> growth(n, 0);
        bool grown = false;
        for (qsizetype i = 0; i < n; ++i) {
            const Element &e = els.at(i);
            const QString &text = p.texts.at(i);
            // Page numbers are known only when painted, and stay short.
            if (!holdsText(e) || text.isEmpty() || text.contains(QStringLiteral("[page"), Qt::CaseInsensitive)) continue;
            const double width = e.rect.width() - 2 * hpadOf(layout_, e);
            if (width <= 0) continue;
            double scale = 1;
            if (p.figures.at(i)) {
                // Within the rounding breakLines allows for the device, so that the painter never clips it.
                const double need = Renderer::textWidthMm(layout_, e.font, text);
                const double room = widthMm(width) * LineRoom;
                if (need <= room) continue;
                scale = std::min(1.0, Renderer::MinPoints / Renderer::fontOf(layout_, e.font).pointSizeF());
                if (need * scale <= room) {
                    p.scales[i] = room / need;
                    continue;
                }
                // An amount or a quantity split over lines reads as its first
                // line: it prints whole on one line at the smallest size, past
                // its box's edge, and the width its box needs is kept for the
                // designer to name.
                if (isNumberText(text)) {
                    p.narrow[i] = need * scale / LineRoom + 2 * widthMm(hpadOf(layout_, e));
                    p.scales[i] = scale;
                    continue;
                }
            } else if (!text.contains(u'\n') && Renderer::textWidthMm(layout_, e.font, text) <= widthMm(width)) {
                continue;
            }
            // Any other figure too wide at the smallest size (a date) sets in
            // lines at that size and its box grows, fixed or not: a figure is
            // never cut.
            Renderer::Lines set = Renderer::breakLines(layout_, e.font, text, width, scale);
            const double vpad = vpadOf(layout_, e);
            const int fit = std::max(1, int((e.rect.height() - 2 * vpad) / set.lineHeight + Eps));
            // A fixed box grows rather than cut a figure inside its text; where
            // nothing grows (a top band cut on later pages) the cut's mark shows it.
            if (!p.figures.at(i) && set.lines.size() > fit
                && (!grow || (e.fixedHeight && figuresOf(cutCopy(set, fit, e, width)) == figuresOf(text)))) {
                cut(set, fit, e, width);
            } else {
                growth[i] = std::max(0.0, set.lines.size() * set.lineHeight + 2 * vpad - e.rect.height());
                grown = grown || growth[i] > 0;
            }
            p.scales[i] = set.scale;
            if (set.lines.size() == 1) {
                p.texts[i] = set.lines.first();
            } else {
                p.texts[i] = set.lines.join(u'\n');
                p.lineHeights[i] = set.lineHeight;
            }
        }
        if (grown) stretch(p, growth);
    }

    double widthMm(double units) const { return units * 25.4 / layout_.page.unitsPerInch(); }

    static QStringList figuresOf(const QString &text)
    {
        QStringList out;
        for (const auto &[from, to] : figureRuns(text)) out << text.mid(from, to - from);
        return out;
    }

    QString cutCopy(Renderer::Lines set, int fit, const Element &e, double width) const
    {
        cut(set, fit, e, width);
        return set.lines.join(QString());
    }

    // Keeps the first `fit` lines, the last of them ending in "…". The cut
    // falls between graphemes and before a figure it would split.
    void cut(Renderer::Lines &set, int fit, const Element &e, double width) const
    {
        QString last = set.lines.at(fit - 1);
        set.lines.resize(fit);
        const QString mark = QStringLiteral("…");
        const FontStyle style = Renderer::scaled(layout_, e.font, set.scale);
        const QList<QPair<int, int>> runs = figureRuns(last);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, last);
        qsizetype end = last.size();
        // Drops graphemes from the end until the text and its mark fit.
        while (end > 0 && Renderer::textWidthMm(layout_, style, last.left(end) + mark) > widthMm(width)) {
            graphemes.setPosition(int(end));
            end = std::max<qsizetype>(0, graphemes.toPreviousBoundary());
            for (const auto &[from, to] : runs)
                if (from < end && end < to) end = from;
        }
        set.lines[fit - 1] = last.left(end) + mark;
    }

    void stretch(Renderer::Placed &p, const QList<double> &growth) const
    {
        const QList<Element> &els = p.band->elements;
        const qsizetype n = els.size();
        // How far a place of the band moves down: as far as the lowest moved
        // element that ends above it. Boxes in order of their bottoms, so that
        // everything above a box is known before it.
        QList<qsizetype> order;
        for (qsizetype i = 0; i < n; ++i)
            if (els.at(i).kind != ElementKind::Line && els.at(i).rect.height() > Eps) order.append(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return els.at(a).rect.bottom() < els.at(b).rect.bottom(); });
        QList<QPair<double, double>> ends; // original bottom, how far that bottom moved
        auto shiftAt = [&](double y) {
            double s = 0;
            for (const auto &[bottom, moved] : ends)
                if (bottom <= y + Eps) s = std::max(s, moved);
            return s;
        };
        QList<double> shift(n, 0);
        for (qsizetype i : order) {
            shift[i] = shiftAt(els.at(i).rect.top());
            ends.append({els.at(i).rect.bottom(), shift[i] + growth[i]});
        }
        double lowest = p.band->height;
        for (qsizetype i = 0; i < n; ++i) {
            const Element &e = els.at(i);
            const QRectF r = e.rect;
            if (e.kind == ElementKind::Line) {
                p.rects[i] = QRectF(QPointF(r.left(), r.top() + shiftAt(r.top())),
                                    QPointF(r.right(), r.bottom() + shiftAt(r.bottom())));
                continue;
            }
            const double top = r.top() + shiftAt(r.top());
            double bottom = top + r.height() + growth[i];
            if (e.kind == ElementKind::Frame || e.borders) bottom = std::max(bottom, r.bottom() + shiftAt(r.bottom()));
            p.rects[i] = QRectF(r.left(), top, r.width(), bottom - top);
            lowest = std::max(lowest, r.bottom());
        }
        p.height = p.band->height + shiftAt(lowest);
    }

    // Cuts a placed band where the page room ends: `p` keeps what lies above,
    // the rest comes back to start at its own top. Text set in lines is cut
    // between lines, rules and boxes where the page ends; any other element
    // crossing the cut goes whole to the rest. Nothing when nothing stays.
    std::optional<Renderer::Placed> split(Renderer::Placed &p, double room) const
    {
        const QList<Element> &els = p.band->elements;
        const qsizetype n = els.size();
        auto lines = [&](qsizetype i) { return p.lineHeights.at(i) > 0 ? p.texts.at(i).split(u'\n') : QStringList(); };
        auto box = [&](qsizetype i) { return p.rects.at(i).normalized(); };
        // A box stretched past its one line of text is cut below that line.
        auto cuttable = [&](qsizetype i, double at) {
            const Element &e = els.at(i);
            return p.lineHeights.at(i) > 0 || e.kind == ElementKind::Line || e.kind == ElementKind::Frame
                   || p.texts.at(i).isEmpty() || box(i).top() + e.rect.height() <= at + Eps;
        };
        double at = room;
        for (bool moved = true; moved;) {
            moved = false;
            for (qsizetype i = 0; i < n; ++i) {
                const QRectF r = box(i);
                if (!p.shown.at(i) || cuttable(i, at) || r.top() >= at - Eps || r.bottom() <= at + Eps) continue;
                at = r.top();
                moved = true;
            }
        }
        if (at <= Eps) return std::nullopt;
        // Lines of text cut here: how many stay, and where the first that goes starts.
        QList<int> staying(n, 0);
        double restTop = at;
        for (qsizetype i = 0; i < n; ++i) {
            const QRectF r = box(i);
            if (!p.shown.at(i) || p.lineHeights.at(i) <= 0 || r.top() >= at - Eps || r.bottom() <= at + Eps) continue;
            const double vpad = vpadOf(layout_, els.at(i));
            const double lh = p.lineHeights.at(i);
            const int k = std::max(0, int((at - r.top() - vpad) / lh + Eps));
            staying[i] = k;
            restTop = std::min(restTop, r.top() + k * lh);
        }
        if (restTop <= Eps) return std::nullopt;
        Renderer::Placed rest = p;
        rest.height = p.height - restTop;
        for (qsizetype i = 0; i < n; ++i) {
            if (!p.shown.at(i)) continue;
            const Element &e = els.at(i);
            const QRectF r = box(i);
            if (r.bottom() <= at + Eps) {
                rest.shown[i] = false;
                continue;
            }
            if (r.top() >= at - Eps) {
                p.shown[i] = false;
                rest.rects[i] = p.rects.at(i).translated(0, -restTop);
                continue;
            }
            // Crosses the cut.
            if (e.kind == ElementKind::Line) {
                const QLineF l(p.rects.at(i).topLeft(), p.rects.at(i).bottomRight());
                const double t = (at - l.y1()) / (l.y2() - l.y1());
                const QPointF mid = l.pointAt(t);
                const QPointF upper = l.y1() < l.y2() ? l.p1() : l.p2();
                const QPointF lower = l.y1() < l.y2() ? l.p2() : l.p1();
                p.rects[i] = QRectF(upper, mid);
                rest.rects[i] = QRectF(mid, lower).translated(0, -restTop);
                continue;
            }
            if (p.lineHeights.at(i) > 0) {
                const QStringList all = lines(i);
                const int k = staying.at(i);
                const double vpad = vpadOf(layout_, e);
                p.texts[i] = all.mid(0, k).join(u'\n');
                rest.texts[i] = all.mid(k).join(u'\n');
                if (k == 0) p.texts[i].clear();
                const double restStart = r.top() + k * p.lineHeights.at(i);
                rest.rects[i] = QRectF(r.left(), restStart - restTop, r.width(), r.bottom() - restStart);
                if (rest.rects[i].height() < (all.size() - k) * p.lineHeights.at(i) + 2 * vpad)
                    rest.rects[i].setHeight((all.size() - k) * p.lineHeights.at(i) + 2 * vpad);
                p.rects[i] = QRectF(r.left(), r.top(), r.width(), at - r.top());
                if (k == 0 && !e.borders) p.shown[i] = false;
                continue;
            }
            p.rects[i] = QRectF(r.left(), r.top(), r.width(), at - r.top());
            rest.rects[i] = QRectF(r.left(), 0, r.width(), r.bottom() - restTop);
            rest.texts[i].clear();
        }
        p.height = at;
        for (qsizetype i = 0; i < n; ++i)
            if (rest.shown.at(i)) rest.height = std::max(rest.height, rest.rects.at(i).normalized().bottom());
        return rest;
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

    // Sums, fields by their mask and value (printsAsFigure), captions that
    // come out as one figure ("[tb_khb.ddje:0.00]").
    bool isFigure(const Element &e, const QString &text, int row) const
    {
        switch (e.kind) {
        case ElementKind::Sum: return true;
        case ElementKind::Field: return printsAsFigure(fieldValue(e.text, row), e.mask);
        case ElementKind::Text: return isFigureText(text);
        default: return false;
        }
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
    const Renderer::Progress &progress_;
    QHash<QString, QString> sumFields_; // field → the mask its rows are added by
    QHash<QString, QVariant> values_;
    QHash<QString, Money> running_;
    QHash<int, QHash<QString, Money>> groupSums_;
    double y_ = 0;
    double bottom_ = 0; // where this page's body ends: above its footer
    double pageBottom_ = 0;
    bool titleDue_ = true;
    double columnWidth_ = 0;
    double lineTop_ = 0;
    double freshRoom_ = 0; // the body's room on a page after its headers
    bool topFlowing_ = false; // the first page's header is being placed over several pages
    bool underHeaderFlowing_ = false; // the title or column header is being placed over several pages
    bool titleMoved_ = false;
    bool columnHeaderPut_ = false;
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

Renderer::Renderer(Document doc, const QDateTime &printTime, const Progress &progress)
    : doc_(std::move(doc)), printTime_(printTime)
{
    for (int i = 0; i < doc_.sections.size(); ++i)
        if (doc_.sections.at(i).layout) paginate(i, progress);
}

void Renderer::paginate(int sectionIndex, const Progress &progress)
{
    Paginator(doc_.sections.at(sectionIndex), sectionIndex, printTime_, pages_, progress).run();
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

FontStyle Renderer::scaled(const Layout &layout, const FontStyle &style, double scale)
{
    FontStyle out = style;
    if (scale < 1) out.size = fontOf(layout, style).pointSizeF() * scale;
    return out;
}

Renderer::Lines Renderer::breakLines(const Layout &layout, const FontStyle &style, const QString &text, double width,
                                     double scale)
{
    QString all = text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList paragraphs = all.split(u'\n');
    Lines out;
    out.scale = scale;
    // Set large and scaled to the point size, as textWidthMm measures.
    QFont f = fontOf(layout, scaled(layout, style, out.scale));
    const double points = f.pointSizeF();
    f.setPixelSize(720);
    const QFontMetricsF metrics(f);
    const double unitsPerPixel = points / 72.0 * layout.page.unitsPerInch() / 720.0;
    const double widthPx = width / unitsPerPixel * LineRoom;
    out.lineHeight = metrics.lineSpacing() * unitsPerPixel;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Where each line of `paragraph` from `start` on begins and how long it is.
    auto setFrom = [&](const QString &paragraph, int start) {
        QList<QPair<int, int>> lines;
        QTextLayout tl(paragraph.mid(start), f);
        tl.setTextOption(option);
        tl.beginLayout();
        for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
            line.setLineWidth(widthPx);
            lines.append({start + line.textStart(), line.textLength()});
        }
        tl.endLayout();
        return lines;
    };
    for (const QString &paragraph : paragraphs) {
        QList<QPair<int, int>> lines = setFrom(paragraph, 0);
        const QList<QPair<int, int>> runs = figureRuns(paragraph);
        // A line that ends inside a figure ends before it when the figure
        // fits a line of its own. A longer one starts on the line it comes to
        // and breaks where the line is full, or after the last separator on
        // the line, so that no piece reads as a whole date ("2026-1"). The
        // rest is set again from where the line now ends.
        const auto fits = [&](int begin, int end) {
            return metrics.horizontalAdvance(paragraph.mid(begin, end - begin)) <= widthPx;
        };
        for (qsizetype i = 0; i < lines.size() && !runs.isEmpty(); ++i) {
            const int begin = lines[i].first, end = begin + lines[i].second;
            if (end >= paragraph.size()) break;
            int at = end;
            for (const auto &[from, to] : runs) {
                if (from > end || to <= end) continue;
                if (fits(from, to)) {
                    if (from < end) at = from > begin ? from : to;
                } else {
                    const int start = std::max(from, begin);
                    while (at < to && fits(begin, at + 1)) ++at;
                    for (int q = at; q > start + 1; --q)
                        if (isFigureSeparator(paragraph.at(q - 1))) {
                            at = q;
                            break;
                        }
                }
                break;
            }
            if (at == end) continue;
            lines[i].second = at - begin;
            lines = lines.mid(0, i + 1);
            // A figure that ends the paragraph leaves no empty line after it.
            if (at < paragraph.size()) lines += setFrom(paragraph, at);
        }
        for (const auto &[start, length] : lines) {
            QString piece = paragraph.mid(start, length);
            // The space a line breaks at prints nowhere; a cut keeps the words apart.
            while (piece.endsWith(u' ') && start + length < paragraph.size()) piece.chop(1);
            out.lines.append(piece);
        }
        if (lines.isEmpty()) out.lines.append(QString());
    }
    return out;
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

int Renderer::render(QPagedPaintDevice &device, const std::function<bool(int page)> &painted) const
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
        if (painted && !painted(i + 1)) {
            painter.end();
            return 0;
        }
    }
    painter.end();
    return int(pages_.size());
}

QList<Renderer::Narrow> Renderer::narrowAmounts() const
{
    QList<Narrow> out;
    for (const Page &page : pages_)
        for (const Placed &pl : page.bands)
            for (int i = 0; i < pl.narrow.size(); ++i) {
                if (pl.narrow.at(i) <= 0) continue;
                auto known = std::find_if(out.begin(), out.end(),
                                          [&](const Narrow &o) { return o.band == pl.band && o.element == i; });
                if (known == out.end()) out.append({pl.band, i, pl.narrow.at(i)});
                else known->needMm = std::max(known->needMm, pl.narrow.at(i));
            }
    return out;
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
    const QString pagesText = QString::number(pages_.size());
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
            if (!pl.shown.value(i, true)) continue;
            const Element &e = elements.at(i);
            const QRectF er = pl.rects.value(i, e.rect);
            const QRectF r((pl.origin.x() + er.x()) * sx, (pl.origin.y() + er.y()) * sy, er.width() * sx,
                           er.height() * sy);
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
            const double scale = pl.scales.value(i, 1);
            p.setFont(fontFor(scale < 1 ? scaled(layout, e.font, scale) : e.font));
            // Keep text off ruled borders and values off their neighbours.
            const double pad = sx * hpadOf(layout, e);
            if (const double lh = pl.lineHeights.value(i) * sy; lh > 0) {
                // Text set in lines when laid out: each line where it was set, from the top.
                double y = r.top() + sy * vpadOf(layout, e);
                const int h = int(e.align & Qt::AlignHorizontal_Mask);
                for (const QString &line : text.split(u'\n')) {
                    p.drawText(QRectF(r.left() + pad, y, r.width() - 2 * pad, lh),
                               h | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, line);
                    y += lh;
                }
                continue;
            }
            // Text set against a ruled top or bottom keeps off that rule too.
            const double vpad = e.borders && !(e.align & Qt::AlignVCenter) ? sy * layout.page.fromMm(FieldPadMm) : 0;
            const bool figure = pl.figures.value(i, false);
            int flags = int(e.align) | (e.wrap && !figure ? Qt::TextWordWrap : Qt::TextSingleLine);
            if (e.kind == ElementKind::Text || figure) flags |= Qt::TextDontClip;
            p.drawText(r.adjusted(pad, vpad, -pad, -vpad), flags, text);
        }
    }
}

} // namespace report
