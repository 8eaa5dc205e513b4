/*
 * Joins the category tree on the left with the goods grid on the right. What the grid lists comes
 * from a stored source function: the first list, a click on a category, a search and the check
 * before deleting a category put in a new one through list(), while saved, imported or deleted
 * goods only make reload() run the present one again. The user therefore keeps the same selection
 * after a change. rows_ holds the records behind the grid, and the goods commands work on them,
 * not on cell texts.
 */
#include "inventory/ui/GoodsCatalogueScreen.h"

#include "core/DataModule.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "inventory/ui/CategoryCaptionDialog.h"
#include "inventory/ui/CategoryNameDialog.h"
#include "inventory/ui/CategoryPanel.h"
#include "inventory/ui/GoodsEditorDialog.h"
#include "inventory/ui/GoodsGrid.h"
#include "inventory/ui/GoodsImportDialog.h"
#include "inventory/ui/GoodsSearchDialog.h"
#include "core/ui/DataGrid.h"
#include "core/ui/QueryPanel.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
using GoodsGrid::Field;
// The order here is the order of the grid's columns. The same list goes to setUp() and fill(), so
// that headings and cells agree.
const QList<GoodsGrid::Column> CatalogueColumns{
    {Field::Code, QStringLiteral("商品编号")},      {Field::Name, QStringLiteral("商品名称")},
    {Field::Spec, QStringLiteral("型号规格 ")},     {Field::Unit, QStringLiteral("单位")},
    {Field::PurchasePrice, QStringLiteral("进货价")}, {Field::SalePrice, QStringLiteral("销售单价")},
    {Field::Pinyin, QStringLiteral("拼音助记符")},  {Field::Remark, QStringLiteral("备注说明")},
    {Field::Stocked, QStringLiteral("是否库存")},   {Field::Discount, QStringLiteral("是否允许打折")},
    {Field::Branch, QStringLiteral("分店名称")}};

}

GoodsCatalogueScreen::GoodsCatalogueScreen(QWidget *parent)
    : WorkScreen(QStringLiteral("商品管理"), parent), panel_(new CategoryPanel(this)), grid_(new QTableWidget(this))
{
    auto *buttons = new QHBoxLayout;
    QueryPanel::addActions(this, buttons,
                           {{QStringLiteral("新增商品"), [this] { addGoods(); }},
                            {QStringLiteral("修改"), [this] { editGoods(); }},
                            {QStringLiteral("删除"), [this] { deleteGoods(); }},
                            {QStringLiteral("导出Excel"), [this] { exportGrid(); }},
                            {QStringLiteral("导入商品"), [this] { importGoods(); }},
                            {QStringLiteral("全部删除"), [this] { deleteAllListed(); }},
                            {QStringLiteral("查询"), [this] { search(); }},
                            {QStringLiteral("返回"), [this] { closeScreen(); }}});
    buttons->addStretch();

    GoodsGrid::setUp(grid_, CatalogueColumns);
    // Sorting by a heading reorders the grid but not rows_, so a grid row number must not be used
    // as an index into rows_. current() takes its index from GoodsGrid::currentIndex instead.
    grid_->setSortingEnabled(true);
    DataGrid::installWheelMovesRow(grid_);
    auto *split = new QSplitter(this);
    split->addWidget(panel_);
    split->addWidget(grid_);
    // Index 1 is the grid: it takes the extra width when the window grows.
    split->setStretchFactor(1, 1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(buttons);
    v->addWidget(split, 1);

    QTreeWidget *tree = panel_->tree();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    // The handler is copied into the connection, because the argument is gone by the time the
    // action fires. The action is also kept in actions_, where action() finds it by caption.
    auto addAction = [&](const QString &caption, const std::function<void()> &handler) {
        QAction *a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, handler] { guarded(this, handler); });
        actions_ << a;
    };
    addAction(QStringLiteral("新增同级类别"), [this] { addCategory(false); });
    addAction(QStringLiteral("新增下一级类别"), [this] { addCategory(true); });
    menu->addSeparator();
    addAction(QStringLiteral("删除类别"), [this] { deleteCategory(); });
    menu->addSeparator();
    addAction(QStringLiteral("编辑类别"), [this] { renameCategory(); });
    connect(tree, &QTreeWidget::customContextMenuRequested, this,
            [menu, tree](const QPoint &p) { menu->popup(tree->viewport()->mapToGlobal(p)); });

    panel_->onClicked = [this](int nodeId) {
        // nodeId is captured by value because source_ keeps the inner function and runs it again
        // on later reloads. The outer capture by reference is used only during this call.
        guarded(this, [&] { list([nodeId] { return Goods::underCategory(server(), nodeId); }); });
    };
    guarded(this, [this] { list([] { return Goods::all(server()); }); });
}

// The caption must match exactly; null when no button has it.
QPushButton *GoodsCatalogueScreen::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption) return b;
    return nullptr;
}

QAction *GoodsCatalogueScreen::action(const QString &caption) const
{
    for (QAction *a : actions_)
        if (a->text() == caption) return a;
    return nullptr;
}

void GoodsCatalogueScreen::list(const std::function<QList<GoodsRecord>()> &source)
{
    // Stored before it is run: if the query throws, rows_ and the grid still hold the previous
    // list, and the next reload() tries the new source.
    source_ = source;
    reload();
}

