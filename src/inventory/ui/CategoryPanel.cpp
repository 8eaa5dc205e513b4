/*
 * Shows the category tree and keeps a copy of the current node and its parent for the screens
 * around it. Selection changes and renames both go through follow(), which rebuilds that copy,
 * while clicks are reported separately through onClicked.
 */
#include "inventory/ui/CategoryPanel.h"

#include "core/DataModule.h"
#include "core/ui/Prompt.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

CategoryPanel::CategoryPanel(QWidget *parent) : QWidget(parent), tree_(new QTreeWidget(this))
{
    tree_->setHeaderHidden(true);
    tree_->setToolTip(QStringLiteral("鼠标右键有新增修改功能"));
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(0, Qt::AscendingOrder);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(tree_);
    // Must exist before the handlers below are connected and before refill() runs, since they all
    // dereference it.
    utils_ = std::make_unique<TreeUtils>(tree_, DataModule::instance().server(), CategoryTableDef::goods(),
                                         QStringLiteral("所有"));
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { follow(); });
    // A rename keeps the node chosen, under its new caption.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (item == tree_->currentItem()) follow();
    });
    connect(tree_, &QTreeWidget::itemClicked, this, [this] {
        if (!utils_->root()) return;
        if (utils_->SelectedCaption().isEmpty()) {
            Prompt::info(this, QStringLiteral("请先选择一个区域!"));
            return;
        }
        if (onClicked) onClicked(utils_->SelectedId());
    });
    refill();
}

CategoryPanel::~CategoryPanel() = default;

void CategoryPanel::refill()
{
    // Cleared before the fill, not after: if filling makes an item current, follow() sets the new
    // node, and a later clearing would wipe it.
    current_ = CategoryNode{};
    utils_->StartFill();
}

void CategoryPanel::follow()
{
    QTreeWidgetItem *item = tree_->currentItem();
    if (!item) {
        current_ = CategoryNode{};
        return;
    }
    // For a top-level item parent() is null, and NodeInfo is asked with that too.
    const NodeData parent = utils_->NodeInfo(item->parent());
    current_ = CategoryNode{utils_->SelectedCaption(), utils_->SelectedId(), parent.caption, parent.id};
}
