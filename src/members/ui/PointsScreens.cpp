/*
 * Handles spending a member's points, listing and reversing those redemptions, and listing points
 * earned. Each screen builds its widgets in its constructor, collects the boxes' text into a
 * request and leaves the rules and the data access to PointsRedemption or CardQueries. Redeeming
 * takes two steps: query() finds the card and remembers it in cardLookedUp_, and redeem() passes
 * that memory along with the form. The redemption list keeps its raw rows in rows_ for reversal
 * and preview, while the earned list keeps none and reads again for its export.
 */
#include "members/ui/PointsScreens.h"

#include "core/DataModule.h"
#include "core/db/Query.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/Prompt.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/TextGrid.h"
#include "core/ui/RefusedBox.h"
#include "members/CardQueries.h"
#include "members/PointsRedemption.h"
#include "members/ui/QueryPrints.h"

#include <QComboBox>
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
// One list serves both TextGrid::make and TextGrid::fill, so headings and cells cannot drift
// apart.
const QList<C> kRedemptionColumns{{"khkh", "卡号"}, {"khmc", "姓名"},   {"bcdhjf", "本次兑换积分", false, false, true}, {"yjf", "余积分", false, false, true},
                                  {"bz", "状态"},   {"sm", "备注"},     {"czy", "操作员"},          {"rq", "日期"},
                                  {"fdmc", "分店名"}, {"addr", "地址", true}, {"tell", "联系电话", true}};
const QList<C> kEarnedColumns{{"reallsh", "结帐单号"}, {"khkh", "会员卡号"}, {"khmc", "名称"},
                              {"bcjf", "本次积分", false, false, true},    {"rq", "日期"},       {"czy", "操作员"}};

// Takes two grid columns, the label in `col` and the box in the next one, so neighbours in a row
// start at 0, 2 and 4.
QLineEdit *addBox(QWidget *parent, QGridLayout *g, const QString &label, int row, int col = 0)
{
    auto *e = new QLineEdit(parent);
    g->addWidget(new QLabel(label, parent), row, col);
    g->addWidget(e, row, col + 1);
    return e;
}

Rows withPointsText(Rows rows, const QString &field)
{
    rewriteColumn(rows, field, [](const QString &points) { return CardQueries::pointsText(points.toDouble()); });
    return rows;
}
}

