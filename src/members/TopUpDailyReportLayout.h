#pragma once

#include "core/report/ListReportLayout.h"

// Tbb_fm: the top-up vouchers of one date.
class TopUpDailyReportLayout : public ListReportLayout {
public:
    // `madeAt` fills "制表日期:", `handledBy` fills "经手人:".
    TopUpDailyReportLayout(std::shared_ptr<const report::RowSource> rows, const QString &madeAt,
                           const QString &handledBy);
};
