/*
 * Describes the balance report as data, a page, columns and a total, and leaves the layout to
 * ListReportLayout.
 */
#include "members/BalanceQueryReportLayout.h"

#include "core/report/Format.h"

using namespace report;

namespace {

ListReportLayout::Definition balanceDefinition()
{
    ListReportLayout::Definition s;
    s.title = QStringLiteral("余额查询报表");
    s.page = ListReportLayout::pageOf(Paper::B5, 10, 10, 10, 10);
    s.rowHeight = 6;
    // The widths add up to 156, an ISO B5 sheet's 176 mm less two margins of 10, so widening one
    // column means narrowing another.
    s.columns = {
                {QStringLiteral("卡号"), QStringLiteral("khkh"), 25},
                {QStringLiteral("客户名称"), QStringLiteral("khmc"), 23.5},
                {QStringLiteral("联系电话"), QStringLiteral("tell"), 28},
                {QStringLiteral("总充值金额"), QStringLiteral("cvalue"), 24, report::MoneyMask, Right},
                {QStringLiteral("余额"), QStringLiteral("ye"), 21.5, QString(), Right},
                {QStringLiteral("充值日期"), QStringLiteral("bkrq"), 34},
    };
    s.sumCaption = QStringLiteral("充值合计:");
    // Totals the same field as the fourth column, under the same mask; the balances in ye aren't
    // summed.
    s.sumField = QStringLiteral("cvalue");
    s.sumMask = report::MoneyMask;
    s.summaryNote = QStringLiteral("打印日期 [date]");
    return s;
}
}

BalanceQueryReportLayout::BalanceQueryReportLayout(std::shared_ptr<const RowSource> rows) : ListReportLayout(balanceDefinition(), std::move(rows))
{
}
