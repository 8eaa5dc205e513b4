#pragma once

#include "core/report/ListReportLayout.h"

#include <QMap>

// The printed lists of the manager's queries: a title on every page, the
// column titles, one line per row, and a summary line "合计栏：" with the sums
// under their columns and the page number.
class ManagerReportLayout : public ListReportLayout {
public:
    enum class Kind { SettledBills, BusinessDays, CategoryIncome, SettlementMethods, Commissions, ItemSales, Returns, Gifts };
    // `totals` (field -> text) replaces the sums of those fields in the summary.
    ManagerReportLayout(Kind kind, std::shared_ptr<const report::RowSource> rows,
                        const QMap<QString, QString> &totals = {});
};
