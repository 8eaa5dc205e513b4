/*
 * Builds the daily top-up report: a column definition handed to ListReportLayout, to which the
 * constructor then adds a line in the page header and a page footer of its own.
 */
#include "members/TopUpDailyReportLayout.h"

using namespace report;

namespace {

// Designed in screen pixels: 5 mm at the top, 10 mm elsewhere.
ListReportLayout::Definition topUpDailyDefinition()
{
    ListReportLayout::Definition s;
    s.title = QStringLiteral("充值日报表");
    s.page.paper = Paper::A4;
    // Set before fromMm is called on the page, so that the margins come out in the same pixels as
    // the widths and heights below.
    s.page.unit = Unit::Pixel;
    s.page.top = s.page.fromMm(5);
    s.page.bottom = s.page.left = s.page.right = s.page.fromMm(10);
    s.rowHeight = 22;
    const QString money = QStringLiteral("0.00");
    s.columns = {
        {QStringLiteral("凭证号"), QStringLiteral("czpzh"), 130},
        {QStringLiteral("卡号"), QStringLiteral("khkh"), 85},
        {QStringLiteral("姓 名"), QStringLiteral("khmc"), 70},
        {QStringLiteral("操作员"), QStringLiteral("jsr"), 60},
        {QStringLiteral("原余额"), QStringLiteral("yye"), 76, money, Right},
        {QStringLiteral("可消费金额"), QStringLiteral("czje"), 80, money, Right},
        {QStringLiteral("收现"), QStringLiteral("xsje"), 76, money, Right},
        {QStringLiteral("现余额"), QStringLiteral("xye"), 76, money, Right},
        {QStringLiteral("分店号"), QStringLiteral("fd"), 60},
    };
    s.sumCaption = QStringLiteral("合计:");
    // The total is of cash taken, not of the amounts credited.
    s.sumField = QStringLiteral("xsje");
    s.sumMask = money;
    return s;
}

} // namespace

TopUpDailyReportLayout::TopUpDailyReportLayout(std::shared_ptr<const RowSource> rows, const QString &madeAt,
                                               const QString &handledBy)
    : ListReportLayout(topUpDailyDefinition(), std::move(rows))
{
    // Relies on the base constructor having made a page header. The old height becomes the top of
    // the new line: a header 40 high grows to 64, with the 22-high texts starting at 40.
    Band &header = *layout_.band(BandKind::PageHeader);
    const double y = header.height;
    header.height += 24;
    header.text(QRectF(0, y, 70, 22), QStringLiteral("制表日期:"));
    header.text(QRectF(70, y, 250, 22), madeAt, QStringLiteral("zbrq"));

    Band &footer = layout_.addBand(BandKind::PageFooter, 30);
    footer.text(QRectF(0, 6, 60, 22), QStringLiteral("经手人:"));
    footer.text(QRectF(60, 6, 200, 22), handledBy, QStringLiteral("jbr"));
    // Placed from the right edge: a content width of 700 puts the box at 500 to 700, with the page
    // number aligned right in it.
    footer.expr(QRectF(layout_.contentWidth() - 200, 6, 200, 22), QStringLiteral("第[page]页")).right();
}
