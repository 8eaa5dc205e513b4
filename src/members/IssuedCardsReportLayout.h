#pragma once

#include "core/report/ListReportLayout.h"

// TFormfkbb: the cards issued, as the card query lists them.
class IssuedCardsReportLayout : public ListReportLayout {
public:
    explicit IssuedCardsReportLayout(std::shared_ptr<const report::RowSource> rows);
};
