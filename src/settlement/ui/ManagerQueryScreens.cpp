/*
 * Turns the shared manager query frame into concrete screens for bills, income, commissions, item
 * sales, returns and credit accounts. Each constructor passes a setup of columns, totals, print
 * kind and messages to the base, and some then add conditions of their own to the panel. When the
 * user queries, the base calls the screen's run(), which hands the dates and those conditions to a
 * ManagerQueries function. Screens whose table, headings or print depend on a radio button read
 * that button directly and keep no separate mode.
 */
#include "settlement/ui/ManagerQueryScreens.h"

#include "core/DataModule.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "settlement/BusinessQuery.h"
#include "settlement/ui/ConsumptionDetailDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using Kind = ManagerReportLayout::Kind;
using EmptyTotals = ManagerQueryScreen::EmptyTotals;
namespace MQ = ManagerQueries;

namespace {

// Amounts and prices of these screens: shown to the fen.
bool isMoneyField(const QString &field)
{
    // The match is exact and case-sensitive, so a new amount column needs its field name added
    // here to get the money flag in columns().
    static const QStringList fields{"xsje",     "zkhje",    "btje", "cbje",   "qtje",  "fpje",  "zjje", "lsxje",
                                    "sgsryhje", "expr1001", "expr1002", "xmdj", "dwtcje", "ztcje", "yfhdj", "je"};
    return fields.contains(field);
}

// Amounts, quantities, prices and discounts: exported as numbers.
bool isNumberField(const QString &field)
{
    // Here rs, sl and zkd join the money fields: they are numbers without being money, while a
    // text field such as bz is neither.
    return isMoneyField(field) || field == QLatin1String("rs") || field == QLatin1String("sl")
           || field == QLatin1String("zkd");
}

// Takes title first and field second, the reverse of the order in which DataGrid::Column starts.
// The three flags come from the field name alone: yfhdj gives number, money and unit price all
// true, sl gives only number, bz gives none.
QList<DataGrid::Column> columns(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<DataGrid::Column> out;
    for (const auto &[title, field] : list) {
        const QString name = QString::fromLatin1(field);
        const bool unitPrice = name == QLatin1String("xmdj") || name == QLatin1String("yfhdj");
        out << DataGrid::Column{name, QString::fromUtf8(title), isNumberField(name), isMoneyField(name), unitPrice};
    }
    return out;
}

// Pairs a status caption with the field query() asks Result::total() for. A caption is also the
// key of the base's label map, so it must be unique within a screen.
QList<std::pair<QString, QString>> totals(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<std::pair<QString, QString>> out;
    for (const auto &[caption, field] : list) out << std::pair{QString::fromUtf8(caption), QString::fromLatin1(field)};
    return out;
}

const QString kNoData1 = QStringLiteral("没有您需要查询的数据！");
const QString kNoData2 = QStringLiteral("没有找到您需要的数据！");
const QString kNoData3 = QStringLiteral("没有查询到您需要的数据！");

// A box of `first` and then the texts of one column, chosen on its first item.
QComboBox *namesBox(QWidget *parent, const QString &first, const QString &sql, const QString &column)
{
    auto *box = new QComboBox(parent);
    if (!first.isEmpty()) box->addItem(first);
    guarded(parent, [&] {
        db::Query q(server(), sql);
        q.exec();
        while (q.next()) box->addItem(q.text(column));
    });
    // Index 0 needs an item in the box; an empty `first` together with no rows gives a count of 0
    // and so index -1.
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    return box;
}

// Passes the chosen text on, or an empty string when no item is current. It throws nothing itself,
// so `run` has to deal with the empty string.
MQ::Result refusedWithout(QComboBox *box, const std::function<MQ::Result(const QString &)> &run)
{
    return run(box->currentIndex() < 0 ? QString() : box->currentText());
}

}

// --- 每笔结帐明细查询

