#pragma once

#include "core/report/ListReportLayout.h"

// TFormyecxbb: card balances, as the balance query lists them.
class BalanceQueryReportLayout : public ListReportLayout {
public:
    explicit BalanceQueryReportLayout(std::shared_ptr<const report::RowSource> rows);
};
