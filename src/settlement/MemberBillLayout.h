#pragma once

#include "settlement/BillLayout.h"

// TFormfyjzdy: the bill of a member-card payment: the card line and the two
// balances in its heading, the column titles above each class, and the
// bill's total once more before the last line.
class MemberBillLayout : public BillLayout {
public:
    MemberBillLayout(const BillLabels &labels, std::shared_ptr<const report::RowSource> rows);
};
