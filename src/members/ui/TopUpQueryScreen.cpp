/*
 * Searches top-ups and card balances and shows each result in a list with totals below it. Both
 * screens follow one path: query() copies the boxes into a filter, CardQueries opens the result,
 * the rows move into the RowsModel and the totals go to the status bar. The model then holds the
 * only copy of the rows, and printing takes them from there. A print therefore shows the last
 * query, whatever has been typed since.
 */
#include "members/ui/TopUpQueryScreen.h"

#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/db/RowsModel.h"
#include "core/ui/ListView.h"
#include "members/CardQueries.h"
#include "members/ui/CardUi.h"
#include "members/ui/QueryPrints.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
using RowColumn = db::RowsModel::Column;
// Amounts read as plain decimals on both engines.
const QList<RowColumn> kTopUpColumns{{"czpzh", "凭证号"},         {"khkh", "客户号"},        {"khmc", "客户名称"},
                             {"xsje", "现收", false, true},            {"czje", "可消费金额/次数", false, true}, {"yye", "原余额/次数", false, true},
                             {"xye", "现余额/次数", false, true},      {"czrq", "充值日期"},      {"jsr", "经手人"},
                             {"sfcsk", "是否次数卡"},     {"fd", "分店名称"}};
const QList<RowColumn> kBalanceColumns{{"khkh", "卡号"},   {"khmc", "客户名称"}, {"sfzh", "身份证"},
                               {"cvalue", "总充值", false, true}, {"ye", "余额", false, true},       {"bkrq", "办卡日期"}};
// Position of "sfzh" in kBalanceColumns, counted from 0; inserting or moving a column before it
// means changing this number.
constexpr int kBalanceIdColumn = 2; // kept, not shown

QPushButton *button(QWidget *parent, const QString &caption) { return new QPushButton(caption, parent); }
}

