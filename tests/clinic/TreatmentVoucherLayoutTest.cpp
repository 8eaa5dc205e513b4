/*
 * Builds one treatment voucher, takes the cells of its four balance captions from the rendered
 * page header, and holds the printed words against those cells. The geometry is checked first in
 * layout units, without any file. The same voucher is then written as a PDF and through the
 * preview, and the words read back from both are compared in points. The cells found in the first
 * half are the measure for the second, so a caption missing from the header stops the test early.
 */
#include "clinic/TreatmentVoucherLayout.h"
#include "core/report/Renderer.h"
#include "core/report/ui/ReportOutput.h"
#include "support/LayoutTesting.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QRectF>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace LayoutTesting;

namespace {

using TreatmentVoucherLayoutTest = LayoutTest;

// The figures agree with one another: 480 before, 100 paid, 380 left, and the capitals spell 380.
// The test looks for these same capitals in the finished files, so the two texts must change
// together.
TreatmentVoucherLayout::Values memberVoucher()
{
    TreatmentVoucherLayout::Values v;
    v.companyName = u("杏林推拿诊所");
    v.voucherNumber = QStringLiteral("DZ26121400100002");
    v.date = QStringLiteral("26-12-14");
    v.cardNumber = QStringLiteral("8000012345");
    v.memberName = u("欧阳小明");
    v.amount = QStringLiteral("100");
    v.newBalance = QStringLiteral("380");
    v.oldBalance = QStringLiteral("480");
    v.newBalanceInCapitals = u("叁佰捌拾元整");
    v.discount = QStringLiteral("9");
    v.payable = QStringLiteral("100");
    v.discountTotal = QStringLiteral("10");
    v.operatorName = u("李会计");
    v.leftMargin = 1;
    return v;
}

QRectF box(const PdfText::Word &w)
{
    return QRectF(QPointF(w.x, w.y), QPointF(w.right, w.bottom));
}

// The captions before the balance in capitals print each on its own line,
// inside a cell of its own that no other cell overlaps, in the preview as in
// the PDF.
TEST_F(TreatmentVoucherLayoutTest, CapitalsCaptionsKeepToTheirOwnCells)
{
    TreatmentLine line;
    line.xmmc = u("推拿");
    line.dj = Money::fromInt(100);
    line.sl = 1;
    line.yhhje = Money::fromInt(100);
    const TreatmentVoucherLayout voucher(memberVoucher(), {line});

    const report::Renderer rendered(voucher.document());
    ASSERT_EQ(rendered.pageCount(), 1);
    const report::Renderer::Placed *header = nullptr;
    for (const auto &b : rendered.pages().first().bands)
        if (b.band->kind == report::BandKind::PageHeader) header = &b;
    ASSERT_NE(header, nullptr);
    // Points per layout unit: an inch is 72 points, so a layout with 254 units to the inch would
    // give about 0.283.
    const double pt = 72.0 / voucher.layout().page.unitsPerInch();
    // Element rectangles are relative to their band; adding the band's origin places them on the
    // sheet, where the printed words are measured.
    auto onSheet = [&](const QRectF &r) { return r.translated(header->origin); };
    auto inPoints = [&](const QRectF &r) { return QRectF(r.topLeft() * pt, r.bottomRight() * pt); };

    // Where each caption is printed: the element whose text holds it.
    const char *captions[] = {"余", "额", "人民币", "(大写)"};
    QList<QRectF> cells;
    for (const char *caption : captions) {
        int found = -1;
        // The caption must be a whole word of the element's text, so "余额" in one piece matches
        // neither "余" nor "额". With several matches the last one wins.
        for (int i = 0; i < header->texts.size(); ++i)
            if (header->band->elements.at(i).kind == report::ElementKind::Text &&
                header->texts.at(i).split(QRegularExpression(QStringLiteral("\\s+"))).contains(u(caption)))
                found = i;
        ASSERT_GE(found, 0) << caption;
        cells << onSheet(header->band->elements.at(found).rect);
    }
    QList<QRectF> ruled;
    for (const report::Element &e : header->band->elements)
        if (e.borders != report::NoBorder) ruled << onSheet(e.rect);
    for (int i = 0; i < cells.size(); ++i) {
        // Rectangles that merely share an edge do not intersect for Qt, so neighbouring cells with
        // a common rule pass.
        for (int j = i + 1; j < cells.size(); ++j)
            EXPECT_FALSE(cells[i].intersects(cells[j])) << captions[i] << " / " << captions[j];
        bool framed = false;
        for (const QRectF &r : ruled) framed = framed || r.contains(cells[i]);
        EXPECT_TRUE(framed) << captions[i] << " lies in no ruled cell";
    }
    for (int i = 0; i < ruled.size(); ++i)
        for (int j = i + 1; j < ruled.size(); ++j)
            EXPECT_FALSE(ruled[i].intersects(ruled[j])) << "ruled cells " << i << " and " << j;

    PromptScope prompt;
    // Set before the preview runs, because the preview entry below returns this path as the file
    // to read.
    prompt->previewPdf = pdf("preview.pdf");
    const struct {
        const char *output;
        std::function<QString()> make;
    } outputs[] = {
        {"pdf", [&] { return voucher.toPdf(pdf("voucher.pdf")) ? pdf("voucher.pdf") : QString(); }},
        {"preview", [&] { return report::ReportOutput::preview(nullptr, voucher) ? prompt->previewPdf : QString(); }},
    };
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.output);
        const QString file = o.make();
        ASSERT_FALSE(file.isEmpty());
        const QList<PdfText::Word> words = PdfText::words(file);
        for (int i = 0; i < cells.size(); ++i) {
            const PdfText::Word w = PdfText::find(words, u(captions[i]));
            ASSERT_EQ(w.page, 1) << captions[i];
            // Half a point of slack on each side: a word may reach that far past its cell before
            // the test fails.
            const QRectF cell = inPoints(cells[i]).adjusted(-0.5, -0.5, 0.5, 0.5);
            EXPECT_TRUE(cell.contains(box(w)))
                << captions[i] << " prints at " << w.x << "," << w.y << "-" << w.right << "," << w.bottom << " beyond "
                << cell.left() << "," << cell.top() << "-" << cell.right() << "," << cell.bottom();
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(box(w).intersects(box(PdfText::find(words, u(captions[j]))))) << captions[i] << " / "
                                                                                            << captions[j];
        }
        EXPECT_TRUE(PdfText::text(file).contains(u("叁佰捌拾元整")));
    }
}

} // namespace
