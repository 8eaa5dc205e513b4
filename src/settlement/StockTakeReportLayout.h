/*
 * Only a constructor is added to ListReportLayout; its rows are const.
 */
#pragma once

#include "settlement/ListReportLayout.h"

// TFormpdbb: a stock-take list.
class StockTakeReportLayout : public ListReportLayout {
public:
    explicit StockTakeReportLayout(std::shared_ptr<const report::RowSource> rows);
};
