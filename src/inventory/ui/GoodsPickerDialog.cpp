/*
 * Lists goods records from an exchangeable source and lets the user pick the current row or tick
 * several. A category click, a search or the caller's list goes through list, which keeps the
 * source so that reload can run it again; readOn appends further pages. rows_ holds the records
 * behind the grid, and the index in each cell leads back into it. Ticks are stored on the server
 * at once, and each reload lays the stored marks over the rows. The static pickers run the dialog
 * and read the result from it after it closes.
 */
#include "inventory/ui/GoodsPickerDialog.h"

#include "core/DataModule.h"
#include "core/ui/Prompt.h"
#include "core/ui/PickListKeys.h"
#include "inventory/ui/CategoryPanel.h"
#include "inventory/ui/GoodsEditorDialog.h"
#include "inventory/ui/GoodsGrid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
using GoodsGrid::Field;
// The order must agree with ColumnIndex in the header: the mark is column 0, the sale price 5 and
// the purchase price 6. Moving an entry would make the tick handler and callers of hideColumn hit
// the wrong column.
const QList<GoodsGrid::Column> PickerColumns{
    {Field::Mark, QStringLiteral("选择 ")},        {Field::Code, QStringLiteral("商品编号")},
    {Field::Name, QStringLiteral("商品名称")},     {Field::Spec, QStringLiteral("型号规格 ")},
    {Field::Unit, QStringLiteral("单位")},         {Field::SalePrice, QStringLiteral("销售单价")},
    {Field::PurchasePrice, QStringLiteral("进货价")}, {Field::Pinyin, QStringLiteral("拼音助记符")},
    {Field::Remark, QStringLiteral("备注说明")}};

}

// Wraps a whole list as a page without a follow-up function, so readOn has nothing to fetch.
GoodsPickerDialog::GoodsPickerDialog(const std::function<QList<GoodsRecord>()> &source, QWidget *parent)
    : GoodsPickerDialog(std::function<Goods::GoodsPage()>([source] { return Goods::GoodsPage{source(), {}}; }), parent)
{
}

GoodsPickerDialog::GoodsPickerDialog(const std::function<Goods::GoodsPage()> &source, QWidget *parent)
    : QDialog(parent), search_(new QLineEdit(this)), searchButton_(new QPushButton(QStringLiteral("查询"), this)),
      all_(new QCheckBox(QStringLiteral("全选"), this)), stock_(new QLineEdit(this)),
      choose_(new QPushButton(QStringLiteral("选择"), this)), cancel_(new QPushButton(QStringLiteral("取消"), this)),
      add_(new QPushButton(QStringLiteral("新增"), this)), edit_(new QPushButton(QStringLiteral("修改"), this)),
      return_(new QPushButton(QStringLiteral("返回"), this)), panel_(new CategoryPanel(this)), grid_(new QTableWidget(this))
{
    setWindowTitle(QStringLiteral("商品资料查询"));
    resize(980, 560);
    stock_->setReadOnly(true);
    stock_->setMaximumWidth(90);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("输入商品编号名称或助记符"), this));
    top->addWidget(search_, 1);
    top->addWidget(searchButton_);
    top->addWidget(all_);
    top->addWidget(new QLabel(QStringLiteral("库存数量"), this));
    top->addWidget(stock_);
    for (QPushButton *b : {choose_, cancel_, add_, edit_, return_}) top->addWidget(b);
    // These three stay hidden until showEditButtons or showReturnOnly brings them out.
    add_->hide();
    edit_->hide();
    return_->hide();

    GoodsGrid::setUp(grid_, PickerColumns);
    auto *split = new QSplitter(this);
    split->addWidget(panel_);
    split->addWidget(grid_);
    split->setStretchFactor(1, 1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(split, 1);

    // The sources outlive this click because reload runs them again, so nodeId is captured by
    // value.
    panel_->onClicked = [this](int nodeId) {
        guarded(this, [&] {
            // The root is every record: the empty search's pages.
            if (nodeId == 0) list([] { return Goods::pickerSearch(server(), QString()); });
            else list([nodeId] { return Goods::GoodsPage{Goods::underCategory(server(), nodeId), {}}; });
        });
    };
    connect(searchButton_, &QPushButton::clicked, this, [this] { guarded(this, [this] { runSearch(); }); });
    // setAllMarks is not given the listed rows, so the tick is not limited to them. The reload
    // then fetches the marks back and starts again from the source's first page.
    connect(all_, &QCheckBox::toggled, this, [this](bool on) {
        guarded(this, [&] {
            if (rows_.isEmpty()) return;
            Goods::setAllMarks(server(), on);
            reload();
        });
    });
    // Runs for a change to a cell, not only for a tick, so it leaves other columns alone and
    // compares the box with the row's known mark before writing. The index comes from the item
    // because a sorted grid's row number need not match rows_.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() != MarkColumn) return;
        const int i = item->data(Qt::UserRole).toInt();
        if (i < 0 || i >= rows_.size()) return;
        const bool on = item->checkState() == Qt::Checked;
        if (rows_[i].sfxz == on) return;
        rows_[i].sfxz = on;
        guarded(this, [&] { Goods::setMark(server(), rows_[i].iid, on); });
    });
    connect(grid_, &QTableWidget::cellClicked, this, [this] { guarded(this, [this] { showStock(); }); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });
    connect(choose_, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // 2 is neither Rejected (0) nor Accepted (1), so pickOne and pickMarked return nothing for it,
    // while a caller running the dialog itself can tell it from a cancel.
    connect(return_, &QPushButton::clicked, this, [this] { done(2); });
    connect(add_, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            if (panel_->current().caption.isEmpty()) {
                Prompt::info(this, QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )"));
                return;
            }
            GoodsEditorDialog::openNew(this, panel_->current(), [this] { reload(); });
        });
    });
    connect(edit_, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            if (const auto r = current()) GoodsEditorDialog::openChange(this, *r, [this] { reload(); });
        });
    });
    setUpPickListKeys(this, {grid_, choose_, searchButton_, {search_}});
    // The next page when the grid reaches its last row, by scrolling or keys.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == grid_->verticalScrollBar()->maximum()) guarded(this, [this] { readOn(); });
    });
    // The first load comes last, when the widgets it fills exist and are set up.
    list(source);
    grid_->setFocus();
}

