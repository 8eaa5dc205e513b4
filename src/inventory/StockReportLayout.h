#pragma once

#include "core/report/ListReportLayout.h"

// TFormkcbb: the stock of charge items.
class StockReportLayout : public ListReportLayout {
public:
    explicit StockReportLayout(std::shared_ptr<const report::RowSource> rows);
};
