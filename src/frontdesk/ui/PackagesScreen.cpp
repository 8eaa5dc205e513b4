/*
 * Shows the packages on the left and the items of the clicked one on the right, and lets the
 * operator add or delete either. reload() reads the packages into rows_ and empties the item side;
 * showItems() then fills itemRows_ and remembers the package's name in shownPackage_. Grid row
 * numbers index these lists, so a grid and its list are refilled together.
 */
#include "frontdesk/ui/PackagesScreen.h"

#include "core/DataModule.h"
#include "core/ui/GridCells.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"
#include "frontdesk/ui/PackageEditorDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Read-only grid with single row selection; the titles set the number of columns, and the cell
// lists below follow their order.
QTableWidget *packagesGrid(QWidget *parent, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}
}

PackagesScreen::PackagesScreen(QWidget *parent) : WorkScreen(QStringLiteral("套餐设置"), parent)
{
    packages_ = packagesGrid(this, {QStringLiteral("套餐名称"), QStringLiteral("人数"), QStringLiteral("提成金额")});
    items_ = packagesGrid(this, {QStringLiteral("项目名称"), QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("优惠单价"),
                         QStringLiteral("登记日期")});
    auto *add = new QPushButton(QStringLiteral("新增套餐"), this);
    auto *removePackage = new QPushButton(QStringLiteral("删除套餐"), this);
    auto *removeItem = new QPushButton(QStringLiteral("删除一条记录"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    auto *tools = new QHBoxLayout;
    for (QPushButton *b : {add, removePackage, removeItem, back}) tools->addWidget(b);
    tools->addWidget(Help::button(this, 5, QStringLiteral("帮助&H")));
    tools->addStretch();
    auto *grids = new QHBoxLayout;
    grids->addWidget(packages_, 1);
    grids->addWidget(items_, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(grids, 1);

    // Items follow a mouse click on a package; moving the current row with the keyboard leaves the
    // item grid as it was.
    connect(packages_, &QTableWidget::cellClicked, this, [this](int row) { guarded(this, [&] { showItems(row); }); });
    connect(add, &QPushButton::clicked, this, [this] { guarded(this, [this] { openEditor(); }); });
    connect(removePackage, &QPushButton::clicked, this, [this] { guarded(this, [this] { deletePackage(); }); });
    connect(removeItem, &QPushButton::clicked, this, [this] { guarded(this, [this] { deleteItem(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    guarded(this, [this] { reload(); });
}

void PackagesScreen::reload()
{
    rows_ = Packages::list(server());
    packages_->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        const QStringList cells{rows_[r].tcmc, QString::number(rows_[r].zrs), GridCells::moneyText(Money::fromDouble(rows_[r].tcje))};
        for (int c = 0; c < cells.size(); ++c) packages_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    GridCells::alignAsMoney(packages_, {1, 2});
    // The item side is emptied because the package it showed may be gone or changed after a
    // reload.
    itemRows_.clear();
    shownPackage_.clear();
    items_->setRowCount(0);
}

void PackagesScreen::showItems(int packageRow)
{
    // Guards rows_ against a row number outside the list; the items shown before then stay.
    if (packageRow < 0 || packageRow >= rows_.size()) return;
    shownPackage_ = rows_[packageRow].tcmc;
    itemRows_ = Packages::items(server(), shownPackage_);
    items_->setRowCount(int(itemRows_.size()));
    for (int r = 0; r < itemRows_.size(); ++r) {
        const PackageItemRow &i = itemRows_[r];
        const QStringList cells{i.xmmc, i.dw, QString::number(i.sl), GridCells::priceText(i.yfhdj),
                                i.djrq.toString(QStringLiteral("yyyy-MM-dd"))};
        for (int c = 0; c < cells.size(); ++c) items_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    GridCells::alignAsMoney(items_, {2, 3});
}

void PackagesScreen::openEditor()
{
    PackageEditorDialog editor(this);
    // The editor stores each change as it is made, so the list is read again however the dialog
    // was left.
    runDialog(editor);
    reload();
}

void PackagesScreen::deletePackage()
{
    const int r = packages_->currentRow();
    if (rows_.isEmpty() || r < 0) return;
    // The name is copied before the question is asked and identifies the package for removal.
    const QString name = rows_[r].tcmc;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除套餐为：") + name + QStringLiteral("的记录吗？"))) return;
    Packages::removePackage(server(), name);
    reload();
}

void PackagesScreen::deleteItem()
{
    const int r = items_->currentRow();
    if (itemRows_.isEmpty() || r < 0) return;
    const QString item = itemRows_[r].xmmc;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除项目名称为：") + item + QStringLiteral("的记录吗？"))) return;
    // Deletes by package and item name, whereas the editor passes the iid of the row.
    Packages::removeItem(server(), shownPackage_, item);
    // showItems() assigns shownPackage_ again, so the loop compares with a copy. The packages are
    // not reloaded, which keeps the current package row.
    const QString shown = shownPackage_;
    for (int p = 0; p < rows_.size(); ++p)
        if (rows_[p].tcmc == shown) showItems(p);
}