// Enter leads from the card to the password to the "查询" button, and from the points to the remark,
// where a further Enter starts the redemption.
PointsRedemptionScreen::PointsRedemptionScreen(QWidget *parent) : WorkScreen(QStringLiteral("积分兑换"), parent)
{
    auto *queryBox = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *q = new QGridLayout(queryBox);
    cardBox = addBox(queryBox, q, QStringLiteral("会员卡号"), 0);
    // Needs cardBox to exist, so it is bound here and not in an initialiser list.
    cardLookedUp_ = LookedUpBox(cardBox);
    passwordBox = makePasswordBox(queryBox);
    QueryPanel::put(q, QStringLiteral("会员密码"), passwordBox, 1, 0);
    q->addWidget(new QLabel(QStringLiteral("提示：如果会员没有密码则为空！"), queryBox), 1, 2);
    auto *infoBox = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *i = new QGridLayout(infoBox);
    nameBox = addBox(infoBox, i, QStringLiteral("会员名称"), 0);
    phoneBox = addBox(infoBox, i, QStringLiteral("联系电话"), 1);
    addressBox = addBox(infoBox, i, QStringLiteral("联系地址"), 2);
    redeemableBox = addBox(infoBox, i, QStringLiteral("可兑换积分"), 3);
    // These four are filled by query() and sent back by redeem() as part of the form, so the user
    // may not type in them.
    for (QLineEdit *e : {nameBox, phoneBox, addressBox, redeemableBox}) e->setReadOnly(true);
    auto *g = new QGridLayout;
    pointsBox = addBox(this, g, QStringLiteral("准备兑换积分"), 0);
    installNumericKeyFilter(pointsBox);
    remarkBox = addBox(this, g, QStringLiteral("备注"), 1);
    branch = new QComboBox(this);
    QueryPanel::put(g, QStringLiteral("分店名"), branch, 2, 0);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    redeemButton = new QPushButton(QStringLiteral("兑换"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = QueryPanel::buttons(this, {findButton, redeemButton, backButton});
    auto *v = new QVBoxLayout(this);
    v->addWidget(queryBox);
    v->addWidget(infoBox);
    v->addLayout(g);
    v->addLayout(buttons);
    v->addStretch();

    connect(cardBox, &QLineEdit::returnPressed, passwordBox, qOverload<>(&QWidget::setFocus));
    connect(passwordBox, &QLineEdit::returnPressed, findButton, qOverload<>(&QWidget::setFocus));
    connect(pointsBox, &QLineEdit::returnPressed, remarkBox, qOverload<>(&QWidget::setFocus));
    connect(remarkBox, &QLineEdit::returnPressed, this, [this] { guarded(this, [this] { redeem(); }); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(redeemButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { redeem(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    // Comes after the layout and the connects, so the screen is complete whatever becomes of the
    // branch look-up.
    guarded(this, [this] { LookupBoxes::fillBranchList(branch, server()); });
    cardBox->setFocus();
}

// Looks the card up with its password and shows whose it is. The card and its key are remembered
// as the last step, once the member's data is on the screen.
void PointsRedemptionScreen::query()
{
    QString refusal;
    // Forgotten before the look-up, so that a refusal cannot leave the previous card standing as
    // the checked one.
    cardLookedUp_.forget();
    const auto card = PointsRedemption(server()).find(cardBox->text(), passwordBox->text(), &refusal);
    if (!card) {
        Prompt::info(this, refusal);
        // The focus moves only if the refusal matches this text exactly; rewording it in one place
        // means rewording it in the other.
        if (refusal == QStringLiteral("请输入密码！")) passwordBox->setFocus();
        return;
    }
    nameBox->setText(card->value(QStringLiteral("khmc")));
    phoneBox->setText(card->value(QStringLiteral("tell")));
    addressBox->setText(card->value(QStringLiteral("addr")));
    redeemableBox->setText(CardQueries::pointsText(card->value(QStringLiteral("kdhzjf")).toDouble()));
    // Remembers the number from the found row, not the text that was typed.
    cardLookedUp_.remember(card->value(QStringLiteral("khkh")), CardHistory::ofCard(*card).key);
}

// Runs in a fixed order: gather the form, check it, ask the user, then redeem. Each step can end
// the method, and until the redemption has succeeded the boxes keep their content, so the user can
// correct an entry and try again.
void PointsRedemptionScreen::redeem()
{
    PointsRedemption::Form f;
    f.card = cardBox->text();
    // Hands over what query() remembered, next to the card number now in the box, so the two can
    // be compared.
    f.checked = {cardLookedUp_.key(), cardLookedUp_.row()};
    f.name = nameBox->text();
    f.address = addressBox->text();
    f.phone = phoneBox->text();
    // This is the text on display, already formatted by pointsText(), not the raw value of the
    // row.
    f.redeemable = redeemableBox->text();
    f.points = pointsBox->text();
    f.remark = remarkBox->text();
    f.branch = branch->currentText();
    PointsRedemption p(server());
    if (const auto refusal = p.check(f)) {
        using F = PointsRedemption::Outcome::Focus;
        const F f = refusal->focus;
        // Maps the refusal to the widget at fault; a refusal that belongs to none of the three
        // passes nullptr. The casts give the branches of the conditional a common type, as
        // QLineEdit and QComboBox pointers have none of their own.
        refuseAt(this, f == F::Points ? static_cast<QWidget *>(pointsBox) : f == F::Card ? cardBox : f == F::Branch ? static_cast<QWidget *>(branch) : nullptr,
                 refusal->message);
        return;
    }
    if (!Prompt::ask(this, PointsRedemption::question(f))) return;
    // The outcome carries a message for success and for failure alike, so it is shown before ok is
    // tested.
    const auto out = p.redeem(f);
    Prompt::info(this, out.message);
    if (!out.ok) return;
    // Readies the screen for the next card. The remark and the branch are not in this list and
    // stay as they are. The remembered card goes too, so the next redemption needs its own
    // query().
    for (QLineEdit *e : {cardBox, passwordBox, nameBox, phoneBox, addressBox, redeemableBox, pointsBox}) e->clear();
    cardLookedUp_.forget();
    cardBox->setFocus();
}

// Builds the filter, the buttons, the grid and the total. Picking a date moves the focus on, from
// the first date to the second and then to the card number.
RedemptionQueryScreen::RedemptionQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("积分兑换查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    from = new DateBox(box);
    to = new DateBox(box);
    QueryPanel::putDateRange(g, from, to, 0, 0);
    cardBox = addBox(box, g, QStringLiteral("会员卡号"), 1);
    valid = new QRadioButton(QStringLiteral("正常"), box);
    reversed = new QRadioButton(QStringLiteral("冲正"), box);
    // Radio buttons with the same parent exclude each other, so run() has to read only `reversed`.
    valid->setChecked(true);
    g->addWidget(valid, 1, 2);
    g->addWidget(reversed, 1, 3);
    branch = new QComboBox(box);
    QueryPanel::put(g, QStringLiteral("分店名称"), branch, 2, 0);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    reverseButton = new QPushButton(QStringLiteral("兑换冲正"), this);
    previewButton = new QPushButton(QStringLiteral("打印预览"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = QueryPanel::buttons(this, {findButton, reverseButton, previewButton, backButton});
    grid = TextGrid::make(this, kRedemptionColumns);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // One caption yields one value label, hence first().
    total = StatusPairs::add(status, {QStringLiteral("兑换积分合计")}, QString(), 100).first();
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(grid, 1);
    v->addWidget(status);

    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    connect(to, &DateBox::picked, this, [this] { cardBox->setFocus(); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(reverseButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { reverse(); }); });
    connect(previewButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { preview(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    QueryPanel::setLastDays(from, to, 0);
    guarded(this, [this] { LookupBoxes::fillBranchList(branch, server()); });
}

// Reads the list for the filter on screen and shows it with its total. It returns true only when
// rows were found; a missing date or an empty result gives false. `tellWhenEmpty` lets the reload
// after a reversal pass without the "nothing found" message.
bool RedemptionQueryScreen::run(bool tellWhenEmpty)
{
    if (from->text().isEmpty() || to->text().isEmpty()) {
        // Points at the first empty date: with both missing that is `from`.
        refuseAt(this, from->text().isEmpty() ? from : to, QStringLiteral("日期不能为空！"));
        return false;
    }
    PointsRedemption::Filter f;
    f.from = from->text();
    f.to = to->text();
    f.card = cardBox->text();
    f.branch = branch->currentText();
    f.reversed = reversed->isChecked();
    const auto l = PointsRedemption(server()).list(f);
    // Stored raw for reverse() and preview(); the grid below gets a copy whose two points columns
    // are rewritten as text.
    rows_ = l.rows;
    TextGrid::fill(grid, kRedemptionColumns, withPointsText(withPointsText(rows_, QStringLiteral("bcdhjf")),
                                                              QStringLiteral("yjf")));
    if (rows_.isEmpty()) {
        total->clear();
        if (tellWhenEmpty) Prompt::info(this, QStringLiteral("没有查询到您需要的数据！"));
        return false;
    }
    total->setText(CardQueries::pointsText(l.total));
    return true;
}

void RedemptionQueryScreen::query() { run(true); }

// Reverses the redemption selected in the grid after a confirmation, then reads the list again so
// that it shows the new state.
void RedemptionQueryScreen::reverse()
{
    const int r = grid->currentRow();
    // The grid row serves as the index into rows_, so the grid has to keep the order in which it
    // was filled. No selection gives -1 and ends here.
    if (r < 0 || r >= rows_.size()) return;
    const Row &row = rows_[r];
    // A row already marked as reversed is passed over without a message.
    if (row.value(QStringLiteral("bz")) == QStringLiteral("冲正")) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要冲正卡号为：") + row.value(QStringLiteral("khkh"))
                               + QStringLiteral("选中的这条记录吗？")))
        return;
    QString refusal;
    if (!PointsRedemption(server()).reverse(row.value(QStringLiteral("iid")).toLongLong(), &refusal)) {
        // A failure that brings no reason of its own gets the general text.
        Prompt::info(this, refusal.isEmpty() ? QStringLiteral("冲正失败！") : refusal);
        return;
    }
    // Replaces rows_, so the reference `row` must not be used after this call.
    run(false);
}

// Prints the rows of the last run, not what the filter boxes have been changed to since.
void RedemptionQueryScreen::preview() { QueryPrints::redemptions(this, rows_); }

// Here the dates are plain text boxes instead of DateBoxes. They are preset to today through
// dateText() and read back through dateOf().
PointsEarnedQueryScreen::PointsEarnedQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("消费积分生成查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    fromBox = addBox(box, g, QStringLiteral("日期从"), 0, 0);
    toBox = addBox(box, g, QStringLiteral("到"), 0, 2);
    cardBox = addBox(box, g, QStringLiteral("会员卡号"), 0, 4);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = QueryPanel::buttons(this, {findButton, exportButton, backButton});
    grid = TextGrid::make(this, kEarnedColumns);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    total = StatusPairs::add(status, {QStringLiteral("积分合计")}, QString(), 100).first();
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(grid, 1);
    v->addWidget(status);

    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { exportList(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    fromBox->setText(db::Query::dateText(QDate::currentDate()));
    toBox->setText(db::Query::dateText(QDate::currentDate()));
    fromBox->setFocus();
}

// Fills the grid from a fresh read. The rows are not kept, which is why exportList() has to read
// for itself.
void PointsEarnedQueryScreen::query()
{
    if (fromBox->text().isEmpty() || toBox->text().isEmpty()) {
        refuseAt(this, fromBox->text().isEmpty() ? fromBox : toBox, QStringLiteral("日期不能为空！"));
        return;
    }
    const auto l = CardQueries::pointsEarned(server(), CardQueries::dateOf(fromBox->text()),
                                             CardQueries::dateOf(toBox->text()), cardBox->text());
    TextGrid::fill(grid, kEarnedColumns, withPointsText(l.rows, QStringLiteral("bcjf")));
    if (l.rows.isEmpty()) {
        total->clear();
        Prompt::info(this, QStringLiteral("没有找到您需要的数据！"));
        return;
    }
    // The total comes with the list as a number and is formatted here, not added up from the texts
    // in the grid.
    total->setText(CardQueries::pointsText(l.total));
}

// Reads again with the boxes as they stand now, so the export works without an earlier query() and
// may differ from the grid if a box was changed in between.
void PointsEarnedQueryScreen::exportList()
{
    const auto l = CardQueries::pointsEarned(server(), CardQueries::dateOf(fromBox->text()),
                                             CardQueries::dateOf(toBox->text()), cardBox->text());
    if (l.rows.isEmpty()) {
        total->clear();
        Prompt::info(this, QStringLiteral("没有找到您需要的数据！"));
        return;
    }
    // The rows go out as read, through their own export conversion, without the text formatting
    // made for the grid.
    ExportRowsAskingName(this, CardQueries::pointsEarnedExport(l.rows), QStringLiteral("消费积分生成明细"));
}
