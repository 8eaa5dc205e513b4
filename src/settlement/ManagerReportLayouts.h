#pragma once

#include "core/report/ListReportLayout.h"

// The printed lists of the manager's queries: a title on every page, the
// column titles, one line per row, and a summary line "合计栏：" with the sums
// under their columns and the page number.
class ManagerReportLayout : public ListReportLayout {
public:
    enum class Kind { SettledBills, BusinessDays, CategoryIncome, SettlementMethods, Commissions, ItemSales, Returns, Gifts };
    ManagerReportLayout(Kind kind, std::shared_ptr<const report::RowSource> rows);
};
