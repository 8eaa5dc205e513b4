/*
 * Gathers tables into one bill for this workstation, shows their consumption lines and total, and
 * hands them to the checkout dialog. Choosing and unchoosing go through FrontCashier with the
 * workstation id ws_, after which the lists are read back from the database. candidateRows_ and
 * chosenRows_ match the two table grids row for row, which is how a double-clicked row leads to
 * its table number. Unchoosing, checkout and refresh first look for tables released by another
 * cashier, since the lists on screen may be out of date.
 */
#include "frontdesk/ui/FrontCashierScreen.h"

#include "admin/OperatorRights.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "core/Workstation.h"
#include "core/db/DbError.h"
#include "core/ui/GridCells.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "frontdesk/BoardRefresh.h"
#include "frontdesk/CheckoutHandOver.h"
#include "frontdesk/RoomFee.h"
#include "frontdesk/ui/CashierDiscountDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString Failed = QStringLiteral("数据操作失败，请核对一下数据，再进行操作！");
const QString DoubleClickHint = QStringLiteral("提示：请双击列表中的记录！");

QTableWidget *cashierGrid(QWidget *parent, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    return g;
}

// Replaces every cell with a new item, which the grid then owns. Colour and alignment belong to
// the items, so they have to be set again after each fill.
void fill(QTableWidget *g, const QList<QStringList> &rows)
{
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) g->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    g->resizeColumnsToContents();
}

QList<QStringList> tableCells(const QList<FrontCashier::TableRow> &rows)
{
    QList<QStringList> cells;
    for (const FrontCashier::TableRow &t : rows) cells << QStringList{t.fjh, t.fjmc};
    return cells;
}

}

