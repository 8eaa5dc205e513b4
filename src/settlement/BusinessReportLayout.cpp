/*
 * Lays out the card-consumption rows as a landscape A4 list with a summary line. The definition
 * hands the columns and the first sum, over xhje, to the base layout; the constructor then adds
 * the yhhje sum and the page number to the summary band. Both steps read the same column list, so
 * the added sum stays under its column when widths change.
 */
#include "settlement/BusinessReportLayout.h"

#include "core/report/Format.h"

using namespace report;

namespace {

// The second entry is the field name looked up in the rows and must match a name the business
// query selects; czy exists there only as an alias of jsr. The two balance columns have no money
// mask because they hold either an amount or a count.
QList<report::Column> columns()
{
    return {
        {QStringLiteral("自动流水号"), QStringLiteral("xhpzh"), 32},
        {QStringLiteral("会员卡号"), QStringLiteral("khkh"), 26},
        {QStringLiteral("会员名称"), QStringLiteral("khmc"), 24},
        {QStringLiteral("消费金额"), QStringLiteral("xhje"), 24, MoneyMask, Right},
        {QStringLiteral("打几折"), QStringLiteral("kzk"), 16, QString(), Right},
        {QStringLiteral("折扣后金额"), QStringLiteral("yhhje"), 26, MoneyMask, Right},
        {QStringLiteral("现余额/次数"), QStringLiteral("xye"), 26, QString(), Right},
        {QStringLiteral("原余额/次数"), QStringLiteral("yye"), 26, QString(), Right},
        {QStringLiteral("是否次数卡"), QStringLiteral("sfcsk"), 22},
        {QStringLiteral("消费日期"), QStringLiteral("drq"), 30},
        {QStringLiteral("操作员"), QStringLiteral("czy"), 24},
    };
}

ListReportLayout::Definition businessDefinition()
{
    ListReportLayout::Definition d;
    d.title = QStringLiteral("会员消息汇总表");
    d.page.paper = Paper::A4;
    d.page.orientation = Orientation::Landscape;
    d.page.top = 10;
    d.page.bottom = 10;
    d.page.left = 8;
    d.page.right = 8;
    d.columns = columns();
    d.rowHeight = 6;
    d.sumCaption = QStringLiteral("合计栏：");
    d.sumField = QStringLiteral("xhje");
    d.sumMask = MoneyMask;
    return d;
}

}

BusinessReportLayout::BusinessReportLayout(std::shared_ptr<const RowSource> rows)
    : ListReportLayout(businessDefinition(), std::move(rows))
{
    // The second sum and the page number share the line of the first sum.
    Band *summary = layout_.band(BandKind::Summary);
    // Same height as rowHeight in the definition; change the two together.
    const double row = 6;
    double x = 0, total = 0;
    for (const report::Column &c : columns()) {
        // The columns before yhhje take 32 + 26 + 24 + 24 + 16 = 122, so its sum spans 122 to 148.
        if (c.field == QLatin1String("yhhje")) summary->sum(QRectF(x, row * 0.25, c.width, row), c.field, c.mask).right();
        x += c.width;
    }
    total = x;
    // All widths add up to 276, which puts the page number at 226 to 276, flush with the last
    // column.
    summary->expr(QRectF(total - 50, row * 0.25, 50, row), QStringLiteral("当前页数：[page]")).right();
}
