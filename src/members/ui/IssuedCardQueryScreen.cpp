/*
 * Searches issued cards by the conditions in its boxes and lists them in a grid, with a photo, a
 * report and an export beside it. query() builds a filter from the boxes and keeps the result in
 * rows_, which the other actions share: print() passes it on, showPhoto() indexes it by the
 * clicked grid row, and exportMembers() only asks whether it is empty before running a query of
 * its own. A query must therefore come first for a photo or an export.
 */
#include "members/ui/IssuedCardQueryScreen.h"

#include "core/DataModule.h"
#include "core/PictureCheck.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/CommonUi.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/TextGrid.h"
#include "core/ui/RefusedBox.h"
#include "members/CardQueries.h"
#include "members/MemberPhoto.h"
#include "members/ui/QueryPrints.h"

#include <QComboBox>
#include <QEvent>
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
// Each entry pairs a field name with its heading. The same list builds the grid and fills it, so
// the headings and the cells keep one order.
const QList<C> kIssuedColumns{{"khkh", "卡号"},      {"khmc", "姓名"},        {"cvalue", "存卡金额", false, true},
                        {"ye", "可消费金额/次数", false, true}, {"csrq", "生日"},        {"klx", "会员类型"},
                        {"jsr", "操作员"},      {"bkrq", "日期"},        {"tell", "电话"},
                        {"kzk", "卡折扣"},      {"kbz", "储值卡否"},     {"ygxm", "员工姓名"},
                        {"ygtcje", "员工提成金额", false, true}, {"fd", "分店"},          {"sfcsk", "是否次数卡", true},
                        {"bzsm", "备注"},       {"xb", "性别"},          {"nl", "年龄"},
                        {"zy", "职业"},         {"jg", "籍贯"},          {"gzdw", "工作单位"},
                        {"sfzhr", "身份证"},    {"dzblbh", "病历编号"},  {"yxrq", "有效日期"}};
}

