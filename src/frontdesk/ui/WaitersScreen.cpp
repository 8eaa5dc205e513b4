/*
 * Builds two editable registers, waiters and credit units, on the shared grid of MasterGridScreen.
 * Both work alike: load() fills rows_ from the server, showRow() writes a record into the grid
 * cells, and storeRow() reads the cells back into a copy, which replaces the record only after the
 * server accepts it. Deleting asks first and then reloads, while the credit units can also be
 * searched by name. Button handlers that touch data run inside guarded().
 */
#include "frontdesk/ui/WaitersScreen.h"

#include "core/DataModule.h"
#include "core/ui/CommonUi.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

WaitersScreen::WaitersScreen(QWidget *parent) : MasterGridScreen(QStringLiteral("服务员登记"), parent)
{
    // The order here must follow WaitersScreen::Col, because showRow() and storeRow() address
    // cells by those values. A column inserted in one place alone would put values under the wrong
    // heading.
    setColumns({{QStringLiteral("序号"), Column::ReadOnly},
                {QStringLiteral("姓名")},
                {QStringLiteral("性别"), Column::Text, {QStringLiteral("男"), QStringLiteral("女")}},
                {QStringLiteral("年龄")},
                {QStringLiteral("岗位")},
                {QStringLiteral("部门名称")},
                {QStringLiteral("联系方式")},
                {QStringLiteral("身份证号")},
                {QStringLiteral("拼音检索码")},
                {QStringLiteral("家庭住址")}});
    connect(addButton(QStringLiteral("新增")), &QPushButton::clicked, this, [this] { guarded(this, [this] { addRow(); }); });
    connect(addButton(QStringLiteral("删除")), &QPushButton::clicked, this,
            [this] { guarded(this, [this] { deleteCurrent(); }); });
    connect(addButton(QStringLiteral("保存")), &QPushButton::clicked, this,
            [this] { guarded(this, [this] { saveCurrent(true); }); });
    connect(addButton(QStringLiteral("返回")), &QPushButton::clicked, this, [this] { closeScreen(); });
    tools()->addWidget(Help::button(this, 7, QStringLiteral("帮助&H")));
    tools()->addStretch();
    guarded(this, [this] {
        // Posts and departments are fetched here, while load() fetches the waiters alone, so a
        // reload through it does not refresh these two lists.
        setPicks(ColGw, StaffRegisters::posts(server()));
        setPicks(ColBmmc, StaffRegisters::departments(server()));
        reload();
    });
}

void WaitersScreen::load()
{
    rows_ = StaffRegisters::waiters(server());
}

void WaitersScreen::showRow(int r)
{
    const WaiterRow &w = rows_[r];
    // A number of 0 is shown as an empty cell.
    setText(r, ColXh, w.xh ? QString::number(w.xh) : QString());
    setText(r, ColYgxm, w.Ygxm);
    setText(r, ColYgxb, w.Ygxb);
    // Age is optional, so only a missing value is blank; a recorded 0 would appear as "0", unlike
    // the number column above.
    setText(r, ColNl, w.Nl ? QString::number(*w.Nl) : QString());
    setText(r, ColGw, w.gw);
    setText(r, ColBmmc, w.Bmmc);
    setText(r, ColLxfs, w.lxfs);
    setText(r, ColSfzh, w.Sfzh);
    setText(r, ColPyjsm, w.Pyjsm);
    setText(r, ColJtzz, w.jtzz);
}

std::optional<QString> WaitersScreen::storeRow(int r)
{
    // Edits go into a copy so that save() gets the record as it was and as it is now. ColXh and
    // ColPyjsm are not read back, so what is typed there does not reach the copy.
    WaiterRow w = rows_[r];
    take(r, ColYgxm, w.Ygxm);
    take(r, ColYgxb, w.Ygxb);
    take(r, ColNl, w.Nl);
    take(r, ColGw, w.gw);
    take(r, ColBmmc, w.Bmmc);
    take(r, ColLxfs, w.lxfs);
    take(r, ColSfzh, w.Sfzh);
    take(r, ColJtzz, w.jtzz);
    // A refusal leaves rows_ as it was and its text goes back to the caller; nullopt means the row
    // was stored.
    if (const auto refusal = StaffRegisters::save(server(), rows_[r], w)) return refusal;
    rows_[r] = w;
    return std::nullopt;
}

