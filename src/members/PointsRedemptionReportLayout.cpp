/*
 * Describes the points redemption report as data, namely page, columns and total, and hands it
 * with the rows to ListReportLayout.
 */
#include "members/PointsRedemptionReportLayout.h"

using namespace report;

namespace {

ListReportLayout::Definition redemptionDefinition()
{
    ListReportLayout::Definition s;
    s.title = QStringLiteral("积分兑换明细表");
    s.page = ListReportLayout::pageOf(Paper::A4, 10, 10, 8, 8);
    s.rowHeight = 6;
    // Each entry gives caption, field and width, then optionally a mask and an alignment. The
    // empty QString holds the mask's place so that Right can follow.
    s.columns = {
                {QStringLiteral("会员卡号"), QStringLiteral("khkh"), 28},
                {QStringLiteral("会员名称"), QStringLiteral("khmc"), 26},
                {QStringLiteral("本次兑换积分"), QStringLiteral("bcdhjf"), 26, QString(), Right},
                {QStringLiteral("余积分"), QStringLiteral("Yjf"), 22, QString(), Right},
                {QStringLiteral("日期"), QStringLiteral("rq"), 32},
                {QStringLiteral("操作员"), QStringLiteral("czy"), 22},
                {QStringLiteral("状态"), QStringLiteral("bz"), 20},
    };
    s.sumCaption = QStringLiteral("合计栏：");
    // Totals the redeemed points, not the remaining ones, which are balances and would add up to
    // nothing useful.
    s.sumField = QStringLiteral("bcdhjf");
    s.summaryNote = QStringLiteral("当前页数：[page]");
    return s;
}
}

PointsRedemptionReportLayout::PointsRedemptionReportLayout(std::shared_ptr<const RowSource> rows) : ListReportLayout(redemptionDefinition(), std::move(rows))
{
}
