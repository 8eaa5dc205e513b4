/*
 * Edits member types in a grid where one row at a time may hold unsaved changes. An edited text
 * cell marks its row in dirtyRow_, and post() stores that row when the user leaves it, saves, adds
 * a row or pushes discounts. The check-box cells of a stored row skip this and go to the server at
 * once through toggle(). rows_ runs parallel to the grid and gives post() the values to compare
 * with. loading_ must be true while code fills cells, or the grid's signals would be taken for
 * user edits.
 */
#include "members/ui/MemberTypesScreen.h"

#include "core/DataModule.h"
#include "core/TypedNumber.h"
#include "core/ui/GridCells.h"
#include "core/ui/Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// No value gives an empty text, so it stays distinct from zero, which shows as "0".
QString number(const std::optional<double> &v) { return v ? QString::number(*v) : QString(); }
}

MemberTypesScreen::MemberTypesScreen(QWidget *parent) : WorkScreen(QStringLiteral("会员类型设置"), parent)
{
    resize(720, 460);
    // The hint on a line of its own: beside the navigation bar a 1024-wide
    // screen has no room for it and the buttons in one line.
    auto *hint = new QLabel(QStringLiteral("提示：如不打折设置折扣为：10"), this);
    auto *tools = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("新增"), this);
    delete_ = new QPushButton(QStringLiteral("删除"), this);
    save_ = new QPushButton(QStringLiteral("保存"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    push_ = new QPushButton(QStringLiteral("卡折扣修改后更新发过的会员卡折扣"), this);
    for (QPushButton *b : {add_, delete_, save_, back_, push_}) tools->addWidget(b);
    tools->addStretch();

    grid_ = new QTableWidget(0, ColCount, this);
    // The clinic reads what each column holds, not the table's field names.
    grid_->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("会员类型"), QStringLiteral("积分率"),
                                      QStringLiteral("折扣"), QStringLiteral("是否要密码"), QStringLiteral("是否储值卡")});
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Space and Enter are handled in eventFilter() before the table sees them.
    grid_->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(tools);
    layout->addWidget(grid_, 1);

    connect(add_, &QPushButton::clicked, this, [this] { guarded(this, [this] { addRow(); }); });
    connect(delete_, &QPushButton::clicked, this, [this] { guarded(this, [this] { deleteCurrent(); }); });
    connect(save_, &QPushButton::clicked, this, [this] { guarded(this, [this] { saveCurrent(); }); });
    connect(push_, &QPushButton::clicked, this, [this] { guarded(this, [this] { pushDiscounts(); }); });
    connect(back_, &QPushButton::clicked, this, [this] { closeScreen(); });
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Filling a cell from code sends this signal too; without the test, loading a row would
        // mark it as changed or write its flags back.
        if (loading_) return;
        if (item->column() == ColSfymm || item->column() == ColSfczk) toggle(item->row(), item->column());
        else dirtyRow_ = item->row();
    });
    // The row left is posted only if it is the changed one: with dirtyRow_ 2, going from row 2 to
    // row 3 posts, while moving between columns of row 2 does not.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        // Leaving a changed row posts it, as a data-aware grid does.
        if (!loading_ && previousRow != row && previousRow == dirtyRow_ && previousRow >= 0)
            guarded(this, [&] { post(previousRow); });
    });
    guarded(this, [this] { reload(); });
}

