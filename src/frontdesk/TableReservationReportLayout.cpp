/*
 * Describes a printed A4 list of bill lines as a column table and hands it, with the row source,
 * to ListReportLayout, which is given the yfhdj column separately as a unit price.
 */
#include "frontdesk/TableReservationReportLayout.h"

#include "core/report/Format.h"

using namespace report;

namespace {

ListReportLayout::Definition definition()
{
    ListReportLayout::Definition s;
    s.title = QStringLiteral("餐台预定报表");
    s.page = ListReportLayout::pageOf(Paper::A4, 10, 10, 10, 10);
    s.rowHeight = 6;
    // The widths add up to 190, which is A4's 210 mm less 10 on either side, so widening one
    // column means narrowing another. An empty QString only holds the mask's place before the
    // alignment.
    s.columns = {
                {QStringLiteral("项目名称"), QStringLiteral("xmmcbz"), 32.5},
                {QStringLiteral("单位"), QStringLiteral("dw"), 12},
                {QStringLiteral("打几折"), QStringLiteral("zkd"), 14, QString(), Right},
                {QStringLiteral("数量"), QStringLiteral("sl"), 14, QString(), Right},
                {QStringLiteral("单价"), QStringLiteral("yfhdj"), 21.5, QString(), Right},
                {QStringLiteral("实收金额"), QStringLiteral("zkhje"), 20, report::MoneyMask, Right},
                {QStringLiteral("客户卡号/签单"), QStringLiteral("khkh"), 28},
                {QStringLiteral("记帐时间"), QStringLiteral("jzsj"), 34},
                {QStringLiteral("操作员"), QStringLiteral("jzr"), 14},
    };
    return s;
}
}

TableReservationReportLayout::TableReservationReportLayout(std::shared_ptr<const RowSource> rows) : ListReportLayout(definition(), withUnitPrices(std::move(rows), {QStringLiteral("yfhdj")}))
{
}
