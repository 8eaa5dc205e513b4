/*
 * Builds a printable list from a description and a row source: a title band, the columns, an
 * optional summary with a sum and a note, and an optional page footer. The constructor does all of
 * it, and layout_.page has to be set first because headingHeight() converts its millimetres
 * through it.
 */
#include "settlement/ListReportLayout.h"

using namespace report;

ListReportLayout::ListReportLayout(const Spec &spec, std::shared_ptr<const RowSource> rows)
{
    rows_ = std::move(rows);
    layout_.title = spec.title;
    layout_.page = spec.page;
    layout_.printIfEmpty = false;
    const double width = layout_.contentWidth();
    const double row = spec.rowHeight;

    Band &header = layout_.addBand(BandKind::PageHeader, headingHeight() + row * 0.5);
    header.text(QRectF(0, 0, width, headingHeight()), spec.title).size(16).bold().centred().named(QStringLiteral("title"));
    layout_.addColumns(spec.columns, row * 1.2, row);

    if (!spec.sumField.isEmpty() || !spec.summaryNote.isEmpty()) {
        // The sum ends at 1.25 rows and the note runs from 1.4 to 2.4, so 2.5 rows hold both and
        // 1.5 hold the sum alone.
        Band &summary = layout_.addBand(BandKind::Summary, row * (spec.summaryNote.isEmpty() ? 1.5 : 2.5));
        double total = 0;
        for (const Column &c : spec.columns) total += c.width;
        summary.line(QPointF(0, 0), QPointF(total, 0));
        if (!spec.sumField.isEmpty()) {
            // The sum sits under its own column, its caption to the left of it.
            double x = 0, w = 0;
            // Widths of 30, 20 and 15 with the sum on the third column give x = 50 and w = 15. The
            // field has to name a listed column, or x runs to the full width and w stays 0.
            for (const Column &c : spec.columns) {
                if (c.field.compare(spec.sumField, Qt::CaseInsensitive) == 0) {
                    w = c.width;
                    break;
                }
                x += c.width;
            }
            const double captionWidth = std::max(w, layout_.page.fromMm(25));
            summary.text(QRectF(std::max(0.0, x - captionWidth), row * 0.25, captionWidth, row), spec.sumCaption).right();
            summary.sum(QRectF(x, row * 0.25, w, row), spec.sumField, spec.sumMask).right();
        }
        if (!spec.summaryNote.isEmpty())
            summary.expr(QRectF(0, row * 1.4, total, row), spec.summaryNote).right();
    }
    if (!spec.pageFooter.isEmpty())
        layout_.addBand(BandKind::PageFooter, row * 1.5).expr(QRectF(0, row * 0.5, width, row), spec.pageFooter).centred();
}

double ListReportLayout::headingHeight() const
{
    return layout_.page.fromMm(10);
}
