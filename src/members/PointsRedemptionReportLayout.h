#pragma once

#include "core/report/ListReportLayout.h"

// TFormjfdhcxbb: points redemptions, as the redemption query lists them.
class PointsRedemptionReportLayout : public ListReportLayout {
public:
    explicit PointsRedemptionReportLayout(std::shared_ptr<const report::RowSource> rows);
};
