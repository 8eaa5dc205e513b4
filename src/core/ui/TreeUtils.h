#pragma once

#include "core/CategoryTable.h"

#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Database;
}

struct NodeData {
    int id = 0;
    QString caption;
};

// TTreeUtils: binds a tree view to a category table. Every change is written
// to the table at once and shown in the view only when the write succeeded.
// The view is filled on the user-interface thread in one read of the table
// (the categories are few), so no connection or widget crosses threads.
class TreeUtils {
public:
    TreeUtils(QTreeWidget *view, db::Database &db, const CategoryTableDef &def, const QString &rootCaption);

    static constexpr int MaxLevel = 8;

    // Fills the view: the root alone at the top, every level below already
    // open, the root itself closed. A failed read leaves the root and what was
    // read before it.
    void StartFill();

    QTreeWidgetItem *root() const;
    int SelectedId() const;         // -1 without a selection
    QString SelectedCaption() const; // empty without a selection
    // The node's record; the root's when `node` is null.
    NodeData NodeInfo(QTreeWidgetItem *node = nullptr) const;
    int MaxNodeId() const;
    static int level(const QTreeWidgetItem *node);

    // Beside / below `node` (the selected node when null, the root when there
    // is none). False when the level limit refused it ("最多只能创建8级目录" is
    // shown) or an error escaped; a refused write leaves the view as it was and
    // its text in lastMessage().
    bool AddSibling(const QString &text, QTreeWidgetItem *node = nullptr);
    bool AddChild(const QString &text, QTreeWidgetItem *node = nullptr);
    void RenameNode(const QString &text, QTreeWidgetItem *node);
    // Throws std::runtime_error "禁止删除根节点！" for the root. False when the
    // table refused; the view then keeps the branch.
    bool DeleteNode(QTreeWidgetItem *node);

    QString lastMessage() const { return message_; }

private:
    bool add(const QString &text, QTreeWidgetItem *node, bool child);
    QTreeWidgetItem *newItem(const NodeData &d) const;
    bool execute(const std::function<void()> &statement);

    QTreeWidget *view_;
    db::Database &db_;
    CategoryTableDef def_;
    QString rootCaption_;
    QString message_;
};