// Lays out the filter and list on the left, the buttons on the right and the totals along the
// bottom. Enter walks from the card through the name and both dates to the "查询" button, and
// picking a date moves the focus along the same way.
TopUpQueryScreen::TopUpQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("充值查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    cardBox = new QLineEdit(box);
    nameBox = new QLineEdit(box);
    from = new DateBox(box, QStringLiteral("..."));
    to = new DateBox(box, QStringLiteral("..."));
    all = new QRadioButton(QStringLiteral("所有"), box);
    storedValue = new QRadioButton(QStringLiteral("储值卡"), box);
    count = new QRadioButton(QStringLiteral("次数卡"), box);
    // The three share a parent and so exclude each other. One is set from the start, which lets
    // query() test two of them and take "所有" as the remaining case.
    all->setChecked(true);
    branch = new QComboBox(box);
    QueryPanel::put(g, QStringLiteral("卡号"), cardBox, 0, 0);
    QueryPanel::put(g, QStringLiteral("客户名称"), nameBox, 0, 2);
    QueryPanel::putDateRange(g, from, to, 1, 0);
    QueryPanel::putTogether(g, {all, storedValue, count}, 2, 0, 3);
    QueryPanel::put(g, QStringLiteral("分店名称"), branch, 2, 3);
    findButton = button(this, QStringLiteral("查询"));
    previewButton = button(this, QStringLiteral("查询预览"));
    backButton = button(this, QStringLiteral("返回"));
    auto *right = new QVBoxLayout;
    for (QPushButton *b : {findButton, previewButton, backButton}) right->addWidget(b);
    right->addWidget(Help::button(this, 33, QStringLiteral("帮助&H")));
    right->addStretch();
    list = new db::RowsModel(kTopUpColumns, this);
    grid = makeListView(this, list);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    const auto values = StatusPairs::add(
        status, {QStringLiteral("发卡金额合计"), QStringLiteral("充值金额合计"), QStringLiteral("总金额合计")}, QString(), 100);
    // The labels come back in the order of the captions above, so a new caption has to be matched
    // by its index here.
    issueTotal = values[0];
    topUpTotal = values[1];
    total = values[2];
    auto *left = new QVBoxLayout;
    left->addWidget(box);
    left->addWidget(new QLabel(QStringLiteral("查询结果"), this));
    left->addWidget(grid, 1);
    auto *row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(right);
    auto *v = new QVBoxLayout(this);
    v->addLayout(row, 1);
    v->addWidget(status);

    connect(cardBox, &QLineEdit::returnPressed, nameBox, qOverload<>(&QWidget::setFocus));
    connect(nameBox, &QLineEdit::returnPressed, from->edit(), qOverload<>(&QWidget::setFocus));
    connect(from->edit(), &QLineEdit::returnPressed, to->edit(), qOverload<>(&QWidget::setFocus));
    connect(to->edit(), &QLineEdit::returnPressed, findButton, qOverload<>(&QWidget::setFocus));
    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    connect(to, &DateBox::picked, this, [this] { findButton->setFocus(); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(previewButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { preview(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    // Sets both dates before the user can search, so the first query is already limited by them.
    QueryPanel::setLastDays(from, to, 0);
    guarded(this, [this] { LookupBoxes::fillBranchList(branch, server()); });
}

// Reads the boxes afresh on each call. Rows and totals come from the same openTopUps() call, so
// the sums are not added up from the list.
void TopUpQueryScreen::query()
{
    CardQueries::TopUpFilter f;
    f.card = cardBox->text();
    f.name = nameBox->text();
    f.from = from->text();
    f.to = to->text();
    f.branch = branch->currentText();
    // The kind comes from the radio buttons: "储值卡" is tested first, then "次数卡", and neither of
    // them means all cards.
    f.kind = storedValue->isChecked() ? CardQueries::Kind::StoredValue
                                      : count->isChecked() ? CardQueries::Kind::Count : CardQueries::Kind::All;
    CardQueries::OpenTopUps l = CardQueries::openTopUps(server(), f);
    // The rows are moved out of l, so from here on they are reached through the model only; the
    // totals in l are still valid.
    list->show(std::move(l.rows));
    listFilled(grid);
    if (list->rowCount() == 0) {
        Prompt::info(this, QStringLiteral("没有您需要查询的数据1"), QStringLiteral("系统"));
        issueTotal->setText(QStringLiteral("0"));
        cardBox->setFocus();
        return;
    }
    issueTotal->setText(l.issueTotal.shown());
    topUpTotal->setText(l.topUpTotal.shown());
    // Adds the amounts themselves and formats only the sum: 100 from issuing and 50 from top-ups
    // show as 150. Adding the shown texts would join them instead.
    total->setText((l.issueTotal + l.topUpTotal).shown());
}

// An empty model needs no test here, because topUps() opens no preview for an empty list.
void TopUpQueryScreen::preview() { QueryPrints::topUps(this, list->allRows()); }

// Differs from the top-up screen in its handling: Enter in the second date runs the query directly
// instead of moving to the button, and the constructor does not preset the dates.
BalanceQueryScreen::BalanceQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("余额查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    cardBox = new QLineEdit(box);
    nameBox = new QLineEdit(box);
    from = new DateBox(box, QStringLiteral("..."));
    to = new DateBox(box, QStringLiteral("..."));
    QueryPanel::put(g, QStringLiteral("卡号"), cardBox, 0, 0);
    QueryPanel::put(g, QStringLiteral("客户名称"), nameBox, 0, 2);
    QueryPanel::putDateRange(g, from, to, 1, 0);
    auto *orderBox = new QGroupBox(QStringLiteral("排序"), this);
    auto *o = new QHBoxLayout(orderBox);
    byCard = new QRadioButton(QStringLiteral("卡号"), orderBox);
    byPaidIn = new QRadioButton(QStringLiteral("总充值"), orderBox);
    byBalance = new QRadioButton(QStringLiteral("余额"), orderBox);
    byIssueDate = new QRadioButton(QStringLiteral("办卡日期"), orderBox);
    for (QRadioButton *r : {byCard, byPaidIn, byBalance, byIssueDate}) o->addWidget(r);
    // These buttons have orderBox as their parent, which makes them one exclusive group. The order
    // by card is the default here and the fallback in query().
    byCard->setChecked(true);
    findButton = button(this, QStringLiteral("查询"));
    printButton = button(this, QStringLiteral("打印"));
    backButton = button(this, QStringLiteral("返回"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {findButton, printButton, backButton}) buttons->addWidget(b);
    buttons->addWidget(Help::button(this, 35, QStringLiteral("帮助&H")));
    buttons->addStretch();
    list = new db::RowsModel(kBalanceColumns, this);
    grid = makeListView(this, list);
    // Has to follow makeListView(): a view without its model has no column to hide. The column
    // stays in the model, so its data is still there for code that reads the rows.
    grid->setColumnHidden(kBalanceIdColumn, true);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    const auto values = StatusPairs::add(status, {QStringLiteral("充值合计"), QStringLiteral("余额合计")}, QString(), 100);
    // Index 0 and 1 follow the order of the two captions.
    paidInTotal = values[0];
    balanceTotal = values[1];
    auto *top = new QHBoxLayout;
    top->addWidget(box, 1);
    top->addWidget(orderBox);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(buttons);
    v->addWidget(new QLabel(QStringLiteral("查询结果"), this));
    v->addWidget(grid, 1);
    v->addWidget(status);

    connect(cardBox, &QLineEdit::returnPressed, nameBox, qOverload<>(&QWidget::setFocus));
    connect(nameBox, &QLineEdit::returnPressed, from->edit(), qOverload<>(&QWidget::setFocus));
    connect(from->edit(), &QLineEdit::returnPressed, to->edit(), qOverload<>(&QWidget::setFocus));
    connect(to->edit(), &QLineEdit::returnPressed, this, [this] { guarded(this, [this] { query(); }); });
    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(printButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { print(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    // Called once for each opening of the screen, before the user can start a query, so the
    // balances listed later are read after it. The lambda captures nothing, so server() has to
    // remain callable without an object.
    guarded(this, [] { CardQueries::zeroWalkInBalance(server()); });
}

// Works like the top-up query, with a sort order in place of the card kind.
void BalanceQueryScreen::query()
{
    CardQueries::BalanceFilter f;
    f.card = cardBox->text();
    f.name = nameBox->text();
    f.from = from->text();
    f.to = to->text();
    // The sort order is part of the filter and is applied when the result is opened, so choosing
    // another button changes the list only at the next query.
    f.order = byPaidIn->isChecked()      ? CardQueries::BalanceOrder::PaidIn
              : byBalance->isChecked()   ? CardQueries::BalanceOrder::Balance
              : byIssueDate->isChecked() ? CardQueries::BalanceOrder::IssueDate
                                         : CardQueries::BalanceOrder::Card;
    CardQueries::OpenBalances l = CardQueries::openBalances(server(), f);
    // Takes the rows out of l; the count below is therefore asked of the model and not of l.
    list->show(std::move(l.rows));
    listFilled(grid);
    if (list->rowCount() == 0) {
        Prompt::info(this, QStringLiteral("没有您需要查询的数据1"), QStringLiteral("系统"));
        paidInTotal->setText(QStringLiteral("0"));
        cardBox->setFocus();
        return;
    }
    // Both sums come ready with the result and are only formatted here.
    paidInTotal->setText(l.paidIn.shown());
    balanceTotal->setText(l.balance.shown());
}

// Prints in the order of the last query, as the rows are taken from the model; with no rows
// balances() does nothing.
void BalanceQueryScreen::print() { QueryPrints::balances(this, list->allRows()); }
