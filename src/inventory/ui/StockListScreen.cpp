/*
 * Lists the stock of goods per branch with two totals, and opens the dialogs that change one row's
 * quantity or the limits. A listing takes one path: read the rows for the two filter boxes, bring
 * the quantity to three decimals, fill the grid, then colour the rows by their status text. The
 * opening stock dialog does not know the list: the screen copies the current row into its boxes
 * and hands it a callback that lists again after a save. Clicking a row stores its goods code in
 * the key shared through StockUi, which later brings the selection back.
 */
#include "inventory/ui/StockListScreen.h"

#include "core/TypedNumber.h"
#include "core/DataModule.h"
#include "core/db/Query.h"
#include "core/ui/DataGrid.h"
#include "core/ui/CommonUi.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/FocusButton.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/RefusedBox.h"
#include "inventory/StockDocument.h"
#include "inventory/StockQueries.h"
#include "inventory/ui/StockLimitsDialog.h"
#include "inventory/ui/StockPickers.h"
#include "inventory/ui/StockUi.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
using C = DataGrid::Column;

// Rewrites the quantity in place as text with three decimals, so "12.5" becomes "12.500". Text
// that is no number, or a missing value, comes out as "0.000". It has to run before the grid is
// filled, because the grid takes its cells from these maps.
void shapeRows(QList<QVariantMap> &rows)
{
    for (QVariantMap &r : rows) {
        r.insert(QStringLiteral("kcsl"), QString::number(r.value(QStringLiteral("kcsl")).toString().toDouble(), 'f', 3));
    }
}
}

// Compares the whole text, so an empty or unknown status falls through to black.
QColor stockStatusColour(const QString &status)
{
    return status == QStringLiteral("过量") ? QColor(Qt::darkGreen) : status == QStringLiteral("不足") ? QColor(Qt::red) : QColor(Qt::black);
}

void colourRowByStatus(QTableWidget *grid, int r, int statusColumn)
{
    // A row without a status cell counts as an empty status and is painted black.
    const QColor c = stockStatusColour(grid->item(r, statusColumn) ? grid->item(r, statusColumn)->text() : QString());
    for (int col = 0; col < grid->columnCount(); ++col)
        if (grid->item(r, col)) grid->item(r, col)->setForeground(c);
}

void colourByStatus(QTableWidget *grid, int statusColumn)
{
    // Has to come before the loop, which reads the row count and the cells as they stand after
    // this call.
    DataGrid::complete(grid);
    for (int r = 0; r < grid->rowCount(); ++r) colourRowByStatus(grid, r, statusColumn);
}

OpeningStockDialog::OpeningStockDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("期初库存管理"));
    auto *form = new QFormLayout;
    auto box = [&](const QString &label, bool editable) {
        auto *e = new QLineEdit(this);
        e->setReadOnly(!editable);
        form->addRow(label, e);
        return e;
    };
    code = box(QStringLiteral("商品编号"), true);
    name = box(QStringLiteral("商品名称"), false);
    spec = box(QStringLiteral("规格"), false);
    unit = box(QStringLiteral("单位"), false);
    branch = box(QStringLiteral("分店名称"), false);
    quantity = box(QStringLiteral("期初数量"), true);
    installNumericKeyFilter(quantity);
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(backButton);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    // The size is fixed only now, when the layouts hold all the boxes and buttons and the hint
    // covers them.
    setFixedSize(sizeHint());
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { save(); }); });
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this);
}

// Leaves the branch box alone; openingStock() fills that one, like the others, right after this
// call.
void OpeningStockDialog::ini()
{
    for (QLineEdit *e : {code, name, spec, unit, quantity}) e->clear();
}

// Checks the two editable boxes in turn and returns at the first empty one with the dialog still
// open. Blanks alone count as empty.
void OpeningStockDialog::save()
{
    if (code->text().trimmed().isEmpty()) {
        refuseAt(this, code, QStringLiteral("商品编号不能为空！"));
        return;
    }
    if (quantity->text().trimmed().isEmpty()) {
        refuseAt(this, quantity, QStringLiteral("期初库存数量不能为空！"));
        return;
    }
    const double q = ReadTypedNumber(quantity->text(), QStringLiteral("期初库存数量"));
    StockQueries::setOpeningStock(server(), code->text(), branch->text(), q);
    // The list is read again before the message appears, so the new quantity already stands behind
    // it. The callback is optional and is skipped when none was set.
    if (saved) saved();
    Prompt::info(this, QStringLiteral("保存成功"));
    accept();
}

