/*
 * Lists stock rows with their upper and lower limits and sets new limits for one row or for all
 * marked ones. StockLimitsModel holds the loaded rows, while the marks themselves are kept on the
 * server, so they also cover rows not loaded yet. Both ways of setting limits take the numbers
 * through ask(), write them, and then refresh what changed: one row, or the whole listing.
 */
#include "inventory/ui/StockLimitsDialog.h"

#include "core/TypedNumber.h"
#include "core/DataModule.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "inventory/StockDocument.h"
#include "inventory/StockQueries.h"
#include "inventory/ui/StockLimitsModel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

LimitsEntryDialog::LimitsEntryDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("提示"));
    auto *form = new QFormLayout;
    upper = new QLineEdit(this);
    lower = new QLineEdit(this);
    form->addRow(QStringLiteral("库存上限"), upper);
    form->addRow(QStringLiteral("库存下限"), lower);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    // The size is fixed only after the layouts are filled, since sizeHint() depends on their
    // contents.
    setFixedSize(sizeHint());
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this);
}

StockLimitsDialog::StockLimitsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("库存上下线设置"));
    resize(900, 560);
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *h = new QHBoxLayout(box);
    h->addWidget(new QLabel(QStringLiteral("商品编号或名称或型号"), box));
    goods = new QLineEdit(box);
    h->addWidget(goods);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    oneButton = new QPushButton(QStringLiteral("单个设置库存上下限"), this);
    batchButton = new QPushButton(QStringLiteral("批量设置库存上下限"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    allBox = new QCheckBox(QStringLiteral("全选"), this);
    auto *buttons = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{findButton, oneButton, batchButton, backButton, allBox}) buttons->addWidget(w);
    buttons->addStretch();

    // The dialog has to be the model's parent: the model shows a failed tick over its parent
    // widget.
    rows = new StockLimitsModel(server(), this);
    grid = new QTableView(this);
    grid->setModel(rows);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // This blocks typing into cells only; the check boxes of the mark column still react to
    // clicks.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are of one height: the view need not measure each to scroll.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(grid, 1);

    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(oneButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { setOne(); }); });
    connect(batchButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { setMarked(); }); });
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is sent for the user's clicks but not for setChecked(), so query() can untick the
    // box without starting selectAll() through the signal.
    connect(allBox, &QCheckBox::clicked, this, [this](bool on) { guarded(this, [&] { selectAll(on); }); });
    setUpEnterKeys(this);
}

// The first listing waits until the dialog is shown. The flag keeps later show events from running
// query() again, which would clear the marks, and it is set first so that a failed query is not
// repeated on its own.
void StockLimitsDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    guarded(this, [&] { query(); });
}

// Resetting the model drops the current index. The first row is made current again because
// setOne() and setMarked() do nothing without one.
void StockLimitsDialog::reopen(const QString &goods)
{
    rows->open(goods);
    if (rows->rowCount() > 0) grid->setCurrentIndex(rows->index(0, StockLimitsModel::Code));
}

// Marks are cleared on the server before the rows are read, so the new listing arrives without
// ticks.
void StockLimitsDialog::query()
{
    if (allBox->isChecked()) {
        allBox->setChecked(false);
        selectAll(false);
    }
    // A new query starts with none of this workstation's rows marked.
    StockQueries::markAllStockRows(server(), false);
    reopen(goods->text());
}

// An empty listing changes nothing, on the server either. The marking call takes no goods text, so
// marks are not confined to the listing; setMarked() narrows them later.
void StockLimitsDialog::selectAll(bool marked)
{
    if (rows->rowCount() == 0) return;
    StockQueries::markAllStockRows(server(), marked);
    // The loaded rows show the mark as written; nothing else of them changed.
    rows->showAllMarked(marked);
    grid->setCurrentIndex(rows->index(0, StockLimitsModel::Code));
}

// Offers the limits of the given row as a starting point. On cancel it returns false and leaves
// both references untouched.
bool StockLimitsDialog::ask(double &upper, double &lower, int row)
{
    LimitsEntryDialog dlg(this);
    dlg.upper->setText(quantityText(rows->at(row).upper));
    dlg.lower->setText(quantityText(rows->at(row).lower));
    if (runDialog(dlg) != QDialog::Accepted) return false;
    upper = ReadTypedNumber(dlg.upper->text(), QStringLiteral("库存上限"));
    lower = ReadTypedNumber(dlg.lower->text(), QStringLiteral("库存下限"));
    return true;
}

// The row must be both current and ticked. The write goes by its iid, so other marked rows keep
// their limits.
void StockLimitsDialog::setOne()
{
    const int row = grid->currentIndex().row();
    if (row < 0 || row >= rows->rowCount()) return;
    if (!rows->at(row).marked) {
        Prompt::info(this, QStringLiteral("请先钩选一条记录！"));
        return;
    }
    double upper = 0, lower = 0;
    if (!ask(upper, lower, row)) return;
    StockQueries::setLimits(server(), rows->at(row).iid, upper, lower);
    // Only this row changed: it is read again, the others stay as shown.
    if (!rows->reread(row)) reopen(rows->goods());
}

void StockLimitsDialog::setMarked()
{
    const int row = grid->currentIndex().row();
    if (row < 0 || row >= rows->rowCount()) return;
    // The server is asked because a marked row may lie on a page not loaded yet.
    if (!StockQueries::anyStockRowMarked(server())) {
        Prompt::info(this, QStringLiteral("至少要钩选一条记录！"));
        return;
    }
    double upper = 0, lower = 0;
    if (!ask(upper, lower, row)) return;
    // The rows listed, loaded or not yet: the text of the listing, not the box's.
    StockQueries::setMarkedLimits(server(), rows->goods(), upper, lower);
    reopen(rows->goods());
}
