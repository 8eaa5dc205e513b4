/*
 * Lets the user pick one stock row from a list that is read page by page. The rows are kept beside
 * the grid in the same order, so a grid row number is also the index into them. A search replaces
 * both; scrolling to the end asks the stored reader for the page after the last row and appends
 * it. pick() runs the first search itself and opens the dialog only when something was found.
 */
#include "inventory/ui/StockPickerDialog.h"

#include "core/DataModule.h"
#include "core/ui/Prompt.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/PickListKeys.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

StockPickerDialog::StockPickerDialog(const QList<StockRow> &rows, QWidget *parent)
    : QDialog(parent), search_(new QLineEdit(this)), branch_(new QComboBox(this)),
      searchButton_(new QPushButton(QStringLiteral("查询"), this)), ok_(new QPushButton(QStringLiteral("确定"), this)),
      grid_(new QTableWidget(this))
{
    setWindowTitle(QStringLiteral("商品资料查询"));
    resize(760, 460);
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *h = new QHBoxLayout(box);
    h->addWidget(new QLabel(QStringLiteral("输入商品编号名称或规格"), box));
    h->addWidget(search_, 1);
    h->addWidget(new QLabel(QStringLiteral("仓库名称"), box));
    h->addWidget(branch_);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    h->addWidget(searchButton_);
    h->addWidget(ok_);
    h->addWidget(cancel);

    grid_->setColumnCount(6);
    grid_->setHorizontalHeaderLabels({QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("型号规格"),
                                      QStringLiteral("单位"), QStringLiteral("库存数量"), QStringLiteral("分店名称")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addWidget(grid_, 1);

    // The branch box follows the operator, whatever the caller had.
    LookupBoxes::fillBranchList(branch_, DataModule::instance().server());
    connect(searchButton_, &QPushButton::clicked, this, [this] { guarded(this, [this] { runSearch(); }); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    setUpPickListKeys(this, {grid_, ok_, searchButton_, {search_, branch_}});
    // The next page when the grid reaches its last row, by scrolling or keys.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == grid_->verticalScrollBar()->maximum()) guarded(this, [this] { readOn(); });
    });
    // The constructor gets rows but no reader, so this leaves more_ empty. setMore() therefore has
    // to be called after construction, as pick() does.
    fill({rows, {}});
    grid_->setFocus();
}

void StockPickerDialog::setMore(std::function<QList<StockRow>(const StockRow &last)> more)
{
    more_ = std::move(more);
}

void StockPickerDialog::fill(const Goods::StockPage &page)
{
    // The rows go first: should shrinking the grid move the scroll bar and call readOn(), it finds
    // no last row and returns.
    rows_.clear();
    more_ = page.more;
    grid_->setRowCount(0);
    append(page.rows);
    if (!rows_.isEmpty()) grid_->setCurrentCell(0, 0);
}

void StockPickerDialog::append(const QList<StockRow> &rows)
{
    // New rows go below those already shown: with 50 loaded, the first new one lands in grid row
    // 50.
    const int first = int(rows_.size());
    rows_ += rows;
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const StockRow &s = rows[r];
        // Up to 15 significant digits without trailing zeros: 12.5 shows as "12.5", and a sum
        // stored as 0.30000000000000004 as "0.3".
        const QStringList cells{s.spbh, s.spmc, s.xhgg, s.dw, QString::number(s.kcsl, 'g', 15), s.fdmc};
        for (int c = 0; c < cells.size(); ++c) grid_->setItem(first + r, c, new QTableWidgetItem(cells[c]));
    }
}

void StockPickerDialog::readOn()
{
    if (!more_ || rows_.isEmpty()) return;
    const QList<StockRow> next = more_(rows_.last());
    // A page that is not full is the last one, so the reader is dropped and later scrolling asks
    // nothing. When the rows end exactly on a full page, one more read returns an empty page and
    // stops it there.
    if (next.size() < Goods::PageRows) more_ = nullptr;
    append(next);
}

std::optional<StockRow> StockPickerDialog::current() const
{
    const int r = grid_->currentRow();
    // The current row is -1 when the grid has none, for example after a search without a match, so
    // even "确定" then gives nothing.
    if (r < 0 || r >= rows_.size()) return std::nullopt;
    return rows_[r];
}

// Reads the dialog's own boxes; the text and branch given to pick() shape only the first list. The
// search finishes before fill() touches anything, so the old list stays if it throws.
void StockPickerDialog::runSearch()
{
    fill(Goods::stockRows(DataModule::instance().server(), search_->text(), branch_->currentText()));
}

std::optional<StockRow> StockPickerDialog::pick(QWidget *parent, const QString &typed, const QString &branch)
{
    const Goods::StockPage page = Goods::stockRows(DataModule::instance().server(), typed, branch);
    if (page.rows.isEmpty()) {
        Prompt::info(parent, QStringLiteral("没有查询到您需要的记录"));
        return std::nullopt;
    }
    StockPickerDialog d(page.rows, parent);
    d.setMore(page.more);
    if (runDialog(d) != QDialog::Accepted) return std::nullopt;
    return d.current();
}