FrontCashierScreen::FrontCashierScreen(QWidget *parent) : WorkScreen(QStringLiteral("前台收银管理"), parent)
{
    // Made in the order the screen reads, which Tab follows: the number over the lists first.
    number_ = new QLineEdit(this);
    // A table number such as "A101" or "VIP08" reads whole beside the list's narrow pane.
    number_->setMinimumWidth(number_->fontMetrics().horizontalAdvance(QStringLiteral("VIP0000")) + 16);
    auto *take = new QPushButton(QStringLiteral("确定"), this);
    candidates_ = cashierGrid(this, {QStringLiteral("餐台号"), QStringLiteral("餐台名称")});
    chosen_ = cashierGrid(this, {QStringLiteral("房间号"), QStringLiteral("房间名称")});
    lines_ = cashierGrid(this, {QStringLiteral("序号"), QStringLiteral("餐台号"), QStringLiteral("项目名称"),
                         QStringLiteral("数量/小时"), QStringLiteral("单价"), QStringLiteral("金额"),
                         QStringLiteral("登记时间"), QStringLiteral("记帐人")});
    for (QTableWidget *g : {candidates_, chosen_}) g->setToolTip(DoubleClickHint);
    total_ = new QLabel(this);
    refresh_ = new QPushButton(QStringLiteral("刷新&R"), this);
    checkout_ = new QPushButton(QStringLiteral("结帐 (F7)"), this);
    auto *back = new QPushButton(QStringLiteral("返回 (F5)"), this);
    discount_ = new QPushButton(QStringLiteral("优惠"), this);
    discount_->hide();
    QPushButton *help = Help::button(this, 12, QStringLiteral("帮助&H"));

    auto *left = new QGroupBox(QStringLiteral("待选餐台"), this);
    auto *byNumber = new QHBoxLayout;
    byNumber->addWidget(new QLabel(QStringLiteral("餐台号"), left));
    byNumber->addWidget(number_);
    byNumber->addWidget(take);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addLayout(byNumber);
    leftLayout->addWidget(candidates_, 1);
    leftLayout->addWidget(new QLabel(DoubleClickHint, left));

    auto *middle = new QGroupBox(QStringLiteral("准备结帐餐台"), this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->addWidget(chosen_, 1);
    middleLayout->addWidget(new QLabel(DoubleClickHint, middle));

    auto *right = new QGroupBox(QStringLiteral("消费清单"), this);
    auto *totalRow = new QHBoxLayout;
    totalRow->addStretch();
    totalRow->addWidget(new QLabel(QStringLiteral("合计金额："), right));
    totalRow->addWidget(total_);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(lines_, 1);
    rightLayout->addLayout(totalRow);

    auto *lists = new QHBoxLayout;
    lists->addWidget(left, 1);
    lists->addWidget(middle, 1);
    lists->addWidget(right, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {discount_, refresh_, checkout_, back, help}) buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    // The keys of the hidden pop-up items.
    auto *f7 = new QAction(QStringLiteral("结帐"), this);
    f7->setShortcut(QKeySequence(Qt::Key_F7));
    auto *f5 = new QAction(QStringLiteral("返回"), this);
    f5->setShortcut(QKeySequence(Qt::Key_F5));
    for (QAction *a : {f7, f5}) {
        // The keys work only while the focus is inside this screen, so F5 and F7 stay free for
        // other screens.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // An action's shortcut takes effect only once the action has been added to a widget.
        addAction(a);
    }

    connect(candidates_, &QTableWidget::cellDoubleClicked, this, [this](int row) { guarded(this, [&] { chooseRow(row); }); });
    connect(chosen_, &QTableWidget::cellDoubleClicked, this, [this](int row) { guarded(this, [&] { unchooseRow(row); }); });
    enterActsAsDoubleClick(candidates_);
    enterActsAsDoubleClick(chosen_);
    connect(take, &QPushButton::clicked, this, [this] { guarded(this, [this] { chooseByNumber(); }); });
    connect(number_, &QLineEdit::returnPressed, this, [this] { guarded(this, [this] { chooseByNumber(); }); });
    connect(checkout_, &QPushButton::clicked, this, [this] { guarded(this, [this] { checkout(); }); });
    connect(refresh_, &QPushButton::clicked, this, [this] { guarded(this, [this] { refresh(); }); });
    connect(f7, &QAction::triggered, this, [this] { guarded(this, [this] { checkout(); }); });
    connect(discount_, &QPushButton::clicked, this, [this] { guarded(this, [this] { openDiscount(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    connect(f5, &QAction::triggered, this, [this] { closeScreen(); });

    guarded(this, [this] {
        // The id comes before the first reload because the list queries are made for this
        // workstation.
        ws_ = Workstation::id();
        reloadAll();
    });
    // number_ is also the timer's context object, so the call is dropped if the box is destroyed
    // within the 600 ms.
    QTimer::singleShot(600, number_, [this] { number_->setFocus(); });
}

void FrontCashierScreen::chooseRow(int row)
{
    if (row < 0 || row >= candidateRows_.size()) return;
    choose(candidateRows_[row].fjh);
}

// Looks the typed number up through FrontCashier rather than in the grid, so a table that became
// available after the last reload can be found too. When it is no candidate, offerRelease() gets a
// chance before the "not found" message.
void FrontCashierScreen::chooseByNumber()
{
    const QString typed = number_->text().trimmed();
    if (typed.isEmpty()) {
        refuseAt(this, number_, QStringLiteral("请输入餐台号！"));
        return;
    }
    const auto row = FrontCashier::candidate(server(), ws_, typed);
    if (!row) {
        if (!offerRelease(typed)) Prompt::info(this, QStringLiteral("没有找到此餐台的消费记录！"));
        return;
    }
    // Goes on with the number as the candidate row holds it, not as it was typed.
    choose(row->fjh);
}

// The result tells whether the case was dealt with, not whether the table was released. Declining
// the question or having the release refused also gives true, which keeps the callers from adding
// a message of their own.
bool FrontCashierScreen::offerRelease(const QString &fjh)
{
    const Session &s = Session::current();
    // An operator without this right is not asked at all; the caller then shows its ordinary
    // message.
    if (!OperatorRights::holds(server(), s.OperatorCode, FrontCashier::FrontDeskRight)) return false;
    const auto held = FrontCashier::chosenElsewhere(server(), ws_, fjh);
    if (!held) return false;
    if (!Prompt::ask(this, FrontCashier::releaseQuestion(held->fjmc))) return true;
    const FrontCashier::Refusal refusal =
        FrontCashier::release(server(), ws_, held->fjh, {s.OperatorCode, s.OperatorName, QDateTime::currentDateTime()});
    if (refusal) {
        Prompt::info(this, *refusal);
        return true;
    }
    // choose() comes back here if the table is taken again in the meantime. Each round needs
    // another yes to the question, so the two methods cannot keep calling each other unattended.
    choose(held->fjh);
    return true;
}

void FrontCashierScreen::choose(const QString &fjh)
{
    // Stands outside the try, so an error raised here reaches the caller's guarded() instead of
    // becoming the general failure message.
    const FrontCashier::Moment at{QDateTime::currentDateTime(), Session::current().OperatorName, RoomFee::fullHourMinutes()};
    FrontCashier::Refusal refusal;
    try {
        refusal = FrontCashier::choose(server(), ws_, fjh, at);
    } catch (const db::DbError &) {
        // A database error leaves the lists as they were shown; only success or a refusal leads to
        // the reload below.
        Prompt::warn(this, Failed);
        return;
    }
    if (refusal) {
        // offerRelease() may itself have chosen the table through a nested choose(). The reload
        // below then simply reads the result once more.
        if (!offerRelease(fjh)) Prompt::info(this, *refusal);
        // A table another cashier took leaves this list.
        FrontCashier::listCandidates(server(), ws_);
    }
    // Choosing lists the lines by table, while unchoosing and a full reload list them by key.
    reloadLists(FrontCashier::LineOrder::ByTable);
}

void FrontCashierScreen::unchooseRow(int row)
{
    if (row < 0 || row >= chosenRows_.size()) return;
    // The row number refers to the list as it was on screen. Once a reload has happened it may
    // point to another table, so the action stops and the cashier picks again.
    if (reloadIfReleased()) return;
    FrontCashier::Refusal refusal;
    try {
        refusal = FrontCashier::unchoose(server(), ws_, chosenRows_[row].fjh);
    } catch (const db::DbError &) {
        Prompt::warn(this, Failed);
        return;
    }
    // A refusal does not end the method: the lists are read again so that they show the state that
    // led to it.
    if (refusal) Prompt::info(this, *refusal);
    reloadLists(FrontCashier::LineOrder::ByKey);
}

// Runs in a fixed order: released tables are ruled out, the total is summed, and then lines and
// tables are read fresh from the database rather than taken from the grids. With no lines or no
// tables it ends without a message.
void FrontCashierScreen::checkout()
{
    if (reloadIfReleased()) return;
    // The total emptied when a checkout dialog closed is not a total of
    // nothing: the key, like the button, sums the lines again.
    const Money total = recomputeTotal();
    const QList<FrontCashier::WorkLine> lines = FrontCashier::lines(server(), ws_, FrontCashier::LineOrder::ByKey);
    if (lines.isEmpty()) return;
    const QList<FrontCashier::TableRow> tables = FrontCashier::chosen(server(), ws_);
    if (tables.isEmpty()) return;
    // Asked only after there is something to settle, so an empty bill never brings up this
    // message.
    if (!hasCheckoutDialog()) {
        Prompt::info(this, QStringLiteral("结帐功能还没有安装，不能结帐！"));
        return;
    }
    CheckoutHandOver bill;
    // The first table gives the bill its number and name, while the list below carries all of
    // them. With A101 and A102 chosen in that order, the bill is headed A101 and its tables are
    // both.
    bill.tableNumber = tables.first().fjh;
    bill.tableName = tables.first().fjmc;
    bill.total = total;
    bill.workstation = ws_;
    bill.package = PackageHandOver::current();
    for (const FrontCashier::TableRow &t : tables) bill.tables << t.fjh;
    // Lines are handed over by iid, which ties the bill to exactly the lines read above.
    for (const FrontCashier::WorkLine &l : lines) bill.lines << l.iid;
    openCheckoutDialog(this, bill);
    // A settled bill leaves the lists, one refused because it changed
    // meanwhile shows as it is stored now, and the tables given back or
    // released while the dialog was open can be chosen.
    reloadAll();
    // Has to follow reloadAll(), which writes a fresh total into the same label.
    total_->clear();
}

void FrontCashierScreen::refresh()
{
    // When tables were released, reloadIfReleased() has already reloaded everything, so a second
    // reload is needed only when it returns false.
    if (!reloadIfReleased()) reloadAll();
}

void FrontCashierScreen::openDiscount()
{
    CashierDiscountDialog dialog(this);
    runDialog(dialog);
}

void FrontCashierScreen::reloadAll()
{
    // Has to run before the lists are read, because reloadCandidates() shows what this call
    // prepares.
    FrontCashier::listCandidates(server(), ws_);
    reloadLists(FrontCashier::LineOrder::ByKey);
}

void FrontCashierScreen::reloadLists(FrontCashier::LineOrder order)
{
    // chosenRows_ is renewed here, so a comparison with what the cashier last saw, as in
    // reloadIfReleased(), must come before this call.
    reloadChosen();
    reloadLines(order);
    recomputeTotal();
    reloadCandidates();
}

bool FrontCashierScreen::reloadIfReleased()
{
    // Compares the chosen tables still on screen with the stored state. The result is kept in its
    // own list because reloadAll() overwrites chosenRows_ before the message is built.
    const QList<FrontCashier::TableRow> released = FrontCashier::releasedElsewhere(server(), ws_, chosenRows_);
    if (released.isEmpty()) return false;
    reloadAll();
    Prompt::info(this, FrontCashier::releasedMessage(released));
    return true;
}

void FrontCashierScreen::reloadCandidates()
{
    // Grid and row list come from the same read; filling one without the other would make a
    // double-click act on the wrong table.
    candidateRows_ = FrontCashier::candidates(server(), ws_);
    fill(candidates_, tableCells(candidateRows_));
}

void FrontCashierScreen::reloadChosen()
{
    chosenRows_ = FrontCashier::chosen(server(), ws_);
    fill(chosen_, tableCells(chosenRows_));
}

void FrontCashierScreen::reloadLines(FrontCashier::LineOrder order)
{
    const QList<FrontCashier::WorkLine> rows = FrontCashier::lines(server(), ws_, order);
    QList<QStringList> cells;
    // The eight values stand in the order of the titles given in the constructor.
    for (const FrontCashier::WorkLine &l : rows)
        cells << QStringList{QString::number(l.xh),         l.fjh, l.xmmcbz, QString::number(l.sl),
                             GridCells::priceText(l.yfhdj), GridCells::moneyText(l.xsje),
                             l.djsj.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), l.czy};
    fill(lines_, cells);
    // Columns 4 and 5 are "单价" and "金额", counted from 0.
    GridCells::alignAsMoney(lines_, {4, 5});
    for (int r = 0; r < rows.size(); ++r) {
        const QColor ink = rows[r].standsOut() ? QColor(Qt::red) : QColor(96, 89, 74);
        // item() is not null here, because fill() has just set one cell for each of the grid's
        // eight columns.
        for (int c = 0; c < lines_->columnCount(); ++c) lines_->item(r, c)->setForeground(ink);
    }
}

Money FrontCashierScreen::recomputeTotal()
{
    // Taken from FrontCashier, not added up from the formatted cells, so the figure handed to the
    // checkout does not depend on how the amounts are displayed.
    const Money total = FrontCashier::total(server(), ws_);
    total_->setText(total.shown());
    return total;
}

void FrontCashierScreen::closeEvent(QCloseEvent *event)
{
    // The base class decides first whether the screen may close; the board is refreshed only when
    // the event is still accepted.
    WorkScreen::closeEvent(event);
    if (event->isAccepted()) guarded(this, [] { BoardRefresh::run(); });
}
