#pragma once

#include "core/Money.h"

#include <QString>
#include <initializer_list>
#include <optional>

class QTableWidget;
class QTableWidgetItem;

// Cells of an edited-in-place grid remember the text they were shown with, so
// that a row is read back only where the user changed it: a column left alone
// keeps the value loaded with the row and is not written (see
// db::ChangedColumns). A changed number that does not read throws
// TypedNumberError naming the column by its title; nothing is stored then.
namespace GridCells {

// An item showing `text` and remembering it as shown.
QTableWidgetItem *shownItem(const QString &text);
// Whether the cell's text differs from what it was shown with (blanks around
// do not count). A cell without an item was never shown: not edited.
bool edited(const QTableWidget *grid, int row, int column);
// The cell's text, trimmed.
QString text(const QTableWidget *grid, int row, int column);

// Money in a work grid as in every grid (GridMoney): "128.50", right-aligned.
QString moneyText(Money exact);
// A unit price in a work grid: with the decimals it keeps (Money::shownPrice).
QString priceText(Money exact);
void alignAsMoney(QTableWidgetItem *item);
// A list grid's money cell for an amount as the database hands it over: shown
// as GridMoney shows it, right-aligned, while an export of the grid (which
// reads the edit role) writes `exported`, by default the same figure
// (Money::plainDbText).
QTableWidgetItem *moneyItem(const QString &stored);
QTableWidgetItem *moneyItem(const QString &stored, const QString &exported);
// A unit price's cell: shown and exported with the decimals it keeps
// (GridMoney::priceText), right-aligned.
QTableWidgetItem *priceItem(const QString &stored);
// The cells of `columns` in every row of the grid, aligned as money.
void alignAsMoney(QTableWidget *grid, std::initializer_list<int> columns);

// Each reads the cell into `field` when it was edited, else leaves `field`.
void take(const QTableWidget *grid, int row, int column, QString &field);
void take(const QTableWidget *grid, int row, int column, Money &field);               // empty refused
void take(const QTableWidget *grid, int row, int column, std::optional<Money> &field); // empty: none
void take(const QTableWidget *grid, int row, int column, int &field);                 // empty refused
void take(const QTableWidget *grid, int row, int column, std::optional<int> &field);   // empty: none
void take(const QTableWidget *grid, int row, int column, std::optional<double> &field); // empty: none

}

#include <QStringList>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QComboBox;

// The editors of grid cells: an editor grows to its text beyond a narrow
// column, and Enter stores and closes the editor at once, before the grid's
// own Enter moves on (the stock delegate closes it later, when the grid may
// have opened the next cell's editor).
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};

// A drop-down of offered values in a cell that still takes typed text; its
// list opens as wide as its longest entry.
class PickDelegate : public CellDelegate {
    Q_OBJECT
public:
    PickDelegate(QStringList picks, QObject *parent) : CellDelegate(parent), picks_(std::move(picks)) {}
    void setPicks(const QStringList &p) { picks_ = p; }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList picks_;
};

namespace GridCells {
// Opens the drop-down's list at least as wide as its longest entry.
void widenList(QComboBox *box);
// Gives an editable grid the cell editors above, unless it has a delegate of its own.
void useCellEditors(QAbstractItemView *grid);
}
