/*
 * Describes the printed list of stock-in or stock-out lines: title, page, row height and columns
 * are put into a definition, and ListReportLayout is built from it. The direction changes the
 * title and nothing else.
 */
#include "inventory/StockLinesReportLayout.h"

#include "core/report/Format.h"

using namespace report;

namespace {

ListReportLayout::Definition linesDefinition(StockLinesReportLayout::Direction direction)
{
    ListReportLayout::Definition s;
    s.title = direction == StockLinesReportLayout::Direction::In ? QStringLiteral("产品入库明细报表")
                                                             : QStringLiteral("产品出库明细报表");
    s.page = ListReportLayout::pageOf(Paper::A4, 10, 10, 10, 10);
    s.rowHeight = 6;
    // The widths add up to 190, the 210 mm of A4 less 10 on either side, so widening one column
    // means narrowing another. Both directions take the number from ddbh, so stock-out rows must
    // supply theirs under that key.
    s.columns = {
                {QStringLiteral("单号"), QStringLiteral("ddbh"), 30},
                {QStringLiteral("日期"), QStringLiteral("drq"), 22},
                {QStringLiteral("商品编号"), QStringLiteral("spbh"), 20},
                {QStringLiteral("商品名称"), QStringLiteral("spmc"), 25.5},
                {QStringLiteral("规格"), QStringLiteral("xhgg"), 13},
                {QStringLiteral("单位"), QStringLiteral("dw"), 10},
                {QStringLiteral("数量"), QStringLiteral("sl"), 14, QString(), Right},
                {QStringLiteral("单价"), QStringLiteral("dj"), 21.5, QString(), Right},
                {QStringLiteral("金额"), QStringLiteral("je"), 20, report::MoneyMask, Right},
                {QStringLiteral("分店"), QStringLiteral("fdmc"), 14},
    };
    return s;
}
}

StockLinesReportLayout::StockLinesReportLayout(Direction direction, std::shared_ptr<const RowSource> rows)
    : ListReportLayout(linesDefinition(direction), withUnitPrices(std::move(rows), {QStringLiteral("dj")}))
{
}
