/*
 * Adds only a constructor to ListReportLayout, over rows shared read-only.
 */
#pragma once

#include "settlement/ListReportLayout.h"

// TFormgzsckbbtong1: stock-in lines.
class StockInLinesReportLayout : public ListReportLayout {
public:
    explicit StockInLinesReportLayout(std::shared_ptr<const report::RowSource> rows);
};
