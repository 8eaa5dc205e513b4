/*
 * Describes the printed list of top-ups as data: page, columns, total and note go into one
 * Definition, which the constructor hands to ListReportLayout with the caller's rows.
 */
#include "members/TopUpQueryReportLayout.h"

#include "core/report/Format.h"

using namespace report;

namespace {

ListReportLayout::Definition topUpQueryDefinition()
{
    ListReportLayout::Definition s;
    s.title = QStringLiteral("充值查询报表");
    // A4 is 210 mm wide, so side margins of 10 leave 190, and the column widths below use exactly
    // that: 29+20+15+20+20+21.5+21.5+32+11. Widening one column means narrowing another.
    s.page = ListReportLayout::pageOf(Paper::A4, 10, 10, 10, 10);
    s.rowHeight = 6;
    // Widths that hold a 15-character voucher number, a date with its time and
    // every amount up to the largest kept.
    s.columns = {
                {QStringLiteral("凭证号"), QStringLiteral("czpzh"), 29},
                {QStringLiteral("卡号"), QStringLiteral("khkh"), 20},
                {QStringLiteral("客户名称"), QStringLiteral("khmc"), 15},
                {QStringLiteral("现收"), QStringLiteral("xsje"), 20, report::MoneyMask, Right},
                {QStringLiteral("充值金额"), QStringLiteral("czje"), 20, report::MoneyMask, Right},
                {QStringLiteral("原余额/次数"), QStringLiteral("yye"), 21.5, QString(), Right},
                {QStringLiteral("现余额/次数"), QStringLiteral("xye"), 21.5, QString(), Right},
                {QStringLiteral("充值日期"), QStringLiteral("czrq"), 32},
                {QStringLiteral("是否次数卡"), QStringLiteral("sfcsk"), 11},
    };
    s.sumCaption = QStringLiteral("充值合计:");
    // The total adds up the 现收 column, not 充值金额.
    s.sumField = QStringLiteral("xsje");
    s.sumMask = report::MoneyMask;
    s.summaryNote = QStringLiteral("打印日期 [datetime]");
    return s;
}
}

TopUpQueryReportLayout::TopUpQueryReportLayout(std::shared_ptr<const RowSource> rows) : ListReportLayout(topUpQueryDefinition(), std::move(rows))
{
}
