/*
 * Defines the A4 stock report: its title, its columns and a value column worked out row by row.
 * The constructor wraps the row source twice before the base class gets it, first to add kcje2 and
 * then to apply withUnitPrices() to Dj.
 */
#include "inventory/StockReportLayout.h"

#include "core/report/Format.h"

using namespace report;

namespace {

// Stock value = quantity × unit price, as the stock query computes it.
std::shared_ptr<const RowSource> withValue(std::shared_ptr<const RowSource> rows)
{
    return std::make_shared<ComputedRows>(std::move(rows), QHash<QString, ComputedRows::Compute>{
        {QStringLiteral("kcje2"), [](const RowSource &r, int row) -> QVariant {
             // A price that cannot be read counts as zero, and so does such a quantity. A Dj of
             // 2.50 with a Kcsl of 4 gives 10.
             const Money price = toMoney(r.value(row, QStringLiteral("Dj"))).value_or(Money());
             return price.times(r.value(row, QStringLiteral("Kcsl")).toDouble()).toPlainString();
         }}});
}

ListReportLayout::Definition stockDefinition()
{
    ListReportLayout::Definition s;
    s.title = QStringLiteral("产品库存报表");
    s.page = ListReportLayout::pageOf(Paper::A4, 10, 10, 10, 10);
    s.rowHeight = 6;
    s.columns = {
                {QStringLiteral("类别"), QStringLiteral("cplb"), 25},
                {QStringLiteral("名称"), QStringLiteral("Xmmc"), 45},
                {QStringLiteral("拼音码"), QStringLiteral("Pyjsm"), 22},
                {QStringLiteral("单位"), QStringLiteral("Dw"), 15},
                {QStringLiteral("单价"), QStringLiteral("Dj"), 22, QString(), Right},
                {QStringLiteral("库存数量"), QStringLiteral("Kcsl"), 25, QString(), Right},
                {QStringLiteral("库存金额"), QStringLiteral("kcje2"), 30, report::MoneyMask, Right},
    };
    return s;
}
}

// The value is computed inside the unit price wrapper, so it works from Dj as the source delivers
// it.
StockReportLayout::StockReportLayout(std::shared_ptr<const RowSource> rows) : ListReportLayout(stockDefinition(), withUnitPrices(withValue(std::move(rows)), {QStringLiteral("Dj")}))
{
}
