#pragma once

#include "core/report/ListReportLayout.h"

// TFormxhmxbb: the settled-bill lines behind one business-query row.
class ConsumptionDetailReportLayout : public ListReportLayout {
public:
    explicit ConsumptionDetailReportLayout(std::shared_ptr<const report::RowSource> rows);
};
