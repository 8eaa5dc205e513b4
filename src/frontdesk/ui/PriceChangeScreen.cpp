/*
 * Finds charge items by name, code and class and raises or lowers their sale or cost price by a
 * percentage. search() loads the matches into rows_ and the grid, and apply() hands exactly those
 * rows to ChargeItems::changePrices, so a search has to come first. The direction buttons decide
 * which percentage box is enabled and read; showDirection() keeps them in step.
 */
#include "frontdesk/ui/PriceChangeScreen.h"

#include "core/TypedNumber.h"
#include "core/DataModule.h"
#include "core/ui/CommonUi.h"
#include "core/ui/GridCells.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// An item without a price gets an empty cell, which keeps it apart from a price of zero.
QString priceChangePlain(const std::optional<Money> &m) { return m ? GridCells::priceText(*m) : QString(); }
}

PriceChangeScreen::PriceChangeScreen(QWidget *parent) : WorkScreen(QStringLiteral("收费项目价格批量调整"), parent)
{
    name_ = new QLineEdit(this);
    code_ = new QLineEdit(this);
    dl_ = new QComboBox(this);
    xl_ = new QComboBox(this);
    kind_ = new QComboBox(this);
    kind_->addItems({QStringLiteral("销售价"), QStringLiteral("成本价"), QString()});
    up_ = new QRadioButton(QStringLiteral("上调"), this);
    down_ = new QRadioButton(QStringLiteral("下调"), this);
    up_->setChecked(true);
    upPercent_ = new QLineEdit(this);
    downPercent_ = new QLineEdit(this);
    installNumericKeyFilter(upPercent_);
    installNumericKeyFilter(downPercent_);
    upLabel_ = new QLabel(QStringLiteral("查询出来数据上调"), this);
    downLabel_ = new QLabel(QStringLiteral("查询出来数据下调"), this);
    whole_ = new QCheckBox(QStringLiteral("取整数值"), this);
    whole_->setChecked(true);
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    auto *start = new QPushButton(QStringLiteral("开始调整"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);

    // Three boxes to a line and the buttons below them: beside the navigation
    // bar a 1024-wide screen has no room for more.
    auto *box = new QGridLayout;
    box->addWidget(new QLabel(QStringLiteral("项目名称"), this), 0, 0);
    box->addWidget(name_, 0, 1);
    box->addWidget(new QLabel(QStringLiteral("大类"), this), 0, 2);
    box->addWidget(dl_, 0, 3);
    box->addWidget(new QLabel(QStringLiteral("小类"), this), 0, 4);
    box->addWidget(xl_, 0, 5);
    box->addWidget(new QLabel(QStringLiteral("拼音检索码"), this), 1, 0);
    box->addWidget(code_, 1, 1);
    box->addWidget(new QLabel(QStringLiteral("调整类型"), this), 1, 2);
    box->addWidget(kind_, 1, 3);
    box->addWidget(new QLabel(QStringLiteral("调整方式"), this), 1, 4);
    auto *direction = new QHBoxLayout;
    direction->addWidget(up_);
    direction->addWidget(down_);
    direction->addWidget(whole_);
    box->addLayout(direction, 1, 5);
    // Puts a "%" caption behind a percentage box; the returned layout gets its owner when it is
    // added to the grid.
    const auto percent = [this](QLineEdit *e) {
        auto *l = new QHBoxLayout;
        l->addWidget(e);
        l->addWidget(new QLabel(QStringLiteral("%"), this));
        return l;
    };
    box->addWidget(upLabel_, 2, 0);
    box->addLayout(percent(upPercent_), 2, 1);
    box->addWidget(downLabel_, 2, 2);
    box->addLayout(percent(downPercent_), 2, 3);
    auto *actions = new QHBoxLayout;
    for (QPushButton *b : {find, start, back}) actions->addWidget(b);
    actions->addWidget(Help::button(this, 4, QStringLiteral("帮助&H")));
    actions->addStretch();
    box->addLayout(actions, 3, 0, 1, 6);

    grid_ = new QTableWidget(0, 8, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("大类"),
                                      QStringLiteral("小类"), QStringLiteral("单位"), QStringLiteral("成本单价"),
                                      QStringLiteral("销售单价"), QStringLiteral("拼音检索码")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(box);
    layout->addWidget(grid_, 1);

    // The two radio buttons share a parent and exclude each other, so up_ toggles on a switch in
    // either direction and one connection is enough.
    connect(up_, &QRadioButton::toggled, this, [this] { showDirection(); });
    connect(find, &QPushButton::clicked, this, [this] { guarded(this, [this] { search(); }); });
    connect(start, &QPushButton::clicked, this, [this] { guarded(this, [this] { apply(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    // up_ was checked before the connection existed, so the first state of the percentage boxes is
    // set by hand.
    showDirection();
    // The empty first entry of each box stands for no class chosen.
    guarded(this, [this] {
        dl_->addItem(QString());
        dl_->addItems(ChargeItems::bigClasses(server()));
        xl_->addItem(QString());
        xl_->addItems(ChargeItems::smallClasses(server()));
    });
}

// Clears and disables the percentage box of the direction not chosen. A figure typed for "上调" is
// therefore gone after switching to "下调" and back.
void PriceChangeScreen::showDirection()
{
    const bool up = up_->isChecked();
    (up ? downPercent_ : upPercent_)->clear();
    upPercent_->setEnabled(up);
    upLabel_->setEnabled(up);
    downPercent_->setEnabled(!up);
    downLabel_->setEnabled(!up);
}

void PriceChangeScreen::refresh()
{
    // The filter is filled by position: name, big class, small class, code. Reordering the fields
    // of ChargeItemFilter would swap the conditions without a compile error, since the values
    // passed here are strings.
    rows_ = ChargeItems::find(server(), ChargeItemFilter{name_->text().trimmed(), dl_->currentText(),
                                                         xl_->currentText(), code_->text().trimmed()});
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        const ChargeItemRow &i = rows_[r];
        const QStringList cells{QString::number(i.xh), i.xmmc, i.dl, i.xl, i.dw, priceChangePlain(i.cbdj), priceChangePlain(i.yhhdj), i.Pyjsm};
        for (int c = 0; c < cells.size(); ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    GridCells::alignAsMoney(grid_, {5, 6});
}

// Without a match the grid and rows_ are left empty, which also makes a following apply() do
// nothing.
bool PriceChangeScreen::search()
{
    refresh();
    if (!rows_.isEmpty()) return true;
    Prompt::info(this, QStringLiteral("没有查询到您需要的数据！"));
    return false;
}

// Works on the rows of the last search, not on what the filter boxes say now. Editing a filter
// without pressing "查询" does not change which items are adjusted.
void PriceChangeScreen::apply()
{
    if (rows_.isEmpty()) return;
    const bool up = up_->isChecked();
    // Reads the box of the chosen direction; the other one was cleared by showDirection().
    const QString typed = (up ? upPercent_ : downPercent_)->text().trimmed();
    if (typed.isEmpty()) {
        refuseAt(this, up ? upPercent_ : downPercent_, up ? QStringLiteral("上调百分比不能为空！") : QStringLiteral("下调百分比不能为空！"));
        return;
    }
    if (kind_->currentIndex() < 0) {
        refuseAt(this, kind_, QStringLiteral("请选择调整类型！"));
        return;
    }
    const double percent = ReadTypedNumber(typed, QString());
    // The direction becomes the sign of the percentage: 10 typed under "上调" is passed as 10, under
    // "下调" as -10. "成本价" selects the cost price, other text the sale price.
    ChargeItems::changePrices(server(), rows_,
                              kind_->currentText() == QStringLiteral("成本价") ? ChargeItems::PriceKind::Cost
                                                                              : ChargeItems::PriceKind::Sale,
                              up ? percent : -percent, whole_->isChecked());
    // Reads the items again, so the grid shows the stored prices and another adjustment is handed
    // the new rows. This uses the filter boxes as they are now, so the list can differ from the
    // one just adjusted.
    refresh();
}
