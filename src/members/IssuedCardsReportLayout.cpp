/*
 * Describes the issued-cards report as data, its columns, page and total, and hands that with the
 * rows to ListReportLayout, which it leaves to do the rest.
 */
#include "members/IssuedCardsReportLayout.h"

#include "core/report/Format.h"

using namespace report;

namespace {

ListReportLayout::Definition issuedCardsDefinition()
{
    ListReportLayout::Definition s;
    s.title = QStringLiteral("发卡报表");
    s.page = ListReportLayout::pageOf(Paper::A4, 10, 10, 10, 10);
    s.rowHeight = 6;
    // The ye column has no money mask because it holds an amount for some cards and a visit count
    // for others.
    s.columns = {
                {QStringLiteral("卡号"), QStringLiteral("khkh"), 25},
                {QStringLiteral("姓名"), QStringLiteral("khmc"), 22},
                {QStringLiteral("操作员"), QStringLiteral("jsr"), 18},
                {QStringLiteral("收现"), QStringLiteral("cvalue"), 20, report::MoneyMask, Right},
                {QStringLiteral("可消费金额/次数"), QStringLiteral("ye"), 28, QString(), Right},
                {QStringLiteral("办卡日期"), QStringLiteral("bkrq"), 35},
                {QStringLiteral("卡折扣"), QStringLiteral("kzk"), 16, QString(), Right},
                {QStringLiteral("是否次数卡"), QStringLiteral("sfcsk"), 22},
    };
    s.sumCaption = QStringLiteral("合计:");
    // Cash received is totalled, not ye, whose money and visits cannot be added together.
    s.sumField = QStringLiteral("cvalue");
    s.sumMask = report::MoneyMask;
    s.summaryNote = QStringLiteral("---[page]---");
    return s;
}
}

IssuedCardsReportLayout::IssuedCardsReportLayout(std::shared_ptr<const RowSource> rows) : ListReportLayout(issuedCardsDefinition(), std::move(rows))
{
}
