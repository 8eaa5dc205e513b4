#pragma once

#include "core/report/PrintLayout.h"

#include <QList>
#include <memory>

// The common shape of the built-in query lists: a heading on every page, the
// column titles, one line per row in the rows' order, a summary with the sum
// of one amount. Each list class fills in its own page and columns.
class ListReportLayout : public report::PrintLayout {
public:
    // The list prints nothing for an empty or missing row source.
    bool isEmpty() const { return !rows_ || rows_->rowCount() == 0; }

    // A page of the given paper and margins, in the list's unit.
    static report::PageSetup pageOf(report::Paper paper, double top, double bottom, double left, double right);

    struct Definition {
        QString title;
        report::PageSetup page;
        QList<report::Column> columns;
        double rowHeight = 6;
        QString sumCaption;
        QString sumField;
        QString sumMask;
        QString summaryNote; // a second summary line: print date, page number
        QString pageFooter;  // text with tokens for a page footer; empty: none
    };
protected:
    ListReportLayout(const Definition &def, std::shared_ptr<const report::RowSource> rows);
    // Height of the title line, in the layout's unit.
    double headingHeight() const;

};