void WaitersScreen::deleteCurrent()
{
    const int r = grid()->currentRow();
    // Qt gives -1 when the grid has no current cell.
    if (r < 0 || rows_.isEmpty()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除服务员姓名为：") + text(r, ColYgxm) + QStringLiteral("的记录吗？")))
        return;
    // A row added but not yet saved has iid 0 and nothing on the server to remove, so the reload
    // alone discards it.
    if (rows_[r].iid != 0) StaffRegisters::removeWaiter(server(), rows_[r].iid);
    reload();
}

CreditUnitsScreen::CreditUnitsScreen(QWidget *parent) : MasterGridScreen(QStringLiteral("签单单位设置"), parent)
{
    setColumns({{QStringLiteral("签单单位编号")},
                {QStringLiteral("单位名称")},
                {QStringLiteral("打几折/如7.5")},
                {QStringLiteral("备注")}});
    // Discounts are on a scale of ten: 7.5 means paying 75 percent of the price and 10 means
    // paying all of it.
    tools()->addWidget(new QLabel(QStringLiteral("提示：如不打折设置折扣为：10"), this));
    connect(addButton(QStringLiteral("新增")), &QPushButton::clicked, this, [this] { guarded(this, [this] { addRow(); }); });
    connect(addButton(QStringLiteral("删除")), &QPushButton::clicked, this,
            [this] { guarded(this, [this] { deleteCurrent(); }); });
    connect(addButton(QStringLiteral("保存")), &QPushButton::clicked, this,
            [this] { guarded(this, [this] { saveCurrent(true); }); });
    connect(addButton(QStringLiteral("返回")), &QPushButton::clicked, this, [this] { closeScreen(); });
    connect(addButton(QStringLiteral("查询")), &QPushButton::clicked, this, [this] { guarded(this, [this] { findByName(); }); });
    tools()->addWidget(Help::button(this, 6, QStringLiteral("帮助&H")));
    tools()->addStretch();
    guarded(this, [this] { reload(); });
}

void CreditUnitsScreen::load()
{
    rows_ = StaffRegisters::units(server());
}

void CreditUnitsScreen::showRow(int r)
{
    const CreditUnitRow &u = rows_[r];
    setText(r, ColDwbh, u.dwbh);
    setText(r, ColDwmc, u.dwmc);
    // A missing discount stays blank, distinct from a stored 0 or 10.
    setText(r, ColZkd, u.zkd ? QString::number(*u.zkd) : QString());
    setText(r, ColBz, u.bz);
}

std::optional<QString> CreditUnitsScreen::storeRow(int r)
{
    CreditUnitRow u = rows_[r];
    take(r, ColDwbh, u.dwbh);
    take(r, ColDwmc, u.dwmc);
    take(r, ColZkd, u.zkd);
    take(r, ColBz, u.bz);
    if (const auto refusal = StaffRegisters::save(server(), rows_[r], u)) return refusal;
    rows_[r] = u;
    return std::nullopt;
}

void CreditUnitsScreen::deleteCurrent()
{
    const int r = grid()->currentRow();
    if (r < 0 || rows_.isEmpty()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要单位名称为：") + text(r, ColDwmc) + QStringLiteral("的记录吗？"))) return;
    if (rows_[r].iid != 0) StaffRegisters::removeUnit(server(), rows_[r].iid);
    reload();
}

void CreditUnitsScreen::findByName()
{
    const auto name = Prompt::get().input(this, QStringLiteral("提示"), QStringLiteral("  请输入单位名称  "), QString(), false);
    // A cancelled or blank answer ends the search without the not-found message.
    if (!name || name->trimmed().isEmpty()) return;
    // Searches the loaded rows, not the server, and stops at the first whole-name match, ignoring
    // case: "abc" finds "ABC" but not "ABC Ltd". Rows not yet saved are skipped, and a name being
    // edited still matches by its last stored form.
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r].iid != 0 && rows_[r].dwmc.compare(name->trimmed(), Qt::CaseInsensitive) == 0) {
            grid()->setCurrentCell(r, ColDwmc);
            return;
        }
    Prompt::info(this, QStringLiteral("没有找到您需要的记录,请重新输入完整的单位名称"));
}

// Returning true makes Qt drop the event before the grid sees it. Whatever is not dropped goes on
// to the base class filter.
bool CreditUnitsScreen::eventFilter(QObject *o, QEvent *e)
{
    // Only a number reaches the discount cell.
    if (o == grid() && e->type() == QEvent::KeyPress && grid()->currentColumn() == ColZkd) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Keys without text, such as the arrows, and both Enter keys skip the check, so moving
        // through the grid still works from this column. Other keys are judged by their first
        // character.
        if (!k->text().isEmpty() && k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) {
            QChar c = k->text().at(0);
            if (!FilterNumericKey(c)) return true;
        }
    }
    return MasterGridScreen::eventFilter(o, e);
}
