/*
 * Opens print previews of the lists on screen: each function copies its rows into a record source,
 * wraps that in its report layout and hands it to the preview, and an empty list opens nothing.
 */
#include "members/ui/QueryPrints.h"

#include "core/report/RowSource.h"
#include "core/report/ui/ReportOutput.h"
#include "members/BalanceQueryReportLayout.h"
#include "members/IssuedCardsReportLayout.h"
#include "members/PointsRedemptionReportLayout.h"
#include "members/TopUpQueryReportLayout.h"

namespace QueryPrints {

// Gives one record per row in the order of the list, so a report prints in the order shown.
std::shared_ptr<report::RecordRows> source(const Rows &rows)
{
    auto s = std::make_shared<report::RecordRows>();
    for (const Row &r : rows) s->append(r.toVariantMap());
    return s;
}

void issuedCards(QWidget *parent, const Rows &rows)
{
    if (!rows.isEmpty()) report::ReportOutput::preview(parent, IssuedCardsReportLayout(source(rows)));
}

void topUps(QWidget *parent, const Rows &rows)
{
    if (!rows.isEmpty()) report::ReportOutput::preview(parent, TopUpQueryReportLayout(source(rows)));
}

void balances(QWidget *parent, const Rows &rows)
{
    if (!rows.isEmpty()) report::ReportOutput::preview(parent, BalanceQueryReportLayout(source(rows)));
}

void redemptions(QWidget *parent, const Rows &rows)
{
    if (!rows.isEmpty()) report::ReportOutput::preview(parent, PointsRedemptionReportLayout(source(rows)));
}

}
