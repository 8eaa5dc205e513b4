/*
 * Builds a complete list layout from one definition: page header, column titles with a detail row,
 * then an optional summary and page footer. Band heights derive from the row height, plus a fixed
 * 10 mm for the heading. The page is set first, because the content width and the heading height
 * are read from it.
 */
#include "core/report/ListReportLayout.h"

report::PageSetup ListReportLayout::pageOf(report::Paper paper, double top, double bottom, double left, double right)
{
    report::PageSetup p;
    p.paper = paper;
    p.top = top;
    p.bottom = bottom;
    p.left = left;
    p.right = right;
    return p;
}

using namespace report;

ListReportLayout::ListReportLayout(const Definition &def, std::shared_ptr<const RowSource> rows)
{
    rows_ = std::move(rows);
    layout_.title = def.title;
    layout_.page = def.page;
    layout_.printIfEmpty = false;
    const double width = layout_.contentWidth();
    const double row = def.rowHeight;

    Band &header = layout_.addBand(BandKind::PageHeader, headingHeight() + row * 0.5);
    header.text(QRectF(0, 0, width, headingHeight()), def.title).size(16).bold().centred().named(QStringLiteral("title"));
    // `header` must not be used past this point: addColumns may append bands and move it.
    layout_.addColumns(def.columns, row * 1.2, row);

    if (!def.sumField.isEmpty() || !def.summaryNote.isEmpty()) {
        // With a row of 6 the summary is 9 high, or 15 with a note, which then starts at 8.4,
        // below the sum ending at 7.5.
        Band &summary = layout_.addBand(BandKind::Summary, row * (def.summaryNote.isEmpty() ? 1.5 : 2.5));
        double total = 0;
        for (const report::Column &c : def.columns) total += c.width;
        summary.line(QPointF(0, 0), QPointF(total, 0));
        if (!def.sumField.isEmpty()) {
            // The sum sits under its own column, its caption to the left of it.
            double x = 0, w = 0;
            for (const report::Column &c : def.columns) {
                if (c.field.compare(def.sumField, Qt::CaseInsensitive) == 0) {
                    w = c.width;
                    break;
                }
                x += c.width;
            }
            // A 20 mm column at 100 mm gets a 25 mm caption starting at 75.
            const double captionWidth = std::max(w, layout_.page.fromMm(25));
            summary.text(QRectF(std::max(0.0, x - captionWidth), row * 0.25, captionWidth, row), def.sumCaption).right();
            summary.sum(QRectF(x, row * 0.25, w, row), def.sumField, def.sumMask).right();
        }
        if (!def.summaryNote.isEmpty())
            summary.expr(QRectF(0, row * 1.4, total, row), def.summaryNote).right();
    }
    if (!def.pageFooter.isEmpty())
        layout_.addBand(BandKind::PageFooter, row * 1.5).expr(QRectF(0, row * 0.5, width, row), def.pageFooter).centred();
}

double ListReportLayout::headingHeight() const
{
    return layout_.page.fromMm(10);
}
