/*
 * Defines the A4 stock-take report, which sets counted against recorded quantities. The
 * constructor first adds the difference column yksl to the row source, then applies
 * withUnitPrices() to Dj, and passes the result to the base class with the fixed definition.
 */
#include "inventory/StockTakeReportLayout.h"

#include "core/report/Format.h"

using namespace report;

namespace {

// The counted minus the recorded quantity, as the stock-take query computes it.
std::shared_ptr<const RowSource> withDifference(std::shared_ptr<const RowSource> rows)
{
    return std::make_shared<ComputedRows>(std::move(rows), QHash<QString, ComputedRows::Compute>{
        {QStringLiteral("yksl"), [](const RowSource &r, int row) -> QVariant {
             // Quantities are subtracted as Money, which avoids the residue of binary fractions. A
             // missing side counts as zero: 8 counted against 10 recorded gives -2, a shortage.
             const auto counted = toMoney(r.value(row, QStringLiteral("Pdsl")));
             const auto recorded = toMoney(r.value(row, QStringLiteral("Kcsl")));
             return (counted.value_or(Money()) - recorded.value_or(Money())).toPlainString();
         }}});
}

ListReportLayout::Definition stockTakeDefinition()
{
    ListReportLayout::Definition s;
    s.title = QStringLiteral("产品盘点报表");
    s.page = ListReportLayout::pageOf(Paper::A4, 10, 10, 10, 10);
    s.rowHeight = 6;
    // The widths add up to 190, the 210 of A4 less two side margins of 10, so widening one column
    // means narrowing another.
    s.columns = {
                {QStringLiteral("类别"), QStringLiteral("cplb"), 18.5},
                {QStringLiteral("名称"), QStringLiteral("Xmmc"), 28},
                {QStringLiteral("单位"), QStringLiteral("Dw"), 12},
                {QStringLiteral("单价"), QStringLiteral("Dj"), 21.5, QString(), Right},
                {QStringLiteral("库存数量"), QStringLiteral("Kcsl"), 18, QString(), Right},
                {QStringLiteral("盘点数量"), QStringLiteral("Pdsl"), 18, QString(), Right},
                {QStringLiteral("盈亏数量"), QStringLiteral("yksl"), 18, QString(), Right},
                {QStringLiteral("盘点金额"), QStringLiteral("Pdje"), 20, report::MoneyMask, Right},
                {QStringLiteral("操作员"), QStringLiteral("Czy"), 16},
                {QStringLiteral("盘点日期"), QStringLiteral("Pdrq"), 20},
    };
    return s;
}
}

StockTakeReportLayout::StockTakeReportLayout(std::shared_ptr<const RowSource> rows) : ListReportLayout(stockTakeDefinition(), withUnitPrices(withDifference(std::move(rows)), {QStringLiteral("Dj")}))
{
}