IssuedCardQueryScreen::IssuedCardQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("办理卡新查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    cardBox = new QLineEdit(box);
    from = new DateBox(box, QStringLiteral("..."));
    to = new DateBox(box, QStringLiteral("..."));
    all = new QRadioButton(QStringLiteral("所有"), box);
    storedValue = new QRadioButton(QStringLiteral("储值卡"), box);
    count = new QRadioButton(QStringLiteral("次数卡"), box);
    // Radio buttons with the same parent exclude each other, so checking one at the start means
    // one of the three is set whenever query() reads them.
    all->setChecked(true);
    branch = new QComboBox(box);
    QueryPanel::put(g, QStringLiteral("卡号"), cardBox, 0, 0);
    QueryPanel::put(g, QStringLiteral("办卡日期>="), from, 0, 2);
    QueryPanel::put(g, QStringLiteral("<="), to, 0, 4);
    QueryPanel::putTogether(g, {all, storedValue, count}, 1, 0, 3);
    g->addWidget(branch, 1, 3);

    // The list under the conditions comes before the column beside both, as Tab reads them.
    grid = TextGrid::make(this, kIssuedColumns);
    operatorBox = new QLineEdit(this);
    birthdayBox = new QLineEdit(this);
    // The length of the birthday is checked when the focus leaves the box, which eventFilter() can
    // see only once it is installed here.
    birthdayBox->installEventFilter(this);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    printButton = new QPushButton(QStringLiteral("打印"), this);
    exportButton = new QPushButton(QStringLiteral("导出会员"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    photo = new QLabel(this);
    photo->setFixedSize(160, 200);
    photo->setFrameShape(QFrame::Box);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("操作员"), this));
    right->addWidget(operatorBox);
    right->addWidget(new QLabel(QStringLiteral("生日(格式如:12-11)"), this));
    right->addWidget(birthdayBox);
    for (QPushButton *b : {findButton, printButton, exportButton, backButton}) right->addWidget(b);
    right->addWidget(photo);
    right->addStretch();

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    total = StatusPairs::add(status, {QStringLiteral("总发卡数")}, QString(), 100).first();

    auto *left = new QVBoxLayout;
    left->addWidget(box);
    left->addWidget(grid, 1);
    auto *row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(right);
    auto *v = new QVBoxLayout(this);
    v->addLayout(row, 1);
    v->addWidget(status);

    // Enter leads from the card number to the first date and then to the second; picking the first
    // date with its button moves on in the same way.
    connect(cardBox, &QLineEdit::returnPressed, from->edit(), qOverload<>(&QWidget::setFocus));
    connect(from->edit(), &QLineEdit::returnPressed, to->edit(), qOverload<>(&QWidget::setFocus));
    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(printButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { print(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { exportMembers(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    // The signal also carries the column, which the lambda leaves out, so a click on any cell of a
    // row shows that row's photo.
    connect(grid, &QTableWidget::cellClicked, this, [this](int r) { guarded(this, [this, r] { showPhoto(r); }); });
    // Comes after the layout and the connections, with the branch box already made, and goes
    // through guarded() because it needs the server.
    guarded(this, [this] { LookupBoxes::fillBranchList(branch, server()); });
}

// Refuses a birthday that is neither empty nor five characters long: "12-11" passes, "1-5" with
// its three characters is refused. Only the length is tested. The event still goes on to the base
// class afterwards, so the box handles the loss of focus as usual.
bool IssuedCardQueryScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == birthdayBox && e->type() == QEvent::FocusOut && !birthdayBox->text().isEmpty()
        && birthdayBox->text().size() != 5) {
        refuseAt(this, birthdayBox, QStringLiteral("生日输入格式不对,应输入像如下格式(12-11)长度为5位"));
    }
    return WorkScreen::eventFilter(o, e);
}

// Reads all the conditions afresh on each call and replaces rows_ even when nothing is found, so
// print(), exportMembers() and showPhoto() follow the latest search and not an earlier one.
void IssuedCardQueryScreen::query()
{
    CardQueries::IssuedFilter f;
    f.card = cardBox->text();
    f.from = from->text();
    f.to = to->text();
    f.operatorName = operatorBox->text();
    f.birthday = birthdayBox->text();
    f.branch = branch->currentText();
    // Stored-value is asked first, then count; with neither checked the kind is All, which is also
    // the state the screen opens in.
    f.kind = storedValue->isChecked() ? CardQueries::Kind::StoredValue
                                      : count->isChecked() ? CardQueries::Kind::Count : CardQueries::Kind::All;
    rows_ = CardQueries::issuedCards(server(), f);
    // showPhoto() takes the clicked grid row as an index into rows_, so the grid has to be filled
    // from this same list and in its order.
    TextGrid::fill(grid, kIssuedColumns, rows_);
    if (rows_.isEmpty()) {
        Prompt::info(this, QStringLiteral("没有您需要查询的数据!"));
        return;
    }
    total->setText(QString::number(rows_.size()));
}

// Prints the rows of the last query without searching again; conditions changed since then have no
// effect on the report.
void IssuedCardQueryScreen::print() { QueryPrints::issuedCards(this, rows_); }

// The exported rows come from issuedCardsExport() and the boxes as they read now, not from rows_.
// rows_ only serves as the test that the last query found something; before the first query it is
// empty, so the message appears and nothing is exported.
void IssuedCardQueryScreen::exportMembers()
{
    if (rows_.isEmpty()) {
        Prompt::info(this, QStringLiteral("没有您需要查询的数据!"));
        return;
    }
    CardQueries::IssuedFilter f;
    f.card = cardBox->text();
    f.from = from->text();
    f.to = to->text();
    f.operatorName = operatorBox->text();
    f.birthday = birthdayBox->text();
    f.branch = branch->currentText();
    // The file name is asked for by the helper, with the third argument as the name passed to it.
    ExportRowsAskingName(this, CardQueries::issuedCardsExport(server(), f), QStringLiteral("会员表"),
                         QStringLiteral("系统正在导出数据,请稍候..."));
}

// Looks up the member by the iid field of the clicked row and hands the loaded picture to the
// photo label.
void IssuedCardQueryScreen::showPhoto(int row)
{
    // Valid rows run from 0 to size - 1: with three rows found, row 3 or row -1 empties the photo
    // area instead of reading past the list.
    if (row < 0 || row >= rows_.size()) {
        showPictureLater(photo, {});
        return;
    }
    // A picture that cannot be read leaves the area empty.
    showPictureLater(photo, MemberPhoto::load(server(), rows_[row].value(QStringLiteral("iid")).toLongLong()));
}