SettledBillsScreen::SettledBillsScreen(QWidget *parent)
    : ManagerQueryScreen(
          {QStringLiteral("每笔结帐明细查询"), 30,
           columns({{"餐台号", "fjh"}, {"就餐时间", "djsj"}, {"消费金额", "xsje"}, {"打折后金额", "zkhje"},
                    {"吧台金额", "btje"}, {"厨部金额", "cbje"}, {"其它金额", "qtje"}, {"结帐方式", "jzfs"},
                    {"结帐单号", "reallsh"}, {"会员卡号/签单", "khkh"}, {"人数", "rs"}, {"发票金额", "fpje"},
                    {"赠卷金额", "zjje"}, {"其它优惠", "sgsryhje"}, {"手工单号", "sgdh"}, {"卡余额不足另收金额", "lsxje"}}),
           totals({{"消费金额合计", "xsje"}, {"打折后合计", "zkhje"}, {"吧台金额合计", "btje"}, {"厨部金额合计", "cbje"},
                   {"其它金额合计", "qtje"}}),
           Kind::SettledBills, true, kNoData1, EmptyTotals::Clear},
          parent)
{
    // Counted from 0, column 15 is the last of the sixteen, lsxje; adding or removing a column
    // before it means changing this number.
    grid->setColumnHidden(15, true);
    grid->setToolTip(QStringLiteral("双击查看消费明细"));
    cashier = namesBox(conditions, MQ::allStaff(), QStringLiteral("select loginuser from userk order by dm"),
                       QStringLiteral("loginuser"));
    QueryPanel::put(conditionGrid, QStringLiteral("收银员"), cashier, 0, 4);
    detailsButton = new QPushButton(QStringLiteral("查看明细"), this);
    // Index 2 puts the button after query and preview and before export, in the order the base
    // added them.
    buttons->insertWidget(2, detailsButton);
    connect(detailsButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { showDetails(); }); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { guarded(this, [&] { showDetails(); }); });
    enterActsAsDoubleClick(grid);
}

MQ::Result SettledBillsScreen::run(const QDate &first, const QDate &last)
{
    return refusedWithout(cashier, [&](const QString &c) { return MQ::settledBills(server(), first, last, c); });
}

void SettledBillsScreen::showDetails()
{
    // The bill is found through the reallsh value of the current grid row and not through
    // result.rows, so that column must stay in the setup.
    const QVariantMap row = DataGrid::rowAt(grid, grid->currentRow());
    if (result.isEmpty() || row.isEmpty()) return;
    const auto lines = BusinessQuery::details(server(), row.value(QStringLiteral("reallsh")).toString());
    if (lines->rowCount() == 0) {
        Prompt::info(this, kNoData2);
        return;
    }
    ConsumptionDetailDialog dialog(lines, this);
    runDialog(dialog);
}

// --- 日营业查询

BusinessDaysScreen::BusinessDaysScreen(QWidget *parent)
    : ManagerQueryScreen(
          {QStringLiteral("日营业查询"), 0,
           columns({{"日期", "djrq"}, {"销售金额", "xsje"}, {"折扣后金额", "zkhje"}, {"吧台金额", "btje"},
                    {"厨部金额", "cbje"}, {"其它金额", "qtje"}, {"人数", "rs"}, {"发票金额", "fpje"},
                    {"赠卷金额", "zjje"}, {"其它优惠", "sgsryhje"}}),
           totals({{"销售合计", "xsje"}, {"吧台合计", "btje"}, {"厨部合计", "cbje"}, {"其它合计", "qtje"},
                   {"人数合计", "rs"}, {"发票合计", "fpje"}, {"赠卷合计", "zjje"}, {"优惠合计", "sgsryhje"}}),
           Kind::BusinessDays, true, kNoData1, EmptyTotals::Clear},
          parent)
{
}

MQ::Result BusinessDaysScreen::run(const QDate &first, const QDate &last)
{
    return MQ::businessDays(server(), first, last);
}

// --- 分类收入查询

CategoryIncomeScreen::CategoryIncomeScreen(QWidget *parent)
    : ManagerQueryScreen({QStringLiteral("分类收入查询"), 30, columns({{"类别", "xl"}, {"收入金额", "expr1001"}}),
                          totals({{"销售金额合计", "expr1001"}}), Kind::CategoryIncome, true, kNoData2,
                          EmptyTotals::Zero},
                         parent)
{
}

MQ::Result CategoryIncomeScreen::run(const QDate &first, const QDate &last)
{
    // Dates are the sole condition. An empty answer sets the total to a zero amount instead of
    // blanking it, as the setup picks EmptyTotals::Zero.
    return MQ::categoryIncome(server(), first, last);
}

// --- 结算方式统计

