/*
 * Declares a ready-made list layout that needs only its row source.
 */
#pragma once

#include "core/report/ListReportLayout.h"

// TFormpdbb: a stock-take list.
class StockTakeReportLayout : public ListReportLayout {
public:
    explicit StockTakeReportLayout(std::shared_ptr<const report::RowSource> rows);
};
