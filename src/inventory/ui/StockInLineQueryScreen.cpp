/*
 * Searches stock-in lines by supplier, date, remark, document number and goods, and shows them in
 * one grid with totals. The constructor lays out the boxes and grid, sets the date range and runs
 * the first query. After that the search button calls query() again with whatever the boxes hold,
 * and the export button hands over the grid as last filled.
 */
#include "inventory/ui/StockInLineQueryScreen.h"

#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/FocusButton.h"
#include "inventory/StockDocument.h"
#include "inventory/StockQueries.h"
#include "inventory/ui/StockPickers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
using C = DataGrid::Column;
}

StockInLineQueryScreen::StockInLineQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("入库明细查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    auto edit = [&](const QString &label, int row, int col) {
        auto *e = new QLineEdit(box);
        QueryPanel::put(g, label, e, row, col);
        return e;
    };
    supplier = edit(QStringLiteral("供货商编号或名称"), 0, 0);
    supplierButton = new QPushButton(QStringLiteral(">>>"), box);
    supplierButton->setFixedWidth(36);
    g->addWidget(supplierButton, 0, 2);
    from = new DateBox(box);
    to = new DateBox(box);
    QueryPanel::putDateRange(g, from, to, 0, 3);
    remark = edit(QStringLiteral("备注"), 1, 0);
    number = edit(QStringLiteral("入库单号"), 1, 3);
    goods = edit(QStringLiteral("商品编号或名称或规格"), 1, 5);

    findButton = new QPushButton(QStringLiteral("查询"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = QueryPanel::buttons(this, {findButton, exportButton, backButton});

    // The list is kept as a member because query() passes it to DataGrid::fill() again; grid
    // titles and filled cells must come from the same columns in the same order.
    columns_ = {C{"ddbh", "入库单号"}, C{"khbh", "供货商编号"}, C{"khmc", "供货商名称"}, C{"spbh", "商品编号"},
                C{"spmc", "商品名称"}, C{"xhgg", "型号规格"},   C{"dw", "单位"},         C{"sl", "数量", true},
                C{"dj", "单价", true, false, true},       C{"je", "金额", true, true},         C{"fdmc", "分店名称"},   C{"drq", "日期"},
                C{"bzsm", "备注"},     C{"czy", "操作员"}};
    grid = DataGrid::make(this, columns_);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Labels and returned values share their order: quantity first, amount second.
    const auto values = StatusPairs::add(status, {QStringLiteral("总数量"), QStringLiteral("总金额")});
    totalQuantity = values[0];
    totalAmount = values[1];

    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(grid, 1);
    v->addWidget(status);

    showWhileFocused(supplier, supplierButton);
    connect(supplierButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { searchSupplier(); }); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { exportList(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });

    // The range has to be set before the first query, which reads both date boxes as its limits.
    QueryPanel::setLastDays(from, to, 15);
    guarded(this, [&] { query(); });
}

// Rows and sums come from one listing, so the totals belong to the rows shown. Nothing is written
// to the widgets until the server has answered; a failed query leaves the previous listing in
// place.
void StockInLineQueryScreen::query()
{
    StockQueries::LineFilter f;
    f.partner = supplier->text();
    f.from = from->text();
    f.to = to->text();
    f.remark = remark->text();
    f.number = number->text();
    f.goods = goods->text();
    const StockQueries::Listing l = StockQueries::stockInLineQuery(server(), f);
    DataGrid::fill(grid, columns_, l.rows);
    totalQuantity->setText(quantityText(l.sums.quantity));
    totalAmount->setText(l.sums.amount.shown());
}

// Replaces the typed text with a supplier's name. One match is taken directly and several open the
// picker, where cancelling changes nothing. With no match the focus returns to the supplier box so
// that the text can be corrected; after a choice it moves on to the start date.
void StockInLineQueryScreen::searchSupplier()
{
    const auto rows = StockQueries::suppliers(server(), supplier->text(), false);
    if (rows.isEmpty()) {
        supplier->setFocus();
        return;
    }
    const auto chosen = rows.size() == 1 ? std::optional<QVariantMap>(rows.first()) : StockPickers::supplier(this, rows);
    if (!chosen) return;
    supplier->setText(chosen->value(QStringLiteral("gysmc")).toString());
    from->edit()->setFocus();
}

// An empty grid is not exported.
void StockInLineQueryScreen::exportList()
{
    if (grid->rowCount() > 0) ExportGridEhToXls(grid);
}