SettlementMethodsScreen::SettlementMethodsScreen(QWidget *parent)
    : ManagerQueryScreen(
          {QStringLiteral("结算方式统计"), 30,
           columns({{"结算方式", "jsfs"}, {"销售金额", "expr1001"}, {"打折后金额", "expr1002"}}),
           totals({{"销售金额合计", "xsje"}, {"打折后金额合计", "zkhje"}, {"签单还应收款：", "qd"}}),
           Kind::SettlementMethods, false, kNoData2, EmptyTotals::Clear},
          parent)
{
}

MQ::Result SettlementMethodsScreen::run(const QDate &first, const QDate &last)
{
    // The total qd shows only in the status bar: no column carries it and printedTotals() leaves
    // it out.
    return MQ::settlementMethods(server(), first, last);
}

// Bridges two sets of names: the printed columns are expr1001 and expr1002, while the query
// delivers the matching totals under xsje and zkhje.
QMap<QString, QString> SettlementMethodsScreen::printedTotals() const
{
    // The list holds "签单" twice over (its row and the repaid part of it):
    // summing the rows would count credit-account sales again.
    return {{QStringLiteral("expr1001"), result.total(QStringLiteral("xsje"))},
            {QStringLiteral("expr1002"), result.total(QStringLiteral("zkhje"))}};
}

// --- 服务员提成查询

CommissionsScreen::CommissionsScreen(QWidget *parent)
    : ManagerQueryScreen(
          {QStringLiteral("服务员提成查询"), 0,
           columns({{"项目名称", "xmmc"}, {"销售单价", "xmdj"}, {"销售数量", "sl"}, {"单个提成金额", "dwtcje"},
                    {"总提成金额", "ztcje"}, {"员工姓名", "ygxm"}, {"日期", "rq"}}),
           totals({{"数量合计", "sl"}, {"总提成金额合计", "ztcje"}}), Kind::Commissions, false, kNoData3,
           EmptyTotals::Clear},
          parent)
{
    staff = namesBox(conditions, MQ::allStaff(), QStringLiteral("select ygxm from fwydjb order by bmmc, iid"),
                     QStringLiteral("ygxm"));
    QueryPanel::put(conditionGrid, QStringLiteral("员工姓名"), staff, 0, 4);
    focusAfterDates(staff);
}

MQ::Result CommissionsScreen::run(const QDate &first, const QDate &last)
{
    return refusedWithout(staff, [&](const QString &s) { return MQ::commissions(server(), first, last, s); });
}

// --- 收费项目销售分析

ItemSalesScreen::ItemSalesScreen(QWidget *parent)
    : ManagerQueryScreen(
          {QStringLiteral("收费项目销售分析"), 30,
           columns({{"项目名称", "xmmc"}, {"总消费数量", "sl"}, {"总销售金额", "xsje"}, {"打折后总金额", "zkhje"}}),
           totals({{"销售金额合计", "xsje"}, {"打折后金额合计", "zkhje"}}), Kind::ItemSales, false, kNoData3,
           EmptyTotals::Keep},
          parent)
{
    category = namesBox(conditions, QString(), QStringLiteral("select distinct dl from sfxmb where dl is not null"),
                        QStringLiteral("dl"));
    subcategory = namesBox(conditions, QString(), QStringLiteral("select distinct xl from sfxmb where xl is not null"),
                           QStringLiteral("xl"));
    // namesBox() leaves the first name chosen, which would go into the first query unasked; index
    // -1 and an empty text undo that. Being editable, the boxes also accept text that is not in
    // their lists.
    for (QComboBox *b : {category, subcategory}) {
        b->setEditable(true);
        b->setCurrentIndex(-1);
        b->setEditText(QString());
    }
    byQuantity = new QRadioButton(QStringLiteral("销售数量排序"), conditions);
    byAmount = new QRadioButton(QStringLiteral("销售金额排序"), conditions);
    auto *order = new QButtonGroup(this);
    order->addButton(byQuantity);
    order->addButton(byAmount);
    byQuantity->setChecked(true);
    QueryPanel::put(conditionGrid, QStringLiteral("大类"), category, 1, 0);
    QueryPanel::put(conditionGrid, QStringLiteral("小类"), subcategory, 1, 2);
    conditionGrid->addWidget(byQuantity, 1, 4);
    conditionGrid->addWidget(byAmount, 1, 5);
    focusAfterDates(category);
    // byAmount is the last condition in row 1, so Tab goes from it to query, then preview, then
    // back; this setup has no export button.
    buttonsAfter(byAmount);
}

