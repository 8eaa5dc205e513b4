#pragma once

#include "core/Money.h"
#include "core/spreadsheet/XlsReader.h"

#include <QTableWidget>
#include <gtest/gtest.h>
#include <utility>

// Each listed grid column against its sheet column, row for row below the
// titles: a text cell holds the text the grid shows, a number cell (read back
// in its shortest form) the figure the grid shows.
inline void expectSheetAsShown(const QString &file, const QTableWidget *grid,
                               const QList<std::pair<int, int>> &gridToSheet)
{
    XlsReader xls;
    xls.open(file);
    ASSERT_EQ(xls.rowCount(), grid->rowCount() + 1) << file.toStdString();
    for (int r = 0; r < grid->rowCount(); ++r)
        for (const auto &[g, s] : gridToSheet) {
            const QString shown = grid->item(r, g) ? grid->item(r, g)->text() : QString();
            const QString cell = xls.cell(s, r + 1);
            const std::optional<Money> figure = Money::parse(shown);
            EXPECT_TRUE(cell == shown || (figure && cell == figure->toPlainString()))
                << "row " << r << " column " << g << ": the grid shows " << shown.toStdString() << ", the sheet holds "
                << cell.toStdString();
        }
}
