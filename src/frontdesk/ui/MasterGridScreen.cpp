/*
 * Runs an editable grid in which at most one row at a time waits to be stored. Derived screens
 * supply the rows through load(), showRow() and storeRow(); this class decides when to call them.
 * dirtyRow_ is the waiting row, or -1, and is posted when the user leaves it, saves or adds
 * another. loading_ is set while code fills cells, so that those changes are not taken for typing.
 */
#include "frontdesk/ui/MasterGridScreen.h"

#include "core/TypedNumber.h"
#include "core/ui/GridCells.h"
#include "core/ui/Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

MasterGridScreen::MasterGridScreen(const QString &caption, QWidget *parent) : WorkScreen(caption, parent)
{
    tools_ = new QHBoxLayout;
    grid_ = new QTableWidget(this);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    GridCells::useCellEditors(grid_);
    grid_->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools_);
    layout->addWidget(grid_, 1);

    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // itemChanged also fires when code sets a cell; without this test, filling the grid would
        // mark rows dirty and flip flags.
        if (loading_) return;
        if (columns_.value(item->column()).kind == Column::Check) flip(item->row(), item->column());
        else dirtyRow_ = item->row();
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int previousRow, int) {
        // In-place text editing stays off while a check-box cell is current.
        grid_->setEditTriggers(columns_.value(column).kind == Column::Check ? QAbstractItemView::NoEditTriggers
                                                                             : QAbstractItemView::AllEditTriggers);
        // Only leaving the changed row posts it; moving between cells of the same row does not.
        if (!loading_ && previousRow != row && previousRow == dirtyRow_ && previousRow >= 0)
            guarded(this, [&] { post(previousRow); });
    });
}

QPushButton *MasterGridScreen::addButton(const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    tools_->addWidget(b);
    buttons_ << b;
    return b;
}

QPushButton *MasterGridScreen::button(const QString &caption) const
{
    for (QPushButton *b : buttons_)
        if (b->text() == caption) return b;
    return nullptr;
}

void MasterGridScreen::setColumns(const QList<Column> &columns)
{
    columns_ = columns;
    grid_->setColumnCount(int(columns.size()));
    QStringList titles;
    for (int c = 0; c < columns.size(); ++c) {
        titles << columns[c].title;
        if (!columns[c].picks.isEmpty()) grid_->setItemDelegateForColumn(c, new PickDelegate(columns[c].picks, grid_));
        grid_->setColumnHidden(c, columns[c].hidden);
    }
    grid_->setHorizontalHeaderLabels(titles);
}

void MasterGridScreen::setPicks(int column, const QStringList &picks)
{
    columns_[column].picks = picks;
    // An existing delegate is updated in place, because the grid does not delete a delegate that
    // is replaced.
    if (auto *d = dynamic_cast<PickDelegate *>(grid_->itemDelegateForColumn(column))) d->setPicks(picks);
    else if (!picks.isEmpty()) grid_->setItemDelegateForColumn(column, new PickDelegate(picks, grid_));
}

void MasterGridScreen::setText(int row, int column, const QString &text)
{
    QTableWidgetItem *item = GridCells::shownItem(text);
    if (columns_[column].kind == Column::ReadOnly) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(row, column, item);
}

void MasterGridScreen::setFigure(int row, int column, const QString &text)
{
    setText(row, column, text);
    // Alignment comes second, since setText() puts a new item into the cell.
    GridCells::alignAsMoney(grid_->item(row, column));
}

void MasterGridScreen::setCheck(int row, int column, bool value)
{
    auto *item = new QTableWidgetItem;
    // Without the editable flag the cell can be ticked but opens no text editor.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    grid_->setItem(row, column, item);
}

// Lets a derived screen redraw a row from its own data, for instance inside storeRow(), and drops
// the dirty mark only if it belongs to that row.
void MasterGridScreen::showStored(int row)
{
    loading_ = true;
    showRow(row);
    loading_ = false;
    if (dirtyRow_ == row) dirtyRow_ = -1;
}

QString MasterGridScreen::text(int row, int column) const
{
    return GridCells::text(grid_, row, column);
}