MQ::Result ItemSalesScreen::run(const QDate &first, const QDate &last)
{
    // currentText() of an editable box is what stands in the field, typed or picked; an untouched
    // box sends an empty string.
    return MQ::itemSales(server(), first, last, category->currentText().trimmed(), subcategory->currentText().trimmed(),
                         byAmount->isChecked() ? MQ::SalesOrder::Amount : MQ::SalesOrder::Quantity);
}

// --- 商品退单赠单查询

ReturnsAndGiftsScreen::ReturnsAndGiftsScreen(QWidget *parent)
    : ManagerQueryScreen(
          {QStringLiteral("商品退单赠单查询"), 0,
           columns({{"餐台号", "fjh"}, {"项目名称", "xmmc"}, {"单价", "yfhdj"}, {"退单数量", "sl"}, {"金额", "je"},
                    {"手工单号", "sgdh"}, {"结帐单号", "reallsh"}, {"退单原因", "bz"}, {"时间", "djsj"}}),
           totals({{"数量合计", "sl"}, {"金额合计", "je"}}), Kind::Returns, false, kNoData1, EmptyTotals::Clear},
          parent)
{
    returns = new QRadioButton(QStringLiteral("退单查询 "), conditions);
    gifts = new QRadioButton(QStringLiteral("赠单查询"), conditions);
    auto *type = new QButtonGroup(this);
    type->addButton(returns);
    type->addButton(gifts);
    returns->setChecked(true);
    table = new QLineEdit(conditions);
    auto *types = new QHBoxLayout;
    types->addWidget(new QLabel(QStringLiteral("查询类型"), conditions));
    types->addWidget(returns);
    types->addWidget(gifts);
    conditionGrid->addLayout(types, 0, 4);
    QueryPanel::put(conditionGrid, QStringLiteral("餐台号"), table, 0, 5);
    focusAfterDates(returns);
    // In an exclusive group a switch between the two flips gifts exactly once, so one connection
    // is enough. The setup's headings already fit returns, which was checked above.
    connect(gifts, &QRadioButton::toggled, this, [this] { retitle(); });
    // A click on the panel's background closes the screen, as 返回 does.
    conditions->installEventFilter(this);
}

// Renames the two headings that name the kind of slip. The positions count from 0 in the setup's
// column list: 3 is sl and 7 is bz, so moving either column means changing these numbers.
void ReturnsAndGiftsScreen::retitle()
{
    const bool g = gifts->isChecked();
    grid->horizontalHeaderItem(3)->setText(g ? QStringLiteral("赠单数量") : QStringLiteral("退单数量"));
    grid->horizontalHeaderItem(7)->setText(g ? QStringLiteral("赠单原因") : QStringLiteral("退单原因"));
}

bool ReturnsAndGiftsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Presses that a child such as a radio button or the table edit accepts do not arrive at the
    // box, so those keep working. Returning true ends the handling of a press that closed the
    // screen.
    if (watched == conditions && event->type() == QEvent::MouseButtonPress) {
        close_();
        return true;
    }
    return ManagerQueryScreen::eventFilter(watched, event);
}

std::optional<ManagerReportLayout::Kind> ReturnsAndGiftsScreen::layoutKind() const
{
    // The setup's Kind::Returns still matters beside this choice, as it is what makes the base
    // create the preview button.
    return gifts->isChecked() ? Kind::Gifts : Kind::Returns;
}

MQ::Result ReturnsAndGiftsScreen::run(const QDate &first, const QDate &last)
{
    if (!returns->isChecked() && !gifts->isChecked()) throw MQ::Refused(QStringLiteral("请先选择查询类型"));
    return MQ::returnsAndGifts(server(), first, last, gifts->isChecked() ? MQ::Handout::Gifts : MQ::Handout::Returns,
                               table->text().trimmed());
}

// --- 签单挂帐查询

