#include "core/ui/GridCells.h"

#include "core/TypedNumber.h"

#include <QTableWidget>

namespace GridCells {

namespace {
constexpr int ShownRole = Qt::UserRole + 73;

QString title(const QTableWidget *grid, int column)
{
    const QTableWidgetItem *h = grid->horizontalHeaderItem(column);
    return h ? h->text() : QString();
}
}

QTableWidgetItem *shownItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setData(ShownRole, text);
    return item;
}

bool edited(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item && item->text().trimmed() != item->data(ShownRole).toString().trimmed();
}

QString text(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

void take(const QTableWidget *grid, int row, int column, QString &field)
{
    if (edited(grid, row, column)) field = text(grid, row, column);
}

void take(const QTableWidget *grid, int row, int column, Money &field)
{
    if (edited(grid, row, column)) field = ReadTypedMoney(text(grid, row, column), title(grid, column));
}

void take(const QTableWidget *grid, int row, int column, std::optional<Money> &field)
{
    if (!edited(grid, row, column)) return;
    const QString t = text(grid, row, column);
    field = t.isEmpty() ? std::nullopt : std::optional<Money>(ReadTypedMoney(t, title(grid, column)));
}

void take(const QTableWidget *grid, int row, int column, int &field)
{
    if (edited(grid, row, column)) field = ReadTypedInteger(text(grid, row, column), title(grid, column));
}

void take(const QTableWidget *grid, int row, int column, std::optional<int> &field)
{
    if (!edited(grid, row, column)) return;
    const QString t = text(grid, row, column);
    field = t.isEmpty() ? std::nullopt : std::optional<int>(ReadTypedInteger(t, title(grid, column)));
}

void take(const QTableWidget *grid, int row, int column, std::optional<double> &field)
{
    if (!edited(grid, row, column)) return;
    const QString t = text(grid, row, column);
    field = t.isEmpty() ? std::nullopt : std::optional<double>(ReadTypedNumber(t, title(grid, column)));
}

}