bool MasterGridScreen::checked(int row, int column) const
{
    const QTableWidgetItem *item = grid_->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

void MasterGridScreen::reload()
{
    loading_ = true;
    load();
    if (count() == 0) appendNew(); // the grid is always editing a row
    grid_->setRowCount(count());
    for (int r = 0; r < count(); ++r) showRow(r);
    // An unstored first row, such as the one just appended to an empty list, counts as waiting to
    // be stored.
    dirtyRow_ = isStored(0) ? -1 : 0;
    // Done while loading_ is still set, so that moving the current cell does not post a row.
    grid_->setCurrentCell(0, firstColumn());
    loading_ = false;
}

// Stores one row and returns nothing on success. A refusal with text is shown here; an empty one
// means an incomplete row and is left to the caller. After a refusal the dirty mark stays unless
// storeRow() cleared it.
std::optional<QString> MasterGridScreen::post(int row)
{
    std::optional<QString> refusal;
    try {
        refusal = storeRow(row);
    } catch (const TypedNumberError &e) {
        refusal = e.message(); // nothing was stored
    }
    if (refusal) {
        if (!refusal->isEmpty()) Prompt::info(this, *refusal);
        return refusal;
    }
    loading_ = true;
    // Redrawn because storing may have changed values the user did not type.
    showRow(row);
    loading_ = false;
    dirtyRow_ = -1;
    return std::nullopt;
}

void MasterGridScreen::focusEmptyCell(int row)
{
    // Each register's required columns come first, so the first empty cell
    // is one the row rule wants filled.
    for (int c = firstColumn(); c <= lastColumn(); ++c) {
        if (columns_.value(c).kind != Column::Text || grid_->isColumnHidden(c)) continue;
        if (text(row, c).trimmed().isEmpty()) {
            grid_->setFocus();
            grid_->setCurrentCell(row, c);
            return;
        }
    }
}

bool MasterGridScreen::saveCurrent(bool cancelWhenRefused)
{
    if (dirtyRow_ < 0) return true;
    // Kept in a local because post() can reset dirtyRow_ even when it refuses, through
    // showStored().
    const int row = dirtyRow_;
    std::optional<QString> refusal;
    bool failed = false;
    try {
        refusal = post(row);
    } catch (...) {
        if (!cancelWhenRefused) throw;
        failed = true;
    }
    if (!failed && !refusal) return true;
    // A row the rule finds incomplete stops the save without a message and
    // stays for the user to finish.
    if (!failed && refusal->isEmpty()) {
        focusEmptyCell(row);
        return false;
    }
    if (!cancelWhenRefused) return false;
    loading_ = true;
    // A stored row is redrawn from the data held for it. A new one is removed from both the list
    // and the grid, so that their row numbers keep matching.
    if (isStored(row)) {
        showRow(row);
    } else {
        dropRow(row);
        grid_->removeRow(row);
    }
    loading_ = false;
    dirtyRow_ = -1;
    return false;
}

void MasterGridScreen::addRow()
{
    // The waiting row has to be stored first, since dirtyRow_ can remember only one. If it is
    // refused, no row is added.
    if (dirtyRow_ >= 0) {
        if (const auto refusal = post(dirtyRow_)) {
            if (refusal->isEmpty()) focusEmptyCell(dirtyRow_);
            return;
        }
    }
    loading_ = true;
    appendNew();
    // The new row is expected at the end: with three rows before, it gets number 3.
    const int r = count() - 1;
    grid_->setRowCount(count());
    showRow(r);
    loading_ = false;
    // Marked as waiting before anything is typed, so leaving the row or saving posts it.
    dirtyRow_ = r;
    // Focus first: moving to the cell opens its editor, which must keep the focus.
    grid_->setFocus();
    grid_->setCurrentCell(r, firstColumn());
}

void MasterGridScreen::flip(int row, int column)
{
    const bool value = checked(row, column);
    if (!isStored(row)) {
        // There is no stored row to change yet, so the tick waits and goes in with the others.
        dirtyRow_ = row; // stored with the row
        return;
    }
    try {
        flagFlipped(row, column, value);
    } catch (...) {
        // The flag is shown as stored.
    }
    loading_ = true;
    showRow(row);
    loading_ = false;
}

bool MasterGridScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == grid_ && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        const int r = grid_->currentRow(), c = grid_->currentColumn();
        if (k->key() == Qt::Key_Space && r >= 0 && columns_.value(c).kind == Column::Check) {
            QTableWidgetItem *item = grid_->item(r, c);
            // Setting the state fires itemChanged, so the space bar takes the same path through
            // flip() as a mouse click.
            if (item) item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && r >= 0) {
            if (c >= lastColumn()) {
                guarded(this, [&] { enterAtEnd(r); });
            } else {
                // Hidden columns are skipped: from column 1 with column 2 hidden, Enter goes to 3.
                // The search stops at the last column.
                int next = c + 1;
                while (next < lastColumn() && grid_->isColumnHidden(next)) ++next;
                grid_->setCurrentCell(r, next);
            }
            return true;
        }
    }
    return WorkScreen::eventFilter(o, e);
}
