/*
 * Shows the charge items in an editable grid and carries each edit back to the database.
 * MasterGridScreen drives the work: it calls load() and showRow() to fill the grid and storeRow()
 * when a changed row is posted, while a check box on a stored row goes through flagFlipped() at
 * once. rows_ matches the grid row for row, and an iid of 0 marks a row that is not stored yet.
 * The columns must be set before the pick lists and the first reload, because both address columns
 * by number.
 */
#include "frontdesk/ui/ChargeItemsScreen.h"

#include "core/ui/GridCells.h"
#include "core/DataModule.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"

#include <QPushButton>
#include <QTableWidget>

namespace {
// An absent price gives an empty cell, so it stays distinct from a price of zero.
QString price(const std::optional<Money> &m) { return m ? GridCells::priceText(*m) : QString(); }
QString amount(const std::optional<Money> &m) { return m ? GridCells::moneyText(*m) : QString(); }
}

db::Database &ChargeItemsScreen::server() { return DataModule::instance().server(); }

ChargeItemsScreen::ChargeItemsScreen(QWidget *parent) : MasterGridScreen(QStringLiteral("收费项目设置"), parent)
{
    // The order must follow Col, because cells and pick lists are addressed by enum number: "大类"
    // stands at position 2, which is ColDl.
    setColumns({{QStringLiteral("序号"), Column::ReadOnly},
                {QStringLiteral("项目名称")},
                {QStringLiteral("大类")},
                {QStringLiteral("小类")},
                {QStringLiteral("单位")},
                {QStringLiteral("成本单价")},
                {QStringLiteral("销售单价")},
                {QStringLiteral("是否参与库存"), Column::Check},
                {QStringLiteral("是否参与积分"), Column::Check},
                {QStringLiteral("是否参与折扣"), Column::Check},
                {QStringLiteral("员工提成/元")},
                {QStringLiteral("拼音检索码")}});
    connect(addButton(QStringLiteral("新增")), &QPushButton::clicked, this, [this] { guarded(this, [this] { addRow(); }); });
    connect(addButton(QStringLiteral("删除")), &QPushButton::clicked, this,
            [this] { guarded(this, [this] { deleteCurrent(); }); });
    // With true, a refused row returns to its stored values, or disappears if it was new. An empty
    // refusal instead leaves the row for the user to finish.
    connect(addButton(QStringLiteral("保存")), &QPushButton::clicked, this,
            [this] { guarded(this, [this] { saveCurrent(true); }); });
    connect(addButton(QStringLiteral("查询")), &QPushButton::clicked, this, [this] { guarded(this, [this] { findByName(); }); });
    connect(addButton(QStringLiteral("返回")), &QPushButton::clicked, this, [this] { closeScreen(); });
    connect(addButton(QStringLiteral("清空项目")), &QPushButton::clicked, this,
            [this] { guarded(this, [this] { clearAll(); }); });
    tools()->addWidget(Help::button(this, 3, QStringLiteral("帮助&H")));
    tools()->addStretch();
    guarded(this, [this] {
        setPicks(ColDl, ChargeItems::bigClasses(server()));
        setPicks(ColXl, ChargeItems::smallClasses(server()));
        setPicks(ColDw, ChargeItems::units(server()));
        reload();
    });
}

void ChargeItemsScreen::showRow(int r)
{
    const ChargeItemRow &i = rows_[r];
    // A number of 0 shows as a blank cell.
    setText(r, ColXh, i.xh ? QString::number(i.xh) : QString());
    setText(r, ColXmmc, i.xmmc);
    setText(r, ColDl, i.dl);
    setText(r, ColXl, i.xl);
    setText(r, ColDw, i.dw);
    setFigure(r, ColCbdj, price(i.cbdj));
    setFigure(r, ColYhhdj, price(i.yhhdj));
    setCheck(r, ColSfcykc, i.Sfcykc);
    setCheck(r, ColSfcyjf, i.sfcyjf);
    setCheck(r, ColSfcyyf, i.Sfcyyf);
    setFigure(r, ColYgtc, amount(i.Ygtc));
    setText(r, ColPyjsm, i.Pyjsm);
}

std::optional<QString> ChargeItemsScreen::storeRow(int r)
{
    // The edits go into a copy, so rows_[r] still holds the previous values for save() to receive
    // beside the new ones. Leaving early, by a refusal or an exception, keeps rows_ unchanged
    // except in the stale case below.
    ChargeItemRow i = rows_[r];
    take(r, ColXmmc, i.xmmc);
    take(r, ColDl, i.dl);
    take(r, ColXl, i.xl);
    take(r, ColDw, i.dw);
    take(r, ColCbdj, i.cbdj);
    take(r, ColYhhdj, i.yhhdj);
    take(r, ColYgtc, i.Ygtc);
    i.Sfcykc = checked(r, ColSfcykc);
    i.sfcyjf = checked(r, ColSfcyjf);
    i.Sfcyyf = checked(r, ColSfcyyf);
    bool stale = false;
    if (const auto refusal = ChargeItems::save(server(), rows_[r], i, &stale)) {
        // A stale row takes over what i holds after save(), and showStored() redraws it and clears
        // its dirty mark. The refusal is still returned so that post() can show it.
        if (stale) {
            rows_[r] = i;
            showStored(r);
        }
        return refusal;
    }
    rows_[r] = i;
    return std::nullopt;
}

void ChargeItemsScreen::flagFlipped(int r, int column, bool value)
{
    ChargeItemRow i = rows_[r];
    const QString flag = column == ColSfcykc ? QStringLiteral("Sfcykc")
                         : column == ColSfcyjf ? QStringLiteral("sfcyjf")
                                               : QStringLiteral("Sfcyyf");
    const auto refusal = ChargeItems::setFlag(server(), i, flag, value);
    // Read again whether or not the change was refused, since flip() redraws the row from rows_
    // afterwards. If no row is found, the box falls back to the value held before.
    if (const auto stored = ChargeItems::findById(server(), i.iid)) rows_[r] = *stored;
    if (refusal && !refusal->isEmpty()) Prompt::info(this, *refusal);
}

void ChargeItemsScreen::findByName()
{
    const auto name = Prompt::get().input(this, QStringLiteral("提示"), QStringLiteral("  请输入项目名称  "), QString(), false);
    if (!name || name->trimmed().isEmpty()) return;
    // Only the whole name matches, ignoring case: "abc" finds "ABC" but not "ABC1". Rows not
    // stored yet are passed over, and the first match wins.
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r].xmmc.compare(name->trimmed(), Qt::CaseInsensitive) == 0 && rows_[r].iid != 0) {
            grid()->setCurrentCell(r, ColXmmc);
            return;
        }
    Prompt::info(this, QStringLiteral("没有找到您需要的记录,请重新输入完整的项目名称"));
}

void ChargeItemsScreen::deleteCurrent()
{
    const int r = grid()->currentRow();
    if (r < 0 || rows_.isEmpty()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除项目名称为：") + text(r, ColXmmc) + QStringLiteral("的记录吗？")))
        return;
    // A row never stored has nothing to remove in the database; the reload alone takes it off the
    // grid.
    if (rows_[r].iid != 0) ChargeItems::remove(server(), rows_[r].iid);
    reload();
}

void ChargeItemsScreen::clearAll()
{
    if (!Prompt::ask(this, QStringLiteral("您确定要清空所有项目记录吗？"))) return;
    ChargeItems::clear(server());
    reload();
}
