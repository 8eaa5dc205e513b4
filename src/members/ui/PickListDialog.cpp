/*
 * Lets the user settle on one row out of several, in a modal grid that fetches further pages while
 * the user moves down. pick() is the way in and builds a dialog only for two rows or more; the
 * Kind it is given supplies the columns, the search and the behaviour switches. fill() starts a
 * list over, append() adds to it and readOn() gets the next page through more_. Grid row r shows
 * rows_[r], and chosen() depends on the two staying in step.
 */
#include "members/ui/PickListDialog.h"

#include "core/DataModule.h"
#include "core/ui/Prompt.h"
#include "core/ui/PickListKeys.h"
#include "members/PickLists.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

// Keeps its own copy of the Kind, so the caller's may be a temporary. The grid's signals are
// connected before the closing fill(), so they already work for the first page.
PickListDialog::PickListDialog(const Kind &kind, const PickLists::Page &rows, QWidget *parent) : QDialog(parent), kind_(kind)
{
    setWindowTitle(kind.title);
    resize(760, 420);
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *top = new QHBoxLayout(box);
    top->addWidget(new QLabel(kind.searchLabel, box));
    search_ = new QLineEdit(box);
    top->addWidget(search_, 1);
    searchButton_ = new QPushButton(QStringLiteral("查询"), box);
    ok_ = new QPushButton(QStringLiteral("确定"), box);
    cancel_ = new QPushButton(QStringLiteral("取消"), box);
    top->addWidget(searchButton_);
    top->addWidget(ok_);
    top->addWidget(cancel_);

    grid_ = new QTableWidget(this);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(true);
    // Wheel events reach a scroll area's viewport, not the table widget itself, so the filter has
    // to sit there.
    grid_->viewport()->installEventFilter(this);

    // The unused widgets are hidden rather than left out: the connects below and the accessors
    // still need valid pointers.
    if (!kind.withSearchAndCancel) {
        // Whatever row is current when it closes is taken.
        for (QWidget *w : box->findChildren<QWidget *>())
            if (w != ok_) w->hide();
        setWindowTitle(QStringLiteral("Formczkhcx"));
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(grid_, 1);

    connect(searchButton_, &QPushButton::clicked, this, [this] { guarded(this, [this] { runSearch(); }); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { chooseCurrent(); });
    // Reaching the bottom of the bar asks for the next page.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (v == grid_->verticalScrollBar()->maximum()) guarded(this, [this] { readOn(); });
    });
    // Moving onto the last row reads on as well, even when the bar does not move. In an emptied
    // grid r is -1 and so is rowCount() - 1; readOn() then returns because rows_ is empty.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int r) {
        if (r == grid_->rowCount() - 1) guarded(this, [this] { readOn(); });
    });
    setUpPickListKeys(this, {grid_, ok_, searchButton_, {search_}});
    fill(rows);
}

// Replaces the whole list. more_ is dropped first and set only after append(), because emptying
// and refilling the grid can emit the signals wired to readOn(), which would otherwise extend the
// new list with the old list's function.
void PickListDialog::fill(const PickLists::Page &page)
{
    rows_.clear();
    more_ = nullptr;
    // clear() removes the header texts too, so the titles are set again on each fill.
    grid_->clear();
    grid_->setColumnCount(int(kind_.columns.size()));
    QStringList titles;
    for (const Column &c : kind_.columns) titles << c.title;
    grid_->setHorizontalHeaderLabels(titles);
    grid_->setRowCount(0);
    append(page.rows);
    more_ = page.more;
    // Gives chosen() an answer before the user has clicked anything. When the first row is also
    // the last, this selection reads the next page at once.
    if (!rows_.isEmpty()) grid_->setCurrentCell(0, 0);
}

// Adds rows below those already held and creates cells for the new ones only. With 3 rows held and
// 2 added, first is 3, the loop fills rows 3 and 4, and a column without a field shows 4 and 5, so
// the numbering runs on across pages.
void PickListDialog::append(const Rows &rows)
{
    const int first = int(rows_.size());
    rows_ += rows;
    grid_->setRowCount(int(rows_.size()));
    for (int r = first; r < rows_.size(); ++r)
        for (int c = 0; c < kind_.columns.size(); ++c) {
            const Column &col = kind_.columns[c];
            grid_->setItem(r, c, new QTableWidgetItem(col.field.isEmpty() ? QString::number(r + 1)
                                                                           : rows_[r].value(col.field)));
        }
}

// The last row held tells more_ where to continue, so an empty list has nothing to continue from.
void PickListDialog::readOn()
{
    if (!more_ || rows_.isEmpty()) return;
    const Rows next = more_(rows_.last());
    // A short page is the last one. If the last page happens to be exactly full, one more call
    // returns nothing and ends the reading. Clearing more_ before append() keeps signals from the
    // growing grid from asking again.
    if (next.size() < PickLists::PageRows) more_ = nullptr;
    append(next);
}

std::optional<Row> PickListDialog::chosen() const
{
    const int r = grid_->currentRow();
    if (r < 0 || r >= rows_.size()) return std::nullopt;
    return rows_[r];
}

void PickListDialog::runSearch()
{
    fill(kind_.search(search_->text()));
}