void GoodsPickerDialog::list(const std::function<Goods::GoodsPage()> &source)
{
    source_ = source;
    reload();
}

// Goes back to the first page: rows that readOn had added are dropped until the user scrolls down
// again. The stored marks override whatever sfxz the source delivered. rows_ must be complete
// before the fill, as the cells' indexes point into it.
void GoodsPickerDialog::reload()
{
    Goods::GoodsPage page = source_ ? source_() : Goods::GoodsPage{};
    rows_ = page.rows;
    more_ = page.more;
    const QSet<qint64> marked = Goods::markedIds(server());
    for (GoodsRecord &r : rows_) r.sfxz = marked.contains(r.iid);
    // Keeps the filling from running the itemChanged handler for each new cell.
    const QSignalBlocker block(grid_);
    GoodsGrid::fill(grid_, PickerColumns, rows_);
}

// Uses the last record of rows_, not the last grid row, as the place to go on from, so sorting the
// grid does not disturb the paging.
void GoodsPickerDialog::readOn()
{
    if (!more_ || rows_.isEmpty()) return;
    QList<GoodsRecord> next = more_(rows_.last());
    // A short page is the last one. If the final page happens to be full, one more call brings an
    // empty list and ends the reading here.
    if (next.size() < Goods::PageRows) more_ = nullptr;
    const QSet<qint64> marked = Goods::markedIds(server());
    for (GoodsRecord &r : next) r.sfxz = marked.contains(r.iid);
    // Taken before rows_ grows: with 100 rows held, the first new one gets index 100.
    const int first = int(rows_.size());
    rows_ += next;
    const QSignalBlocker block(grid_);
    GoodsGrid::append(grid_, PickerColumns, next, first);
}

void GoodsPickerDialog::showEditButtons(bool shown)
{
    add_->setVisible(shown);
    edit_->setVisible(shown);
}

void GoodsPickerDialog::showReturnOnly()
{
    choose_->hide();
    cancel_->hide();
    return_->show();
}

// The cells of a hidden column are still filled, so the indexes of the others do not shift.
void GoodsPickerDialog::hideColumn(int index)
{
    grid_->setColumnHidden(index, true);
}

// Returns a copy, which stays valid when a reload replaces rows_; nothing when the grid has no
// current row.
std::optional<GoodsRecord> GoodsPickerDialog::current() const
{
    const int i = GoodsGrid::currentIndex(grid_);
    if (i < 0 || i >= rows_.size()) return std::nullopt;
    return rows_[i];
}

QList<GoodsRecord> GoodsPickerDialog::listed() const
{
    // The marks as stored, which the grid's ticks wrote.
    const QSet<qint64> marked = Goods::markedIds(server());
    QList<GoodsRecord> out = rows_;
    for (QList<GoodsRecord> next = rows_; more_ && next.size() == Goods::PageRows;) {
        next = more_(next.last());
        out += next;
    }
    for (GoodsRecord &r : out) r.sfxz = marked.contains(r.iid);
    return out;
}

void GoodsPickerDialog::runSearch()
{
    {
        // Without the blocker, unticking the box would run its toggled handler and reload the old
        // list just before the search replaces it.
        const QSignalBlocker block(all_);
        all_->setChecked(false);
    }
    // A new search starts with no marks, so ticks made in the previous list do not carry over.
    Goods::setAllMarks(server(), false);
    // The text is copied into the source, so a later reload repeats this search even if the box
    // has been edited since.
    const QString typed = search_->text();
    list([typed] { return Goods::pickerSearch(server(), typed); });
}

// Up to 15 significant digits without trailing zeros, so 12.50 shows as 12.5. Without a current
// row the box keeps its old text.
void GoodsPickerDialog::showStock()
{
    if (const auto r = current()) stock_->setText(QString::number(Goods::stockOf(server(), r->spbh), 'g', 15));
}

void GoodsPickerDialog::choose()
{
    accept();
}

// The dialog object outlives its window here, so the current row can still be read after it
// closes. Accepting with no current row gives nothing as well.
std::optional<GoodsRecord> GoodsPickerDialog::pickOne(QWidget *parent, const std::function<Goods::GoodsPage()> &source)
{
    GoodsPickerDialog d(source, parent);
    if (runDialog(d) != QDialog::Accepted) return std::nullopt;
    return d.current();
}

std::optional<QList<GoodsRecord>> GoodsPickerDialog::pickMarked(QWidget *parent,
                                                                const std::function<Goods::GoodsPage()> &source,
                                                                bool clearMarks)
{
    // Has to come before the dialog is built, because its constructor already reads the marks for
    // the first list.
    if (clearMarks) Goods::setAllMarks(server(), false);
    GoodsPickerDialog d(source, parent);
    if (runDialog(d) != QDialog::Accepted) return std::nullopt;
    if (Goods::markedCount(server()) == 0) {
        // The picker has already closed by now, so the message is shown over the parent.
        Prompt::info(parent, QStringLiteral("至少要钩先一条记录！"));
        return std::nullopt;
    }
    QList<GoodsRecord> marked;
    for (const GoodsRecord &r : d.listed())
        if (r.sfxz) marked << r;
    return marked;
}