// Writes one type into both rows_ and the grid, replacing the cells of that row. Callers set
// loading_ around it and make sure the grid row exists.
void MemberTypesScreen::setRow(int row, const MemberType &t)
{
    // A row added at the end lies one past the list: with three entries, row 3 makes it grow to
    // four.
    if (row >= rows_.size()) rows_.resize(row + 1);
    rows_[row] = t;
    auto *iid = new QTableWidgetItem(t.iid ? QString::number(t.iid) : QString());
    // The number comes from the store, so its cell cannot be edited; it stays blank while iid is
    // 0, the mark of a type not stored yet.
    iid->setFlags(iid->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(row, ColIid, iid);
    grid_->setItem(row, ColKlx, GridCells::shownItem(t.Klx));
    grid_->setItem(row, ColJfl, GridCells::shownItem(number(t.Jfl)));
    grid_->setItem(row, ColZk, GridCells::shownItem(number(t.Zk)));
    for (const auto &[col, v] : {std::pair{int(ColSfymm), t.Sfymm}, std::pair{int(ColSfczk), t.sfczk}}) {
        auto *item = new QTableWidgetItem;
        // Without the editable flag these cells offer a box to tick but no text editor.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(v ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(row, col, item);
    }
}

// Reads the types again and rebuilds the grid from them. Changes not yet posted are dropped, and
// dirtyRow_ is reset because its index belonged to the old rows.
void MemberTypesScreen::reload()
{
    loading_ = true;
    const QList<MemberType> types = MemberTypes::list(server());
    rows_.clear();
    grid_->setRowCount(int(types.size()));
    for (int r = 0; r < types.size(); ++r) setRow(r, types[r]);
    dirtyRow_ = -1;
    // Still under loading_, so this change of the current cell cannot post anything.
    if (!types.isEmpty()) grid_->setCurrentCell(0, ColKlx);
    loading_ = false;
}

MemberType MemberTypesScreen::rowAt(int row) const
{
    // Starting from the kept copy carries over what is not read from the grid, above all iid.
    MemberType t = rows_.value(row);
    GridCells::take(grid_, row, ColKlx, t.Klx);
    GridCells::take(grid_, row, ColJfl, t.Jfl);
    GridCells::take(grid_, row, ColZk, t.Zk);
    t.Sfymm = grid_->item(row, ColSfymm)->checkState() == Qt::Checked;
    t.sfczk = grid_->item(row, ColSfczk)->checkState() == Qt::Checked;
    return t;
}

// Stores one row and returns whether that worked. A number that cannot be read and a refusal by
// save() end the same way: the message is shown, and the typed text and dirtyRow_ stay, so the
// user can correct the row and try again.
bool MemberTypesScreen::post(int row)
{
    std::optional<QString> refusal;
    MemberType t;
    try {
        t = rowAt(row);
        refusal = MemberTypes::save(server(), rows_.value(row), t);
    } catch (const TypedNumberError &e) {
        refusal = e.message(); // nothing was stored
    }
    if (refusal) {
        Prompt::info(this, *refusal);
        return false;
    }
    loading_ = true;
    // Shows the row as it stands after the save and makes it the new basis for comparison.
    setRow(row, t);
    loading_ = false;
    dirtyRow_ = -1;
    return true;
}

void MemberTypesScreen::addRow()
{
    // dirtyRow_ holds a single row, so a pending change has to be stored before the new row takes
    // its place; a refusal stops the adding.
    if (dirtyRow_ >= 0 && !post(dirtyRow_)) return;
    loading_ = true;
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    MemberType t;
    // Both numbers start without a value, which shows as blank cells.
    t.Jfl.reset();
    t.Zk.reset();
    t.sfczk = true; // a new type is stored as a stored-value type
    setRow(r, t);
    loading_ = false;
    // Set before the current cell moves: with three rows the new one is 3, so leaving row 0 does
    // not match dirtyRow_ and posts nothing. The new row counts as changed even if nothing is
    // typed.
    dirtyRow_ = r;
    grid_->setCurrentCell(r, ColKlx);
    grid_->setFocus();
}

bool MemberTypesScreen::saveCurrent()
{
    // With no pending change this counts as success and the server is not called.
    if (dirtyRow_ < 0) return true;
    MemberTypes::removeUnnamed(server());
    return post(dirtyRow_);
}

// Asks first, then deletes the current row and reloads. The walk-in type is turned down by its
// name, and a refusal from the server leaves the grid as it is.
void MemberTypesScreen::deleteCurrent()
{
    const int r = grid_->currentRow();
    if (r < 0) return;
    MemberType t = rows_.value(r);
    // The question and the walk-in test use the name now in the cell, not only the one last
    // loaded.
    GridCells::take(grid_, r, ColKlx, t.Klx);
    if (!Prompt::ask(this, QStringLiteral("您确定要删除会员类型为：") + t.Klx + QStringLiteral("的记录吗？"))) return;
    if (t.Klx == MemberTypes::WalkInMemberType) {
        Prompt::info(this, QStringLiteral("系统默认固有的数据，不能删除！"));
        return;
    }
    // A row with iid 0 has nothing on the server to remove; the reload alone makes it disappear.
    if (t.iid != 0) {
        if (const auto refusal = MemberTypes::remove(server(), t.iid)) {
            Prompt::info(this, *refusal);
            return;
        }
    }
    reload();
}

void MemberTypesScreen::pushDiscounts()
{
    if (!Prompt::ask(this, QStringLiteral("您确定要更新吗？"))) return;
    // The update below gets only the server, so a discount still waiting in the grid must be
    // stored first; if it is refused, no card is updated.
    if (dirtyRow_ >= 0 && !post(dirtyRow_)) return;
    MemberTypes::pushDiscountsToCards(server());
    Prompt::info(this, QStringLiteral("更新成功！"));
}

void MemberTypesScreen::toggle(int row, int col)
{
    QTableWidgetItem *item = grid_->item(row, col);
    if (!item) return;
    const MemberType t = rows_.value(row);
    const bool value = item->checkState() == Qt::Checked;
    if (t.iid == 0) {
        // Stored with the row when it is posted; a new row is stored as a
        // stored-value type whatever its box shows, so the box shows that.
        if (col == ColSfczk && !value) {
            loading_ = true;
            item->setCheckState(Qt::Checked);
            loading_ = false;
        }
        return;
    }
    // For a stored type the tick is written at once, without marking the row as changed.
    try {
        MemberTypes::setFlag(server(), t.iid, col == ColSfymm ? QStringLiteral("Sfymm") : QStringLiteral("sfczk"), value);
    } catch (...) {
        // A flag that could not be stored shows its stored value again.
        loading_ = true;
        // Puts back the opposite of the failed value, under loading_ so that this does not call
        // toggle() again. The exception ends here.
        item->setCheckState(value ? Qt::Unchecked : Qt::Checked);
        loading_ = false;
    }
}

// Lets the grid be filled from the keyboard. Enter goes through the name and the two numbers to
// the password flag, and from there starts a new row.
bool MemberTypesScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == grid_ && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        const int r = grid_->currentRow(), c = grid_->currentColumn();
        if ((k->key() == Qt::Key_Space) && (c == ColSfymm || c == ColSfczk) && r >= 0) {
            QTableWidgetItem *item = grid_->item(r, c);
            // Changing the state sends itemChanged, so Space takes the same way through toggle()
            // as a mouse click. Returning true keeps the table from handling the key as well.
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Relies on these columns standing side by side in Col: from ColZk, c + 1 is ColSfymm.
            if (c == ColKlx || c == ColJfl || c == ColZk) grid_->setCurrentCell(r, c + 1);
            else if (c == ColSfymm) guarded(this, [this] { addRow(); });
            return true;
        }
    }
    return WorkScreen::eventFilter(o, e);
}