namespace {

const QList<DataGrid::Column> &receivedColumns()
{
    // Built once and kept, since shownColumns() returns a reference that must outlive the call.
    // The constructor uses the same list, so headings and filled fields agree.
    static const QList<DataGrid::Column> c =
        columns({{"备注", "bz"}, {"房间号", "fjh"}, {"房间名称", "fjmc"}, {"项目名称", "xmmcbz"}, {"单位", "dw"},
                 {"打几折", "zkd"}, {"数量", "sl"}, {"单价", "yfhdj"}, {"实收金额", "zkhje"},
                 {"客户卡号/签单", "khkh"}, {"记帐时间", "jzsj"}, {"操作员", "jzr"}});
    return c;
}

}

CreditAccountsScreen::CreditAccountsScreen(QWidget *parent)
    : ManagerQueryScreen(
          {QStringLiteral("签单挂帐查询"), 30,
           columns({{"挂帐单位", "khkh"}, {"餐台号", "fjh"}, {"就餐时间", "djsj"}, {"挂帐时间", "jzsj"},
                    {"消费金额", "xsje"}, {"打折后金额", "zkhje"}, {"吧台金额", "btje"}, {"厨部金额", "cbje"},
                    {"其它金额", "qtje"}, {"人数", "rs"}, {"发票金额", "fpje"}, {"结帐单号", "reallsh"},
                    {"手工单号", "sgdh"}}),
           {}, std::nullopt, true, kNoData3, EmptyTotals::Keep, QStringLiteral("请输入日期！")},
          parent)
{
    unit = new QComboBox(conditions);
    // Added before the query, so this item is at index 0 and can be selected below even when qddwb
    // has no rows.
    unit->addItem(MQ::allUnits());
    guarded(this, [&] {
        // Each unit becomes one item, number and name with a blank between, which run() takes
        // apart again; a dwbh containing a blank would be cut short there.
        db::Query q(server(), QStringLiteral("select dwbh, dwmc from qddwb order by iid"));
        q.exec();
        while (q.next()) unit->addItem(q.text(QStringLiteral("dwbh")) + QLatin1Char(' ') + q.text(QStringLiteral("dwmc")));
    });
    unit->setCurrentIndex(0);
    receivable = new QRadioButton(QStringLiteral("签单挂帐应收款"), conditions);
    received = new QRadioButton(QStringLiteral("签单挂帐已收款"), conditions);
    auto *mode = new QButtonGroup(this);
    mode->addButton(receivable);
    mode->addButton(received);
    receivable->setChecked(true);
    QueryPanel::put(conditionGrid, QStringLiteral("挂帐单位"), unit, 0, 4);
    // The choice on a line of its own: beside the dates' look-up room it would run out of a 1024-wide screen.
    QueryPanel::putTogether(conditionGrid, {receivable, received}, 1, 0, 6);
    focusAfterDates(unit);

    receivedGrid = DataGrid::make(this, receivedColumns());
    // Matches receivable being checked at the start; from then on the toggled handler keeps
    // exactly one grid visible.
    receivedGrid->hide();
    // Relies on the base laying itself out in a QVBoxLayout of conditions, buttons, grid and
    // status: index 3 is just below the grid.
    static_cast<QVBoxLayout *>(layout())->insertWidget(3, receivedGrid, 1);
    connect(received, &QRadioButton::toggled, this, [this](bool on) {
        grid->setVisible(!on);
        receivedGrid->setVisible(on);
    });
}

// The radio button picks the table here and the columns in shownColumns(); both must test the same
// button, or rows would be filled into a grid with other headings.
QTableWidget *CreditAccountsScreen::shownGrid() const
{
    return received->isChecked() ? receivedGrid : grid;
}

const QList<DataGrid::Column> &CreditAccountsScreen::shownColumns() const
{
    return received->isChecked() ? receivedColumns() : ManagerQueryScreen::shownColumns();
}

MQ::Result CreditAccountsScreen::run(const QDate &first, const QDate &last)
{
    // For example, the item "12 Canteen" sends "12", while the MQ::allUnits() item is sent whole.
    const QString chosen = unit->currentIndex() < 0 ? QString() : unit->currentText();
    // The unit's number is the item's text up to its first blank.
    const QString number = chosen == MQ::allUnits() ? chosen : chosen.section(QLatin1Char(' '), 0, 0);
    if (chosen.isEmpty()) throw MQ::Refused(QStringLiteral("请选择挂帐单位"));
    return MQ::creditAccounts(server(), first, last, number,
                              received->isChecked() ? MQ::CreditMode::Received : MQ::CreditMode::Receivable);
}
