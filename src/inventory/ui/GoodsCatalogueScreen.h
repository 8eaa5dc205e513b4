/*
 * Pairs a category tree with a grid of goods; one stored query decides which goods are listed and
 * is run again after goods are saved, imported or deleted.
 */
#pragma once

#include "core/ui/WorkScreen.h"
#include "inventory/Goods.h"

#include <functional>

class CategoryPanel;
class QAction;
class QPushButton;
class QTableWidget;

// TFormspgl ("商品管理"): the goods catalogue by category, with the category
// commands in the tree's context menu.
class GoodsCatalogueScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit GoodsCatalogueScreen(QWidget *parent = nullptr);

    CategoryPanel *categories() const { return panel_; }
    QTableWidget *grid() const { return grid_; }
    QPushButton *button(const QString &caption) const;
    QAction *action(const QString &caption) const;
    std::optional<GoodsRecord> current() const;

    void addGoods();
    void editGoods();
    void deleteGoods();
    void deleteAllListed();
    void exportGrid();
    void importGoods();
    void search();
    void addCategory(bool child);
    void deleteCategory();
    void renameCategory();

private:
    // list() replaces the stored query and runs it; reload() only repeats it.
    void list(const std::function<QList<GoodsRecord>()> &source);
    void reload();

    CategoryPanel *panel_;
    QTableWidget *grid_;
    // Must own what it captures, since it runs long after the call that set it.
    std::function<QList<GoodsRecord>()> source_;
    // In the order of the query, which a sorted grid need not share.
    QList<GoodsRecord> rows_;
    QList<QAction *> actions_;
};