StockListScreen::StockListScreen(QWidget *parent) : WorkScreen(QStringLiteral("库存管理"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件(不输入条件则查询所有数据)"), this);
    auto *h = new QHBoxLayout(box);
    h->addWidget(new QLabel(QStringLiteral("商品编号或名称或规格"), box));
    goods = new QLineEdit(box);
    h->addWidget(goods);
    goodsButton = new QPushButton(QStringLiteral(">>>"), box);
    goodsButton->setFixedWidth(36);
    h->addWidget(goodsButton);
    h->addWidget(new QLabel(QStringLiteral("分店名称"), box));
    branch = new QComboBox(box);
    h->addWidget(branch);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    exportButton = new QPushButton(QStringLiteral("导出到Excel"), this);
    openingButton = new QPushButton(QStringLiteral("修改期初库存"), this);
    limitsButton = new QPushButton(QStringLiteral("库存上限下限设置"), this);
    auto *buttons = QueryPanel::buttons(this, {findButton, exportButton, openingButton, limitsButton});

    // The order matters: counted from 0, "kczt" is column 8, the number that query() and
    // reloadRows() hand to colourByStatus(). A column put in before it has to move that number
    // too.
    columns_ = {C{"spbh", "商品编号"}, C{"spmc", "商品名称"}, C{"xhgg", "型号规格"}, C{"dw", "单位"},
                C{"kcsl", "库存数量", true}, C{"jhdj", "单价", true, false, true},     C{"fdmc", "分店名称"}, C{"expr1001", "库存金额", true, true},
                C{"kczt", "库存状态"}};
    grid = DataGrid::make(this, columns_);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    const auto values = StatusPairs::add(status, {QStringLiteral("总数量"), QStringLiteral("总金额")});
    totalQuantity = values[0];
    totalAmount = values[1];
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(grid, 1);
    v->addWidget(status);

    showWhileFocused(goods, goodsButton);
    connect(goodsButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { searchGoods(); }); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { exportList(); }); });
    connect(openingButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { openingStock(); }); });
    connect(limitsButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { limits(); }); });
    connect(grid, &QTableWidget::cellClicked, this, [this](int row, int) {
        const QVariantMap r = DataGrid::rowAt(grid, row);
        // A row that gives no data leaves the earlier key standing. openingStock() uses the key to
        // find the row again once the list has been filled anew.
        if (!r.isEmpty()) StockUi::selectedDocumentKey() = r.value(QStringLiteral("spbh")).toString();
    });
    // The branch box is filled first because query() reads its current text as a filter. The
    // screen thus opens with a list already shown.
    guarded(this, [&] {
        LookupBoxes::fillBranches(branch, server(), true);
        query();
    });
}

// Lists again with the filters now in the boxes, as query() does, but leaves the two totals as
// they are. The opening stock dialog calls it through its saved callback.
void StockListScreen::reloadRows()
{
    StockQueries::Listing l = StockQueries::stockList(server(), goods->text(), branch->currentText());
    shapeRows(l.rows);
    DataGrid::fill(grid, columns_, l.rows);
    colourByStatus(grid, 8);
}

void StockListScreen::query()
{
    StockQueries::Listing l = StockQueries::stockList(server(), goods->text(), branch->currentText());
    shapeRows(l.rows);
    DataGrid::fill(grid, columns_, l.rows);
    colourByStatus(grid, 8);
    // The totals come from the sums delivered with the listing and are not added up from the
    // grid's cells, whose quantities were already rounded to three decimals.
    totalQuantity->setText(quantityText(l.sums.quantity));
    totalAmount->setText(l.sums.amount.shown());
}

void StockListScreen::searchGoods()
{
    // The goods picker's own search, its first page: every record for an empty box.
    const Goods::GoodsPage page = Goods::pickerSearch(server(), goods->text());
    // No match ends here without a message, and the box keeps what was typed.
    if (page.rows.isEmpty()) return;
    // A single match puts its code in the box before the picker opens, so the code stays there
    // even when the picker is cancelled.
    if (page.rows.size() == 1) goods->setText(page.rows.first().spbh);
    if (const auto chosen = StockPickers::goods(this, page))
        goods->setText(chosen->spbh);
}

// Works on the grid's current row. The boxes are filled after ini(), which would otherwise empty
// them again.
void StockListScreen::openingStock()
{
    OpeningStockDialog dlg(this);
    dlg.ini();
    const QVariantMap r = DataGrid::rowAt(grid, grid->currentRow());
    dlg.code->setText(r.value(QStringLiteral("spbh")).toString());
    dlg.name->setText(r.value(QStringLiteral("spmc")).toString());
    dlg.spec->setText(r.value(QStringLiteral("xhgg")).toString());
    dlg.unit->setText(r.value(QStringLiteral("dw")).toString());
    dlg.branch->setText(r.value(QStringLiteral("fdmc")).toString());
    // Without a current row the box starts at "0". Otherwise the three-decimal text is turned back
    // into a number, "12.500" into 12.5, and formatted by quantityText().
    dlg.quantity->setText(r.isEmpty() ? QStringLiteral("0")
                                      : quantityText(r.value(QStringLiteral("kcsl")).toString().toDouble()));
    dlg.saved = [this] { reloadRows(); };
    runDialog(dlg);
    // A save filled the grid anew and so lost the selection; the row is looked up by the goods
    // code last clicked, not by its old position.
    DataGrid::selectByKey(grid, QStringLiteral("spbh"), StockUi::selectedDocumentKey());
}

// The list is queried again however the dialog ends, since rows may have been changed before it
// closed or failed.
void StockListScreen::limits()
{
    {
        StockLimitsDialog dlg(this);
        try {
            runDialog(dlg);
        } catch (...) {
            // The list is refreshed first, then the same exception goes on to the guarded() call
            // around the button's handler.
            query();
            throw;
        }
    }
    query();
}

void StockListScreen::exportList()
{
    // An empty list exports nothing and shows no message.
    if (grid->rowCount() > 0) ExportGridEhToXls(grid);
}
