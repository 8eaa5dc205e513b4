/*
 * Renders the reservation report for a single row and expects two fixed captions and two of the
 * row's values in it.
 */
#include "frontdesk/TableReservationReportLayout.h"
#include "support/LayoutTesting.h"

namespace {

using namespace LayoutTesting;
using TableLayouts = LayoutTest;

TEST_F(TableLayouts, ReservationListPrintsItsRows)
{
    const TableReservationReportLayout layout(rowsOf({{{"xmmcbz", u("推拿")}, {"zkhje", "80"}, {"khkh", "800123"}}}));
    expectAll(render(layout), {"餐台预定报表", "实收金额", "推拿", "800123"});
}

} // namespace
