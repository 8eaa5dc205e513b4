#pragma once

#include "core/Money.h"
#include "core/spreadsheet/XlsReader.h"

#include <QStyledItemDelegate>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <utility>

// The text a grid's cell shows: what its delegate makes of the value.
inline QString shownText(const QTableView *grid, int row, int column)
{
    const QModelIndex at = grid->model()->index(row, column);
    const QVariant value = at.data(Qt::DisplayRole);
    if (const auto *d = qobject_cast<const QStyledItemDelegate *>(grid->itemDelegateForIndex(at)))
        return value.isValid() ? d->displayText(value, grid->locale()) : QString();
    return value.toString();
}

// A text cell holds the text the grid shows, a number cell (read back in its
// shortest form) the figure the grid shows.
inline bool cellAsShown(const QString &cell, const QString &shown)
{
    const std::optional<Money> figure = Money::parse(shown);
    return cell == shown || (figure && cell == figure->toPlainString());
}

// Each listed grid column against its sheet column, row for row below the
// titles.
inline void expectSheetAsShown(const QString &file, const QTableView *grid,
                               const QList<std::pair<int, int>> &gridToSheet)
{
    XlsReader xls;
    xls.open(file);
    const int rows = grid->model()->rowCount();
    ASSERT_EQ(xls.rowCount(), rows + 1) << file.toStdString();
    for (int r = 0; r < rows; ++r)
        for (const auto &[g, s] : gridToSheet) {
            const QString shown = shownText(grid, r, g);
            const QString cell = xls.cell(s, r + 1);
            EXPECT_TRUE(cellAsShown(cell, shown))
                << "row " << r << " column " << g << ": the grid shows " << shown.toStdString() << ", the sheet holds "
                << cell.toStdString();
        }
}
