/*
 * Searches the charge items by name, class and pinyin code, shows them in a grid, and exports or
 * deletes from the result. The filter boxes feed ChargeItems::find, and show puts its result into
 * both rows_ and the grid. Export and deletion work from rows_, not from the cell texts, so grid
 * row r must always stand for rows_[r]. Sorting or filtering the grid on its own would break that
 * link.
 */
#include "frontdesk/ui/ChargeItemQueryScreen.h"

#include "core/DataModule.h"
#include "core/spreadsheet/Export2Excel.h"
#include "core/spreadsheet/SheetText.h"
#include "core/ui/GridCells.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// A missing amount leaves the cell empty, which keeps it distinct from an amount of zero.
QString itemQueryPlain(const std::optional<Money> &m) { return m ? GridCells::moneyText(*m) : QString(); }
QString itemQueryPrice(const std::optional<Money> &m) { return m ? GridCells::priceText(*m) : QString(); }
}

ChargeItemQueryScreen::ChargeItemQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("收费项目查询"), parent)
{
    // Made in the order the screen reads, which Tab follows.
    name_ = new QLineEdit(this);
    dl_ = new QComboBox(this);
    xl_ = new QComboBox(this);
    code_ = new QLineEdit(this);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("项目名称"), this));
    filters->addWidget(name_);
    filters->addWidget(new QLabel(QStringLiteral("大类"), this));
    filters->addWidget(dl_);
    filters->addWidget(new QLabel(QStringLiteral("小类"), this));
    filters->addWidget(xl_);
    filters->addWidget(new QLabel(QStringLiteral("拼音检索码"), this));
    filters->addWidget(code_);
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    auto *exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    auto *remove = new QPushButton(QStringLiteral("单条删除"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    // The buttons on a line of their own: beside the navigation bar a
    // 1024-wide screen has no room for them after the boxes.
    auto *actions = new QHBoxLayout;
    for (QPushButton *b : {find, exportButton, remove, back}) actions->addWidget(b);
    actions->addWidget(Help::button(this, 8, QStringLiteral("帮助&H")));
    actions->addStretch();

    grid_ = new QTableWidget(0, 12, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("大类"),
                                      QStringLiteral("小类"), QStringLiteral("单位"), QStringLiteral("成本单价"),
                                      QStringLiteral("销售单价"), QStringLiteral("是否参与库存"),
                                      QStringLiteral("是否参与积分"), QStringLiteral("是否参与折扣"),
                                      QStringLiteral("员工提成/元"), QStringLiteral("拼音检索码")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(actions);
    layout->addWidget(grid_, 1);

    connect(find, &QPushButton::clicked, this, [this] { guarded(this, [this] { search(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { exportList(); }); });
    connect(remove, &QPushButton::clicked, this, [this] { guarded(this, [this] { deleteCurrent(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    // The blank entry goes in first and so becomes the current one, which makes currentText empty
    // until the user picks a class.
    guarded(this, [this] {
        dl_->addItem(QString());
        dl_->addItems(ChargeItems::bigClasses(server()));
        xl_->addItem(QString());
        xl_->addItems(ChargeItems::smallClasses(server()));
    });
}

// The only place that fills rows_ and the grid, so the two stay in step. The grid owns the items
// it is given and deletes the ones they replace.
void ChargeItemQueryScreen::show(const QList<ChargeItemRow> &rows)
{
    rows_ = rows;
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ChargeItemRow &i = rows[r];
        // The order here must follow the header labels. These seven texts fill columns 0 to 6, the
        // three flags 7 to 9, then Ygtc takes 10 and Pyjsm 11.
        const QStringList cells{QString::number(i.xh), i.xmmc, i.dl, i.xl, i.dw, itemQueryPrice(i.cbdj), itemQueryPrice(i.yhhdj)};
        for (int c = 0; c < cells.size(); ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
        int c = int(cells.size());
        for (bool flag : {i.Sfcykc, i.sfcyjf, i.Sfcyyf}) {
            auto *item = new QTableWidgetItem;
            // Leaving out the user-checkable flag keeps the boxes display-only. Switching off the
            // edit triggers does not do that, because a click on a check box is not an edit.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setCheckState(flag ? Qt::Checked : Qt::Unchecked);
            grid_->setItem(r, c++, item);
        }
        grid_->setItem(r, c++, new QTableWidgetItem(itemQueryPlain(i.Ygtc)));
        grid_->setItem(r, c, new QTableWidgetItem(i.Pyjsm));
    }
    // Columns count from 0, so these are the cost price, the selling price and the commission;
    // they have to be adjusted when a column is inserted.
    GridCells::alignAsMoney(grid_, {5, 6, 10});
}

// Returns whether there is anything to work with. On an empty result the grid is cleared and the
// user is told here, so callers need no message of their own.
bool ChargeItemQueryScreen::search()
{
    show(ChargeItems::find(server(), ChargeItemFilter{name_->text().trimmed(), dl_->currentText(), xl_->currentText(),
                                                      code_->text().trimmed()}));
    if (!rows_.isEmpty()) return true;
    Prompt::info(this, QStringLiteral("没有查询到您需要的数据！"));
    return false;
}

void ChargeItemQueryScreen::exportList()
{
    // Searches again first, so the file follows the filters as they stand now and not an older
    // list still in the grid.
    if (!search()) return;
    const QString file = Prompt::get().saveFileName(this, QStringLiteral("另存为"), QStringLiteral("收费项目明细"),
                                                    QStringLiteral("Excel文件(*.xls)"));
    // An empty name means the user cancelled the file dialog.
    if (file.isEmpty()) return;
    // A name picked with its extension does not get a second one.
    const bool hasExtension = file.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive);
    // "list" becomes list.xls and "list.XLS" stays as it is, but "list.xlsx" ends differently and
    // becomes list.xlsx.xls.
    const SheetText::Changes changes =
        ExportRowsToXls(ChargeItems::exportRows(rows_), hasExtension ? file : file + QStringLiteral(".xls"));
    Prompt::info(this, SheetText::withNotes(QStringLiteral("数据已经导出"), changes));
}

void ChargeItemQueryScreen::deleteCurrent()
{
    const int r = grid_->currentRow();
    // currentRow is -1 when no cell is current, for instance before the first search.
    if (rows_.isEmpty() || r < 0) return;
    // A copy, because show replaces rows_ at the end while the name and key are needed throughout.
    const ChargeItemRow item = rows_[r];
    if (!Prompt::ask(this, QStringLiteral("您确定要删除项目名称为： ") + item.xmmc + QStringLiteral("记录吗？"))) return;
    // The stock is looked up only after the first yes, and the second question appears only when
    // the quantity is above zero. Either no ends the deletion with nothing removed.
    if (ChargeItems::stockQuantity(server(), item.xmmc) > 0 &&
        !Prompt::ask(this, QStringLiteral("项目名称为： ") + item.xmmc + QStringLiteral("还有库存数量，您确定要删除吗？")))
        return;
    // A failure is caught here so that the user gets this message; the list is not reloaded and
    // still shows the item.
    try {
        ChargeItems::removeWithStock(server(), item.iid, item.xmmc);
    } catch (const std::exception &) {
        Prompt::info(this, QStringLiteral("数据删除失败！"));
        return;
    }
    // Calls show directly instead of search, so deleting the last match just leaves an empty grid
    // without the message that nothing was found.
    show(ChargeItems::find(server(), ChargeItemFilter{name_->text().trimmed(), dl_->currentText(), xl_->currentText(),
                                                      code_->text().trimmed()}));
}
