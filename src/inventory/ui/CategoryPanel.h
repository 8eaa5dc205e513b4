#pragma once

#include "core/ui/TreeUtils.h"

#include <QWidget>
#include <functional>
#include <memory>

class QMenu;
class QTreeWidget;

// The node the goods screens hand on to the editor and the import: its
// caption and id and those of its parent (the root's own for the root).
struct CategoryNode {
    QString caption; // empty until a node is selected
    int id = 0;
    QString parentCaption;
    int parentId = 0;
};

// The goods category tree of the catalogue and the goods picker, over
// jf_qybsp, with the current node kept as those screens use it.
class CategoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit CategoryPanel(QWidget *parent = nullptr);
    ~CategoryPanel() override;

    QTreeWidget *tree() const { return tree_; }
    TreeUtils &utils() { return *utils_; }
    const CategoryNode &current() const { return current_; }
    // Empties the current node and reads the tree again.
    void refill();

    // A click on a node: its id (0 for the root), or -1 with "请先选择一个区域!" shown.
    std::function<void(int nodeId)> onClicked;

private:
    void follow();
    QTreeWidget *tree_;
    std::unique_ptr<TreeUtils> utils_;
    CategoryNode current_;
};
