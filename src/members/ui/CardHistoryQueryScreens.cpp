/*
 * Three query screens: card returns, lost cards and reissued cards. Each constructor builds its
 * condition box, buttons and grid with the helpers labelled and frame. Its query method then
 * passes the typed conditions to CardQueries, fills the grid and shows a message when nothing was
 * found. No screen queries on opening; the user starts it with the 查询 button.
 */
#include "members/ui/CardHistoryQueryScreens.h"

#include "core/DataModule.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/TextGrid.h"
#include "members/CardQueries.h"
#include "members/ui/CardUi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
using C = TextGrid::Column;
// Each entry starts with the field name in the rows and the heading shown. The constructor makes
// the grid from this list and query fills it from the same one, so a column is added or moved here
// alone.
const QList<C> kReturnColumns{{"khkh", "客户卡号"}, {"khmc", "名称"}, {"tkje", "金额", false, true},
                              {"sfcsk", "是否次数卡"}, {"tkrq", "日期"}, {"czy", "操作员"}};
const QList<C> kLossColumns{{"khkh", "卡号"}, {"sfzh", "姓名"}, {"gsflag", "挂失标志", true}};
const QList<C> kReissueColumns{{"ybh", "原卡号"}, {"xbh", "换后卡号"}, {"khmc", "姓名"}, {"ye", "换卡时余额", false, true}, {"hkrq", "换卡日期"}};

// Query box on top, buttons, grid below.
QVBoxLayout *frame(QWidget *screen, QWidget *box, QList<QPushButton *> buttons, int helpTopic, QTableWidget *grid)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *b : buttons) row->addWidget(b);
    row->addWidget(Help::button(screen, helpTopic, QStringLiteral("帮助&H")));
    row->addStretch();
    // This installs the screen's only layout, so a caller must not set another. It is returned so
    // that ReturnQueryScreen can add its status bar below the grid.
    auto *v = new QVBoxLayout(screen);
    v->addWidget(box);
    v->addLayout(row);
    v->addWidget(grid, 1);
    return v;
}

// Puts the label in column col and the box in col + 1 of row 0. One pair takes two columns, which
// is why the reissue screen passes 0 and then 2.
QLineEdit *labelled(QGroupBox *box, QGridLayout *g, const QString &label, int col)
{
    auto *e = new QLineEdit(box);
    g->addWidget(new QLabel(label, box), 0, col);
    g->addWidget(e, 0, col + 1);
    return e;
}
}

ReturnQueryScreen::ReturnQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("退卡查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    cardBox = labelled(box, g, QStringLiteral("卡号"), 0);
    all = new QRadioButton(QStringLiteral("所有"), box);
    storedValue = new QRadioButton(QStringLiteral("储值卡"), box);
    count = new QRadioButton(QStringLiteral("次数卡"), box);
    // One of the three is ticked from the start, so an untouched screen asks for Kind::All.
    all->setChecked(true);
    QueryPanel::putTogether(g, {all, storedValue, count}, 0, 2, 3);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    grid = TextGrid::make(this, kReturnColumns);
    auto *v = frame(this, box, {findButton, backButton}, 41, grid);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The value labels come in the order of the captions, so index 0 is the record count and index
    // 1 the amount.
    const auto values = StatusPairs::add(status, {QStringLiteral("总记录数"), QStringLiteral("总金额")}, QString(), 100);
    rowCount = values[0];
    total = values[1];
    v->addWidget(status);
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
}

void ReturnQueryScreen::query()
{
    // Anything but a ticked 储值卡 or 次数卡 counts as all kinds.
    const auto kind = storedValue->isChecked() ? CardQueries::Kind::StoredValue
                                               : count->isChecked() ? CardQueries::Kind::Count : CardQueries::Kind::All;
    const CardQueries::ReturnList l = CardQueries::returns(server(), cardBox->text(), kind);
    // Filled before the test for an empty list, so the grid already matches the result when the
    // message appears.
    TextGrid::fill(grid, kReturnColumns, l.rows);
    if (l.rows.isEmpty()) {
        Prompt::info(this, cardBox->text().isEmpty() ? QStringLiteral("没有您需要查询的数据")
                                                     : QStringLiteral("没有您需查询的数据"));
        return;
    }
    rowCount->setText(QString::number(l.rows.size()));
    // The total arrives with the list from CardQueries; it is not added up from the grid.
    total->setText(l.total.shown());
}

LossQueryScreen::LossQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("挂失查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    cardBox = labelled(box, g, QStringLiteral("卡号"), 0);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    grid = TextGrid::make(this, kLossColumns);
    // The returned layout can be ignored here, as it already belongs to the screen.
    frame(this, box, {findButton, backButton}, 45, grid);
    // Enter in the card box only moves to the query button and does not start the query. qOverload
    // picks the setFocus without arguments, since QWidget has two.
    connect(cardBox, &QLineEdit::returnPressed, findButton, qOverload<>(&QWidget::setFocus));
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
}

void LossQueryScreen::query()
{
    const Rows rows = CardQueries::lostCards(server(), cardBox->text());
    TextGrid::fill(grid, kLossColumns, rows);
    if (rows.isEmpty()) {
        Prompt::info(this, QStringLiteral("没有您需要查询的数据"), QStringLiteral("系统"));
        // Back to the card box once the message is closed, ready for another number.
        cardBox->setFocus();
    }
}

ReissueQueryScreen::ReissueQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("补卡查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    oldBox = labelled(box, g, QStringLiteral("原卡号"), 0);
    nameBox = labelled(box, g, QStringLiteral("姓名"), 2);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    grid = TextGrid::make(this, kReissueColumns);
    frame(this, box, {findButton, backButton}, 37, grid);
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
}

void ReissueQueryScreen::query()
{
    // Both boxes go over as typed, even when empty; what an empty one means is decided in
    // CardQueries::reissues.
    const Rows rows = CardQueries::reissues(server(), oldBox->text(), nameBox->text());
    TextGrid::fill(grid, kReissueColumns, rows);
    if (rows.isEmpty()) Prompt::info(this, QStringLiteral("没有找到您需要的数据!"));
}
