/*
 * Extends ListReportLayout by its constructor alone; the shared rows are const.
 */
#pragma once

#include "settlement/ListReportLayout.h"

// TFormgzsckbbtong8: stock-out lines.
class StockOutLinesReportLayout : public ListReportLayout {
public:
    explicit StockOutLinesReportLayout(std::shared_ptr<const report::RowSource> rows);
};
