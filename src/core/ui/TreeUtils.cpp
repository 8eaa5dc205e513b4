/*
 * Mirrors a category table in a tree widget: each item keeps its row's id under IdRole, and the
 * root carries 0, the parent id of the first level. StartFill reads the table and hangs its rows
 * under the root. Adding, renaming and deleting first run their statement through execute, which
 * turns a DbError into false and a message, and touch the view only on success, so a refused write
 * leaves it unchanged.
 */
#include "core/ui/TreeUtils.h"

#include "core/db/DbError.h"
#include "core/ui/Prompt.h"

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>
#include <stdexcept>

namespace {
constexpr int IdRole = Qt::UserRole;

void expandAll(QTreeWidgetItem *item)
{
    // setExpanded has no effect on an item outside a tree, so the branch must already hang in the
    // view.
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) expandAll(item->child(i));
}

int maxIdBelow(const QTreeWidgetItem *item)
{
    int m = item->data(0, IdRole).toInt();
    for (int i = 0; i < item->childCount(); ++i) m = std::max(m, maxIdBelow(item->child(i)));
    return m;
}
}

TreeUtils::TreeUtils(QTreeWidget *view, db::Database &db, const CategoryTableDef &def, const QString &rootCaption)
    : view_(view), db_(db), def_(def), rootCaption_(rootCaption)
{
}

QTreeWidgetItem *TreeUtils::newItem(const NodeData &d) const
{
    auto *item = new QTreeWidgetItem(QStringList{d.caption});
    item->setData(0, IdRole, d.id);
    QIcon icon;
    QStyle *style = QApplication::style();
    // A selected row is painted with the Selected pixmap, so its folder looks open.
    icon.addPixmap(style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16), QIcon::Normal);
    icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    item->setIcon(0, icon);
    return item;
}

void TreeUtils::StartFill()
{
    view_->clear();
    auto *top = new QTreeWidgetItem(QStringList{rootCaption_});
    top->setData(0, IdRole, 0);
    top->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon));
    view_->addTopLevelItem(top);
    QList<CategoryRow> rows;
    try {
        rows = CategoryTable::load(db_, def_);
    } catch (const std::exception &) {
        // The tree then shows the root only; the screen stays usable.
    }
    // Grouped by parent, so the fill can start at 0 and follow the links down. A row whose parents
    // do not lead to 0 stays out: with 1 under 0, 2 under 1 and 3 under a missing 9, only 1 and 2
    // appear.
    QHash<int, QList<CategoryRow>> children;
    for (const CategoryRow &r : rows) children[r.parent] << r;
    QSet<int> placed{0};
    std::function<void(QTreeWidgetItem *, int)> fill = [&](QTreeWidgetItem *parent, int id) {
        for (const CategoryRow &r : children.value(id)) {
            if (placed.contains(r.id)) continue; // a looping table shows each node once
            placed.insert(r.id);
            QTreeWidgetItem *item = newItem({r.id, r.caption});
            parent->addChild(item);
            fill(item, r.id);
        }
    };
    fill(top, 0);
    expandAll(top);
    if (top->childCount() > 0) top->setExpanded(false);
}

QTreeWidgetItem *TreeUtils::root() const
{
    return view_->topLevelItemCount() > 0 ? view_->topLevelItem(0) : nullptr;
}

int TreeUtils::SelectedId() const
{
    QTreeWidgetItem *item = view_->currentItem();
    return item ? item->data(0, IdRole).toInt() : -1;
}

QString TreeUtils::SelectedCaption() const
{
    QTreeWidgetItem *item = view_->currentItem();
    return item ? item->text(0) : QString();
}

NodeData TreeUtils::NodeInfo(QTreeWidgetItem *node) const
{
    if (!node) node = root();
    if (!node) return {};
    return {node->data(0, IdRole).toInt(), node->text(0)};
}

int TreeUtils::MaxNodeId() const
{
    int m = 0;
    for (int i = 0; i < view_->topLevelItemCount(); ++i) m = std::max(m, maxIdBelow(view_->topLevelItem(i)));
    return m;
}

int TreeUtils::level(const QTreeWidgetItem *node)
{
    int n = 0;
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent()) ++n;
    return n;
}

// Only DbError is caught here. add turns other standard exceptions into false, while RenameNode
// and DeleteNode let them through to the caller.
bool TreeUtils::execute(const std::function<void()> &statement)
{
    message_ = QStringLiteral("执行成功！");
    try {
        statement();
        return true;
    } catch (const db::DbError &e) {
        message_ = QString::fromUtf8(e.what());
        return false;
    }
}

// The new id is one above the highest in view and table together: 12 in the view and 15 in the
// table give 16.
bool TreeUtils::add(const QString &text, QTreeWidgetItem *node, bool child)
{
    try {
        if (!node) node = view_->currentItem();
        if (!node) node = root();
        if (!node) return false;
        // The root is level 0, so a node at level 7 can still get a child at level 8, and a node
        // at 8 gets none.
        if (level(node) >= MaxLevel) {
            Prompt::info(view_, QStringLiteral("最多只能创建8级目录"));
            return false;
        }
        // Ids another workstation stored since the fill are skipped as well.
        const int id = std::max(MaxNodeId(), CategoryTable::maxId(db_, def_)) + 1;
        // The root has no parent item, so a sibling asked for there becomes its child, stored with
        // parent 0.
        const bool isRoot = node == root();
        const int parent = child ? node->data(0, IdRole).toInt() : (isRoot ? 0 : node->parent()->data(0, IdRole).toInt());
        // A DbError has already ended inside execute, so a refused write returns true here and
        // only lastMessage() tells it from a stored one.
        if (!execute([&] { CategoryTable::insert(db_, def_, id, parent, text); })) return true;
        QTreeWidgetItem *item = newItem({id, text});
        if (child || isRoot)
            node->addChild(item);
        else
            node->parent()->addChild(item);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TreeUtils::AddSibling(const QString &text, QTreeWidgetItem *node)
{
    return add(text, node, false);
}

bool TreeUtils::AddChild(const QString &text, QTreeWidgetItem *node)
{
    return add(text, node, true);
}

void TreeUtils::RenameNode(const QString &text, QTreeWidgetItem *node)
{
    if (!node) return;
    const int id = node->data(0, IdRole).toInt();
    if (execute([&] { CategoryTable::rename(db_, def_, id, text); })) node->setText(0, text);
}

bool TreeUtils::DeleteNode(QTreeWidgetItem *node)
{
    if (!node) return false;
    if (node == root()) throw std::runtime_error("禁止删除根节点！");
    const int id = node->data(0, IdRole).toInt();
    if (!execute([&] { CategoryTable::deleteSubtree(db_, def_, id); })) return false;
    // Deleting an item also takes it out of the tree and frees its children, so pointers into the
    // branch are dead afterwards.
    delete node;
    return true;
}