// Clicks the button instead of calling accept(), so both ways of choosing close the dialog along
// one path.
void PickListDialog::chooseCurrent()
{
    if (!rows_.isEmpty()) ok_->click();
}

// Turns a wheel step over the focused grid into a move of the current row. The event is consumed
// even when the row cannot move, so the grid does not scroll on top of it.
bool PickListDialog::eventFilter(QObject *o, QEvent *e)
{
    if (kind_.wheelMovesRow && o == grid_->viewport() && e->type() == QEvent::Wheel && grid_->hasFocus()) {
        const int dy = static_cast<QWheelEvent *>(e)->angleDelta().y();
        const int r = grid_->currentRow() + (dy < 0 ? 1 : -1);
        // With 5 rows and row 4 current, a step down gives 5 and is dropped. The column is -1
        // while no cell is current, hence the lower bound of 0.
        if (r >= 0 && r < grid_->rowCount()) grid_->setCurrentCell(r, std::max(0, grid_->currentColumn()));
        return true;
    }
    return QDialog::eventFilter(o, e);
}

std::optional<Row> PickListDialog::pick(QWidget *parent, const Kind &kind, const PickLists::Page &rows, const QString &noRowMessage)
{
    if (rows.isEmpty()) {
        Prompt::info(parent, noRowMessage);
        return std::nullopt;
    }
    if (rows.size() == 1) return rows.first();
    PickListDialog dialog(kind, rows, parent);
    // Without a cancel button the result of the dialog is ignored: closing it by the window frame
    // also yields the current row. After a search, that row may be one that was not in `rows`.
    if (runDialog(dialog) != QDialog::Accepted && kind.withSearchAndCancel) return std::nullopt;
    return dialog.chosen();
}

// The server is looked up inside the search function, at each search, not when the Kind is built.
PickListDialog::Kind PickListDialog::members()
{
    return Kind{QStringLiteral("会员信息查询"), QStringLiteral("卡号或姓名"),
                {{QString(), QStringLiteral("序号")}, {QStringLiteral("khkh"), QStringLiteral("卡号")},
                 {QStringLiteral("khmc"), QStringLiteral("姓名")}, {QStringLiteral("klx"), QStringLiteral("卡类型")},
                 {QStringLiteral("sfcsk"), QStringLiteral("是否次数")}, {QStringLiteral("sfzhr"), QStringLiteral("身份证号")},
                 {QStringLiteral("addr"), QStringLiteral("住址")}, {QStringLiteral("tell"), QStringLiteral("联系电话")},
                 {QStringLiteral("xb"), QStringLiteral("性别")}, {QStringLiteral("nl"), QStringLiteral("年龄")},
                 {QStringLiteral("zy"), QStringLiteral("职业")}, {QStringLiteral("hyzk"), QStringLiteral("婚况")},
                 {QStringLiteral("whcd"), QStringLiteral("文化程度")}, {QStringLiteral("gzdw"), QStringLiteral("工作单位")}},
                [](const QString &t) { return PickLists::membersByNumberOrName(DataModule::instance().server(), t); },
                true};
}

PickListDialog::Kind PickListDialog::records()
{
    return Kind{QStringLiteral("信息查询"), QStringLiteral("卡号或姓名病历编号"),
                {{QString(), QStringLiteral("序号")}, {QStringLiteral("dzblbh"), QStringLiteral("病历编号")},
                 {QStringLiteral("kh"), QStringLiteral("卡号")}, {QStringLiteral("xm"), QStringLiteral("姓名")},
                 {QStringLiteral("sfzh"), QStringLiteral("身份证号")}, {QStringLiteral("addr"), QStringLiteral("住址")},
                 {QStringLiteral("lxdh"), QStringLiteral("联系电话")}, {QStringLiteral("xb"), QStringLiteral("性别")},
                 {QStringLiteral("nl"), QStringLiteral("年龄")}, {QStringLiteral("zy"), QStringLiteral("职业")},
                 {QStringLiteral("hyzk"), QStringLiteral("婚况")}, {QStringLiteral("whcd"), QStringLiteral("文化程度")},
                 {QStringLiteral("gzdw"), QStringLiteral("工作单位")}},
                [](const QString &t) { return PickLists::recordsByNumberOrName(DataModule::instance().server(), t); },
                true};
}

// The closing false is wheelMovesRow, so here the wheel scrolls the grid in the usual way; search
// and cancel stay on by default.
PickListDialog::Kind PickListDialog::phrases()
{
    return Kind{QStringLiteral("信息查询"), QStringLiteral("内容"),
                {{QStringLiteral("bt"), QStringLiteral("项目分类")}, {QStringLiteral("nr"), QStringLiteral("具体内容")}},
                [](const QString &t) { return PickLists::phrasesContaining(DataModule::instance().server(), t); }, false};
}

// The search gives an empty list instead of being left unset, because runSearch() calls it
// untested and calling an empty std::function throws.
PickListDialog::Kind PickListDialog::cardsForTopUp()
{
    Kind k{QStringLiteral("Formczkhcx"), QString(),
           {{QStringLiteral("khkh"), QStringLiteral("卡号")}, {QStringLiteral("khmc"), QStringLiteral("姓名")}},
           [](const QString &) { return Rows(); }, false, false};
    return k;
}
