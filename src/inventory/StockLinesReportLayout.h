#pragma once

#include "core/report/ListReportLayout.h"

// TFormgzsckbbtong1 (stock-in lines) and TFormgzsckbbtong8 (stock-out lines):
// one list that differs only in its title.
class StockLinesReportLayout : public ListReportLayout {
public:
    enum class Direction { In, Out };
    StockLinesReportLayout(Direction direction, std::shared_ptr<const report::RowSource> rows);
};
