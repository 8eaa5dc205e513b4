#pragma once

#include "core/report/ListReportLayout.h"

// TFormczcxbb: the top-ups, as the top-up query lists them.
class TopUpQueryReportLayout : public ListReportLayout {
public:
    explicit TopUpQueryReportLayout(std::shared_ptr<const report::RowSource> rows);
};
