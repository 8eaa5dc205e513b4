/*
 * Renders the stock report layouts from one hand-made row apiece and checks the texts that come
 * out. The table of cases pairs a layout factory with its row and the expected texts, and a single
 * loop builds, renders and compares them, so a new layout needs just another entry.
 */
#include "inventory/StockLinesReportLayout.h"
#include "inventory/StockReportLayout.h"
#include "inventory/StockTakeReportLayout.h"
#include "support/LayoutTesting.h"

namespace {

using namespace LayoutTesting;
using StockLayouts = LayoutTest;

TEST_F(StockLayouts, StockListsPrintTheirRowsWithComputedColumns)
{
    // Some expected texts are absent from the row and must be computed by the layout: -3 is 7
    // counted less 10 in stock, and 7.5 is 2.5 times 3.
    const ListCase cases[] = {
        {"stock-take", [](auto r) { return std::make_unique<StockTakeReportLayout>(r); },
         {{"cplb", u("药品")}, {"xmmc", u("艾条")}, {"dw", u("盒")}, {"dj", "2.5"}, {"kcsl", "10"}, {"pdsl", "7"},
          {"pdje", "17.5"}, {"czy", u("李会计")}, {"pdrq", "2024-05-06"}},
         {"产品盘点报表", "盈亏数量", "艾条", "-3", "17.5"}},
        {"stock", [](auto r) { return std::make_unique<StockReportLayout>(r); },
         {{"cplb", u("药品")}, {"xmmc", u("艾条")}, {"pyjsm", "AT"}, {"dw", u("盒")}, {"dj", "2.5"}, {"kcsl", "3"}},
         {"产品库存报表", "库存金额", "艾条", "7.5"}},
        {"stock-in", [](auto r) { return std::make_unique<StockLinesReportLayout>(StockLinesReportLayout::Direction::In, r); },
         {{"ddbh", "RK0001"}, {"spbh", "A01"}, {"spmc", u("艾条")}, {"sl", "3"}, {"dj", "2.5"}, {"je", "7.5"}},
         {"产品入库明细报表", "RK0001", "艾条"}},
        {"stock-out", [](auto r) { return std::make_unique<StockLinesReportLayout>(StockLinesReportLayout::Direction::Out, r); },
         {{"ddbh", "CK0001"}, {"spmc", u("艾条")}},
         {"产品出库明细报表", "CK0001"}},
    };
    for (const ListCase &c : cases) {
        // Names the failing layout, since the cases share one assertion.
        SCOPED_TRACE(c.name);
        expectAll(render(*c.make(rowsOf({c.row}))), c.expected);
    }
}

} // namespace
