#pragma once

#include "core/report/ListReportLayout.h"

// TFormftydbb: lines of the data module's bill-line list.
class TableReservationReportLayout : public ListReportLayout {
public:
    explicit TableReservationReportLayout(std::shared_ptr<const report::RowSource> rows);
};
