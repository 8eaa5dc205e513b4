/*
 * Fixes the bill kind to Member and leaves the layout to BillLayout.
 */
#include "settlement/MemberBillLayout.h"

MemberBillLayout::MemberBillLayout(const BillLabels &labels, std::shared_ptr<const report::RowSource> rows)
    : BillLayout(Kind::Member, labels, std::move(rows))
{
}
