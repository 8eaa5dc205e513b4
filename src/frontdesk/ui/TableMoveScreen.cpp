/*
 * Moves the bill of one table to another, in two modes told apart by kind_: merging with a second
 * occupied table, or changing to a free one. Choosing in the first list loads that table's number,
 * total and lines into members, and choosing in the second resolves the target's number. act()
 * checks the choice and hands those remembered numbers to TableMoves. A success or a refusal ends
 * in startOver(), which reloads both lists, while a database error leaves the choice standing.
 * Once the screen has really closed, the board is refreshed.
 */
#include "frontdesk/ui/TableMoveScreen.h"

#include "core/DataModule.h"
#include "core/db/DbError.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/GridCells.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"
#include "frontdesk/BoardRefresh.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The two states the lists are filled by. The spelling has to stay that of the state column in the
// table setup screen, since tableNames() is given this text to select by.
const QString Occupied = QStringLiteral("占用");
const QString Free = QStringLiteral("空闲");

bool isMerge(TableMoveScreen::Kind k) { return k == TableMoveScreen::Kind::Merge; }

}

TableMoveScreen::TableMoveScreen(Kind kind, QWidget *parent)
    : WorkScreen(isMerge(kind) ? QStringLiteral("合并餐台") : QStringLiteral("换餐台"), parent), kind_(kind)
{
    first_ = new QComboBox(this);
    second_ = new QComboBox(this);
    for (QComboBox *c : {first_, second_}) c->setMinimumWidth(160);
    action_ = new QPushButton(isMerge(kind) ? QStringLiteral("合并") : QStringLiteral("换餐台"), this);
    auto *back = new QPushButton(QStringLiteral("退出"), this);
    QPushButton *help = Help::button(this, isMerge(kind) ? 14 : 15, QStringLiteral("帮助&H"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("餐台号"), this));
    top->addWidget(first_);
    top->addWidget(new QLabel(isMerge(kind) ? QStringLiteral("合并到") : QStringLiteral("换到"), this));
    top->addWidget(second_);
    for (QPushButton *b : {action_, back, help}) top->addWidget(b);
    top->addStretch();

    grid_ = new QTableWidget(0, 9, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("单位"),
                                      QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("消费金额"),
                                      QStringLiteral("登记时间"), QStringLiteral("服务员"), QStringLiteral("操作员")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();

    totalCaption_ = new QLabel(this);
    total_ = new QLabel(this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(totalCaption_);
    bottom->addWidget(total_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    guarded(this, [this] { startOver(); });

    connect(first_, &QComboBox::currentIndexChanged, this, [this] { guarded(this, [this] { chooseFirst(); }); });
    connect(second_, &QComboBox::currentIndexChanged, this, [this] { guarded(this, [this] { chooseSecond(); }); });
    connect(action_, &QPushButton::clicked, this, [this] { guarded(this, [this] { act(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    // Enter on a list moves on, from the second list to the button.
    setUpEnterKeys(this);
}

void TableMoveScreen::startOver()
{
    clearLines();
    totalCaption_->clear();
    total_->clear();
    // Adding items to an empty box makes its first entry current and emits currentIndexChanged,
    // which would run chooseFirst() for a table nobody picked. The blockers last to the end of the
    // function, so the return to -1 is silent as well. That is why the total and secondFjh_ are
    // reset by hand here.
    const QSignalBlocker quiet1(first_), quiet2(second_);
    first_->clear();
    second_->clear();
    first_->addItems(TableMoves::tableNames(server(), Occupied));
    // For a merge both lists hold the occupied tables, so the same one can be picked twice;
    // merge() turns that away.
    second_->addItems(TableMoves::tableNames(server(), isMerge(kind_) ? Occupied : Free));
    first_->setCurrentIndex(-1);
    second_->setCurrentIndex(-1);
    secondFjh_.reset();
}

void TableMoveScreen::chooseFirst()
{
    if (first_->currentIndex() < 0) {
        totalCaption_->clear();
        total_->clear();
        return;
    }
    const auto table = TableMoves::findByName(server(), first_->currentText());
    if (!table) return;
    firstFjh_ = table->fjh;
    totalCaption_->setText(QStringLiteral("合计金额："));
    total_->setText(TableMoves::total(server(), firstFjh_).shown());
    lines_ = TableMoves::lines(server(), firstFjh_);
    // Kept apart from lines_ because a table without any lines is a valid choice: lines_ is then
    // empty, yet merge() and change() may go ahead.
    linesLoaded_ = true;
    showLines();
}

void TableMoveScreen::chooseSecond()
{
    // Reset before the lookup, so that a name no longer found, or an exception, can't leave the
    // previous target in place. act() does nothing while it is unset.
    secondFjh_.reset();
    if (second_->currentIndex() < 0) return;
    if (const auto table = TableMoves::findByName(server(), second_->currentText())) secondFjh_ = table->fjh;
}

void TableMoveScreen::act()
{
    // merge() and change() dereference secondFjh_ without a test of their own and rely on this
    // one. The first table is tested by its index because firstFjh_ is a plain string without an
    // unset state.
    if (!secondFjh_ || first_->currentIndex() < 0 || second_->currentIndex() < 0) return;
    if (isMerge(kind_)) merge();
    else change();
}

void TableMoveScreen::merge()
{
    if (first_->currentText() == second_->currentText()) {
        Prompt::info(this, QStringLiteral("两个餐台号相同不能合并！"));
        return;
    }
    if (!linesLoaded_) {
        Prompt::info(this, QStringLiteral("请您先选择餐台号！"));
        return;
    }
    if (!Prompt::ask(this, QStringLiteral("您确定要合并餐台吗？"))) return;
    // A refusal is a message returned by the call, a DbError is thrown. They part ways here: after
    // a refusal the lists are reloaded, after an error they stay as they are and the operator can
    // press the button again.
    TableMoves::Refusal refusal;
    try {
        refusal = TableMoves::merge(server(), firstFjh_, *secondFjh_);
    } catch (const db::DbError &) {
        Prompt::warn(this, QStringLiteral("数据操作失败，请核对一下数据，再进行操作！"));
        return;
    }
    if (refusal) {
        Prompt::info(this, *refusal);
        // What another workstation moved meanwhile: the lists as the board is now.
        startOver();
        return;
    }
    moved(QStringLiteral("合并餐台成功！"));
}

void TableMoveScreen::moved(const QString &message)
{
    // The lists follow the board: the moved table is taken, the freed one free.
    startOver();
    Prompt::info(this, message);
    // The next Enter starts a new choice: left on the button, the Enter after
    // the message would run the move again.
    first_->setFocus();
}

void TableMoveScreen::change()
{
    if (!linesLoaded_) {
        Prompt::info(this, QStringLiteral("请您先选择餐台号！"));
        return;
    }
    if (!Prompt::ask(this, QStringLiteral("您确定要换台吗？"))) return;
    // Only decides the wording of the success message. The move itself is the same call with or
    // without lines.
    const bool hadLines = !lines_.isEmpty();
    TableMoves::Refusal refusal;
    try {
        refusal = TableMoves::change(server(), firstFjh_, *secondFjh_);
    } catch (const db::DbError &) {
        Prompt::warn(this, QStringLiteral("换餐台失败！"));
        return;
    }
    if (refusal) {
        Prompt::info(this, *refusal);
        // What another workstation moved meanwhile: the lists as the board is now.
        startOver();
        return;
    }
    if (!hadLines) {
        moved(QStringLiteral("换台成功！"));
        return;
    }
    moved(QStringLiteral("换餐台成功！"));
}

void TableMoveScreen::clearLines()
{
    lines_.clear();
    linesLoaded_ = false;
    // With lines_ empty this sets the row count to 0; the column headers stay.
    showLines();
}

void TableMoveScreen::showLines()
{
    // The row count drops what a longer bill left behind: going from 5 lines to 2 removes rows 2
    // to 4. In the rows that remain, setItem() deletes the old item and takes ownership of the new
    // one, so nothing needs clearing first.
    grid_->setRowCount(int(lines_.size()));
    for (int r = 0; r < lines_.size(); ++r) {
        const TableMoves::MovedLine &l = lines_[r];
        const QStringList cells{QString::number(l.xh),         l.xmmcbz, l.dw, QString::number(l.sl),
                                GridCells::priceText(l.yfhdj), GridCells::moneyText(l.xsje),
                                l.djsj.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), l.fwy, l.czy};
        for (int c = 0; c < cells.size(); ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Zero-based columns: 4 is the unit price and 5 the amount, the two filled by GridCells in the
    // loop above.
    GridCells::alignAsMoney(grid_, {4, 5});
    grid_->resizeColumnsToContents();
}

void TableMoveScreen::closeEvent(QCloseEvent *event)
{
    // The base class goes first because its handling settles whether the event is accepted. If the
    // close is refused, the screen stays and the board isn't refreshed.
    WorkScreen::closeEvent(event);
    if (event->isAccepted()) guarded(this, [] { BoardRefresh::run(); });
}
