/*
 * Shows the supplier register in a sortable grid and runs the actions on it. Each listing goes
 * through list(), which stores the query as a function and runs it through reload(). Adding,
 * changing, deleting and importing then call reload() again, so the user keeps the search that was
 * last made instead of falling back to the full register.
 */
#include "inventory/ui/SupplierScreen.h"

#include "core/DataModule.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "inventory/ui/GoodsSearchDialog.h"
#include "core/ui/DataGrid.h"
#include "core/ui/QueryPanel.h"
#include "inventory/ui/SupplierEditorDialog.h"
#include "inventory/ui/SupplierGrid.h"
#include "inventory/ui/SupplierImportDialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

SupplierScreen::SupplierScreen(QWidget *parent) : WorkScreen(QStringLiteral("供应商管理"), parent), grid_(new QTableWidget(this))
{
    auto *buttons = new QHBoxLayout;
    QueryPanel::addActions(this, buttons,
                           {{QStringLiteral("新增"), [this] { addSupplier(); }},
                            {QStringLiteral("修改"), [this] { editSupplier(); }},
                            {QStringLiteral("删除"), [this] { deleteSupplier(); }},
                            {QStringLiteral("导出Excel"), [this] { exportGrid(); }},
                            {QStringLiteral("导入供货商"), [this] { importSuppliers(); }},
                            {QStringLiteral("查询"), [this] { search(); }},
                            {QStringLiteral("返回"), [this] { closeScreen(); }}});
    buttons->addStretch();

    SupplierGrid::setUp(grid_, SupplierGrid::Titles::Register);
    // Sorting by a title moves the grid's rows but not rows_, so a grid row number must not index
    // rows_ directly; current() goes through SupplierGrid::currentIndex().
    grid_->setSortingEnabled(true);
    DataGrid::installWheelMovesRow(grid_);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("删除一条供应商")), &QAction::triggered, this,
            [this] { guarded(this, [this] { deleteSupplier(); }); });
    connect(grid_, &QTableWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(grid_->viewport()->mapToGlobal(p)); });
    auto *v = new QVBoxLayout(this);
    v->addLayout(buttons);
    v->addWidget(grid_, 1);
    guarded(this, [this] { list([] { return Suppliers::all(server()); }); });
}

QPushButton *SupplierScreen::button(const QString &caption) const
{
    // The search covers nested children and compares the whole caption; null when none matches.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption) return b;
    return nullptr;
}

void SupplierScreen::list(const std::function<QList<Supplier>()> &source)
{
    // Stored before the query runs, so if that throws, a later reload() retries the new source.
    source_ = source;
    reload();
}

void SupplierScreen::reload()
{
    // An unset source gives an empty grid, since calling an empty std::function would throw.
    rows_ = source_ ? source_() : QList<Supplier>();
    SupplierGrid::fill(grid_, SupplierGrid::Titles::Register, rows_);
}

std::optional<Supplier> SupplierScreen::current() const
{
    const int i = SupplierGrid::currentIndex(grid_);
    if (i < 0 || i >= rows_.size()) return std::nullopt;
    return rows_[i];
}

void SupplierScreen::addSupplier()
{
    SupplierEditorDialog::openNew(this, [this] { reload(); });
}

void SupplierScreen::editSupplier()
{
    if (const auto s = current()) SupplierEditorDialog::openChange(this, *s, [this] { reload(); });
}

void SupplierScreen::deleteSupplier()
{
    // Copied before the question is asked, so the answer applies to the row that was current then.
    const auto s = current();
    if (!s) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除你选择的这条记录吗？"))) return;
    Suppliers::remove(server(), s->iid);
    reload();
}

void SupplierScreen::exportGrid()
{
    if (!rows_.isEmpty()) ExportGridEhToXls(grid_);
}

void SupplierScreen::importSuppliers()
{
    SupplierImportDialog d(this);
    // Set before the dialog runs, so an import finds it in place.
    d.onImported = [this] { reload(); };
    runDialog(d);
}

void SupplierScreen::search()
{
    GoodsSearchDialog d(QStringLiteral("输入供货商编号或名称或助记符"), this);
    if (runDialog(d) != QDialog::Accepted) return;
    const QString typed = d.textBox()->text();
    // typed is captured by value because the function outlives this call and d: reload() runs it
    // again after later edits.
    list([typed] { return Suppliers::search(server(), typed); });
}
