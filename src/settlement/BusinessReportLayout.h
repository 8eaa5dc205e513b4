#pragma once

#include "core/report/ListReportLayout.h"

// TFormfyxhbb: the business query's list of card-consumption vouchers.
class BusinessReportLayout : public ListReportLayout {
public:
    explicit BusinessReportLayout(std::shared_ptr<const report::RowSource> rows);
};
