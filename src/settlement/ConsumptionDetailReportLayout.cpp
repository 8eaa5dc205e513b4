/*
 * Describes an A4 portrait list of bill lines as nine columns with a page-number note, and hands
 * that description to the shared list layout together with the rows, which first go through
 * withUnitPrices for yfhdj.
 */
#include "settlement/ConsumptionDetailReportLayout.h"

#include "core/report/Format.h"

using namespace report;

namespace {

ListReportLayout::Definition consumptionDefinition()
{
    ListReportLayout::Definition d;
    d.title = QStringLiteral("消费明细报表");
    d.page.paper = Paper::A4;
    d.page.orientation = Orientation::Portrait;
    d.page.top = 10;
    d.page.bottom = 10;
    d.page.left = 8;
    d.page.right = 8;
    // The nine widths add up to 194, which is what the 210 mm of an A4 page leaves between two
    // side margins of 8, so widening one column means narrowing another.
    d.columns = {
        {QStringLiteral("项目名称"), QStringLiteral("xmmcbz"), 32.5},
        {QStringLiteral("单位"), QStringLiteral("dw"), 12},
        {QStringLiteral("打几折"), QStringLiteral("zkd"), 14, QString(), Right},
        {QStringLiteral("数量"), QStringLiteral("sl"), 14, QString(), Right},
        {QStringLiteral("单价"), QStringLiteral("yfhdj"), 21.5, QString(), Right},
        {QStringLiteral("实收金额"), QStringLiteral("zkhje"), 20, report::MoneyMask, Right},
        {QStringLiteral("记帐时间"), QStringLiteral("jzsj"), 34},
        {QStringLiteral("会员卡号/签单"), QStringLiteral("khkh"), 28},
        {QStringLiteral("操作员"), QStringLiteral("jzr"), 18},
    };
    d.rowHeight = 6;
    d.summaryNote = QStringLiteral("当前页数：[page]");
    return d;
}

}

ConsumptionDetailReportLayout::ConsumptionDetailReportLayout(std::shared_ptr<const RowSource> rows)
    : ListReportLayout(consumptionDefinition(), withUnitPrices(std::move(rows), {QStringLiteral("yfhdj")}))
{
}