void GoodsCatalogueScreen::reload()
{
    // Calling an empty std::function would throw, so a missing source counts as no rows.
    rows_ = source_ ? source_() : QList<GoodsRecord>();
    GoodsGrid::fill(grid_, CatalogueColumns, rows_);
}

std::optional<GoodsRecord> GoodsCatalogueScreen::current() const
{
    const int i = GoodsGrid::currentIndex(grid_);
    // Nothing is returned when no row is chosen or the index does not fit the present list, so
    // callers must test the result before using it.
    if (i < 0 || i >= rows_.size()) return std::nullopt;
    return rows_[i];
}

void GoodsCatalogueScreen::addGoods()
{
    // An empty caption is the sign that no node has been selected.
    if (panel_->current().caption.isEmpty()) {
        Prompt::info(this, QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )"));
        return;
    }
    // The dialog can save several goods before it closes, and reload() runs after each save, not
    // once at the end.
    GoodsEditorDialog::openNew(this, panel_->current(), [this] { reload(); });
}

void GoodsCatalogueScreen::editGoods()
{
    if (const auto r = current()) GoodsEditorDialog::openChange(this, *r, [this] { reload(); });
}

void GoodsCatalogueScreen::deleteGoods()
{
    const auto r = current();
    if (!r) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除你选择的这条记录吗？"))) return;
    const QString refusal = Goods::removeOne(server(), *r);
    // Reloaded whether or not the delete was refused, and before the message, so that the user
    // reads the refusal beside the current list.
    reload();
    if (!refusal.isEmpty()) Prompt::info(this, refusal);
}

void GoodsCatalogueScreen::deleteAllListed()
{
    if (rows_.isEmpty()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除全部商品记录吗？"))) return;
    // Hands over the records in rows_, which is what the last source returned: after a search with
    // 12 hits, those 12 records are passed, not the rest of the catalogue.
    const QString refusal = Goods::removeListed(server(), rows_);
    reload();
    if (!refusal.isEmpty()) Prompt::info(this, refusal);
}

void GoodsCatalogueScreen::exportGrid()
{
    if (!rows_.isEmpty()) ExportGridEhToXls(grid_);
}

void GoodsCatalogueScreen::importGoods()
{
    // The import dialog is given the current node, so one has to be chosen first.
    if (panel_->current().caption.isEmpty()) {
        Prompt::info(this, QStringLiteral("请先点击窗体左边类别树型表，选择好类别"));
        return;
    }
    GoodsImportDialog d(panel_->current(), this);
    d.onImported = [this] { reload(); };
    runDialog(d);
}

void GoodsCatalogueScreen::search()
{
    GoodsSearchDialog d(QStringLiteral("输入商品编号或名称或规格或助记符"), this);
    if (runDialog(d) != QDialog::Accepted) return;
    const QString typed = d.textBox()->text();
    const QString branch = d.branchBox()->currentText();
    // The texts are copied out of the dialog because the source runs again on later reloads, when
    // the dialog no longer exists.
    list([typed, branch] { return Goods::search(server(), typed, branch); });
}

void GoodsCatalogueScreen::addCategory(bool child)
{
    QTreeWidget *tree = panel_->tree();
    // A tree without nodes passes this check, so that a first category can be created; AddChild or
    // AddSibling then receives a null node.
    if (tree->topLevelItemCount() > 0 && !tree->currentItem()) {
        Prompt::info(this, QStringLiteral("请先选择一个区域!"));
        return;
    }
    CategoryNameDialog d(panel_->current().caption, panel_->current().parentCaption, this);
    if (runDialog(d) != QDialog::Accepted) return;
    TreeUtils &utils = panel_->utils();
    if (child)
        utils.AddChild(d.nameBox()->text(), tree->currentItem());
    else
        utils.AddSibling(d.nameBox()->text(), tree->currentItem());
}

void GoodsCatalogueScreen::deleteCategory()
{
    QTreeWidget *tree = panel_->tree();
    if (tree->topLevelItemCount() == 0) return;
    QTreeWidgetItem *node = tree->currentItem();
    if (!node) {
        Prompt::info(this, QStringLiteral("请先选择一个区域!"));
        return;
    }
    const int id = panel_->utils().SelectedId();
    // The check goes through list(), so the goods that stand in the way appear in the grid. The
    // grid keeps this category as its source afterwards, also when the user answers no.
    list([id] { return Goods::underCategory(server(), id); });
    if (!rows_.isEmpty()) {
        Prompt::info(this, QStringLiteral("此类别下面还有记录，不能删除！"));
        return;
    }
    if (!Prompt::ask(this, QStringLiteral("你确认要删除\"%1\"吗?").arg(node->text(0)), QStringLiteral("提示"))) return;
    panel_->utils().DeleteNode(node);
}

void GoodsCatalogueScreen::renameCategory()
{
    QTreeWidgetItem *node = panel_->tree()->currentItem();
    if (!node) {
        Prompt::info(this, QStringLiteral("请先选择一个区域!"));
        return;
    }
    CategoryCaptionDialog d(node->text(0), this);
    if (runDialog(d) != QDialog::Accepted) return;
    // The panel listens for changes of the current item's text, which brings its current() node up
    // to the new caption.
    panel_->utils().RenameNode(d.captionBox()->text(), node);
}
