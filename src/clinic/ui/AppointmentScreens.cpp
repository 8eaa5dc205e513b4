/*
 * Lists, filters, adds, changes, deletes and exports appointments. The list screen keeps the rows
 * of its last query in rows_ and fills its grid from them, so a grid row number serves directly as
 * an index into rows_. The editor dialog has to be reset before it is shown, and filled from a
 * stored row only after that. It keeps some state without a box, such as the row's iid and the
 * customer's card, which travels with the boxes into the appointment to be saved. A successful
 * save emits saved(), on which the list queries again.
 */
#include "clinic/ui/AppointmentScreens.h"

#include "clinic/Appointments.h"
#include "clinic/ui/StaffGrid.h"
#include "clinic/ui/StaffPickers.h"
#include "core/DataModule.h"
#include "core/DocumentNumbers.h"
#include "core/Session.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/SaveEnding.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/RefusedBox.h"
#include "members/CardRules.h"
#include "members/PickLists.h"
#include "members/ui/PickListDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Each entry pairs a row key with its heading. The constructor and runQuery() both pass this same
// list, so headings and cells cannot drift apart when a column is added or moved.
const QList<StaffGrid::Column> &appointmentColumns()
{
    static const QList<StaffGrid::Column> c{
        {QStringLiteral("khkh"), QStringLiteral("会员卡号/病历号")}, {QStringLiteral("khmc"), QStringLiteral("姓名")},
        {QStringLiteral("xb"), QStringLiteral("性别")},             {QStringLiteral("tell"), QStringLiteral("电话")},
        {QStringLiteral("addr"), QStringLiteral("会员地址")},       {QStringLiteral("fylx"), QStringLiteral("类型")},
        {QStringLiteral("yysj"), QStringLiteral("预约时间")},       {QStringLiteral("jsbh"), QStringLiteral("技师编号")},
        {QStringLiteral("jsxm"), QStringLiteral("技师名称")},       {QStringLiteral("sfjs"), QStringLiteral("是否结束")},
        {QStringLiteral("fdmc"), QStringLiteral("分店名称")},       {QStringLiteral("czy"), QStringLiteral("操作员")}};
    return c;
}

// The box takes the spare width and the button keeps its own. The layout has no parent yet, so the
// caller must add it to another layout, which then owns it.
QHBoxLayout *withButton(QWidget *box, QPushButton *button)
{
    auto *l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(box, 1);
    l->addWidget(button);
    return l;
}

} // namespace

// ---- editor

AppointmentEditorDialog::AppointmentEditorDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("编辑预约"));
    card_ = new QLineEdit(this);
    // Wraps the card box, so it can only be made once card_ exists. It lets save() tell a
    // looked-up number from one typed over afterwards.
    cardLookedUp_ = LookedUpBox(card_);
    cardButton_ = new QPushButton(QStringLiteral(">>>"), this);
    name_ = new QLineEdit(this);
    phone_ = new QLineEdit(this);
    sex_ = new QComboBox(this);
    // Editable, so that setCurrentText() can also show a text missing from the list, such as the
    // empty one reset() puts in.
    sex_->setEditable(true);
    sex_->addItems({QStringLiteral("男"), QStringLiteral("女")});
    address_ = new QLineEdit(this);
    day_ = new DateBox(this);
    time_ = new QTimeEdit(this);
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    techNumber_ = new QLineEdit(this);
    techButton_ = new QPushButton(QStringLiteral(">>>"), this);
    techName_ = new QLineEdit(this);
    finished_ = new QComboBox(this);
    finished_->setEditable(true);
    finished_->addItems({QStringLiteral("是"), QStringLiteral("否")});
    branch_ = new QComboBox(this);
    branch_->setEditable(true);

    auto *g = new QGridLayout;
    // A caption and its box take two grid columns: c = 1 puts the caption in column 2 and the box
    // in column 3.
    const auto row = [&](int r, int c, const char *caption, QWidget *w) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), r, c * 2);
        g->addWidget(w, r, c * 2 + 1);
    };
    const auto rowLayout = [&](int r, int c, const char *caption, QLayout *l) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), r, c * 2);
        g->addLayout(l, r, c * 2 + 1);
    };
    rowLayout(0, 0, "会员卡号", withButton(card_, cardButton_));
    row(0, 1, "姓名", name_);
    row(1, 0, "联系电话", phone_);
    row(1, 1, "性别", sex_);
    row(2, 0, "地址", address_);
    auto *when = new QHBoxLayout;
    when->addWidget(day_, 1);
    when->addWidget(time_);
    rowLayout(2, 1, "预约时间", when);
    rowLayout(3, 0, "技师编号", withButton(techNumber_, techButton_));
    row(3, 1, "技师姓名", techName_);
    row(4, 0, "是否结束", finished_);
    row(4, 1, "分店名称", branch_);

    reset_ = new QPushButton(QStringLiteral("重填"), this);
    save_ = new QPushButton(QStringLiteral("保存"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {reset_, save_, cancel}) buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(buttons);

    connect(day_, &DateBox::picked, this, [this] { time_->setFocus(); });
    connect(cardButton_, &QPushButton::clicked, this, [this] { guarded(this, [this] { findCustomer(); }); });
    connect(techButton_, &QPushButton::clicked, this, [this] { guarded(this, [this] { findTechnician(); }); });
    connect(reset_, &QPushButton::clicked, this, [this] { guarded(this, [this] { reset(); }); });
    connect(save_, &QPushButton::clicked, this, [this] { guarded(this, [this] { save(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this, EnterKeys::MoveOn, save_);
}

// Brings the dialog to the state of a new appointment. It also replaces every value
// setAppointment() fills in, so it must run before that method and not after it.
void AppointmentEditorDialog::reset()
{
    for (QLineEdit *e : {card_, name_, phone_, address_, techNumber_, techName_}) e->clear();
    sex_->setCurrentText(QString());
    // The type, the looked-up number and the card have no box that shows them. Left standing, they
    // would carry the previous customer into the next appointment.
    memberType_.clear();
    cardLookedUp_.forget();
    customerCard_ = {};
    day_->setDate(QDate::currentDate());
    time_->setTime(QTime::currentTime());
    // An iid of 0 and an empty opened row stand for an appointment that did not come from the
    // list.
    iid_ = 0;
    opened_ = Row();
    // A new number is taken on each reset. When a stored appointment is being opened,
    // setAppointment() replaces it with the stored one.
    number_ = NextAppointmentNumber();
    StaffGrid::fillBranches(branch_, server());
    finished_->setCurrentText(QStringLiteral("否"));
}

// Fills the boxes and the state behind them from one appointment, as the counterpart of
// appointment(). A field added to one of the two has to be added to the other, or it is lost on
// the next save.
void AppointmentEditorDialog::setAppointment(const Appointment &a)
{
    card_->setText(a.khkh);
    name_->setText(a.khmc);
    day_->setText(a.day);
    time_->setTime(a.time);
    phone_->setText(a.tell);
    address_->setText(a.addr);
    techNumber_->setText(a.jsbh);
    techName_->setText(a.jsxm);
    finished_->setCurrentText(a.sfjs);
    branch_->setCurrentText(a.fdmc);
    iid_ = a.iid;
    opened_ = a.opened;
    number_ = a.djh;
    memberType_ = a.fylx;
    sex_->setCurrentText(a.xb);
    // The stored card counts as looked up. Without this, save() would compare the box with the
    // forgotten number that reset() left behind.
    cardLookedUp_.remember(a.khkh);
    customerCard_ = a.card;
}

// Joins what the boxes show now with the five values that have no box: iid, opened row, number,
// member type and customer card.
Appointment AppointmentEditorDialog::appointment() const
{
    Appointment a;
    a.iid = iid_;
    a.opened = opened_;
    a.djh = number_;
    a.khkh = card_->text();
    a.khmc = name_->text();
    a.tell = phone_->text();
    a.addr = address_->text();
    a.xb = sex_->currentText();
    a.fylx = memberType_;
    a.day = day_->text();
    a.time = time_->time();
    a.jsbh = techNumber_->text();
    a.jsxm = techName_->text();
    a.sfjs = finished_->currentText();
    a.fdmc = branch_->currentText();
    a.card = customerCard_;
    return a;
}

// Searches the member cards first and turns to the medical records only when no card matches. A
// cancelled choice leaves the boxes and the remembered customer as they were.
void AppointmentEditorDialog::findCustomer()
{
    // Read once, because both searches need what the user typed and the box is overwritten further
    // down.
    const QString typed = card_->text();
    const PickLists::Page cards = PickLists::membersByNumberOrPhone(server(), typed);
    if (!cards.isEmpty()) {
        std::optional<Row> card;
        // A single match is taken without asking; two or more open the pick list.
        if (cards.size() == 1) {
            card = cards.first();
        } else {
            PickListDialog dialog(PickListDialog::members(), cards, this);
            if (runDialog(dialog) == QDialog::Accepted) card = dialog.chosen();
        }
        if (!card) return;
        card_->setText(card->value(QStringLiteral("khkh")));
        name_->setText(card->value(QStringLiteral("khmc")));
        phone_->setText(card->value(QStringLiteral("tell")));
        address_->setText(card->value(QStringLiteral("addr")));
        memberType_ = card->value(QStringLiteral("klx"));
        sex_->setCurrentText(card->value(QStringLiteral("xb")));
        // Remembers the number now in the box, not the text typed. After a search by phone the box
        // holds the card number found, and that is what save() must compare with.
        cardLookedUp_.remember(card_->text());
        customerCard_ = CardHistory::ofCard(*card);
        // On to the next box: Enter on the look-up again would run it again.
        name_->setFocus();
        return;
    }
    const auto record = PickListDialog::pick(this, PickListDialog::records(),
                                             PickLists::recordsByCardPhoneOrNumber(server(), typed),
                                             QStringLiteral("没有找到信息！"));
    if (!record) return;
    // This customer has no member card, so the record number goes into the card box and the type
    // becomes a fixed text instead of the card's own.
    card_->setText(record->value(QStringLiteral("dzblbh")));
    name_->setText(record->value(QStringLiteral("xm")));
    address_->setText(record->value(QStringLiteral("addr")));
    phone_->setText(record->value(QStringLiteral("lxdh")));
    memberType_ = QStringLiteral("无卡会员");
    sex_->setCurrentText(record->value(QStringLiteral("xb")));
    cardLookedUp_.remember(card_->text());
    // The holder carries the record number with an empty second part, since no member card was
    // found.
    customerCard_ = CardHistory::Holder{card_->text(), std::nullopt};
    name_->setFocus();
}

// Number and name are replaced together or, when nothing is chosen, not at all. Focus then leaves
// the number box, as it does after a customer look-up.
void AppointmentEditorDialog::findTechnician()
{
    const auto t = TechnicianPicker::find(this, techNumber_->text());
    if (!t) return;
    techNumber_->setText(t->value(QStringLiteral("jsbh")));
    techName_->setText(t->value(QStringLiteral("jsxm")));
    techName_->setFocus();
}

// Both refusals, the typed-over card and the one returned by Appointments::save(), return early
// and keep the dialog's contents for correction.
void AppointmentEditorDialog::save()
{
    // The type, name and phone shown are another customer's.
    if (cardLookedUp_.typedOver()) {
        refuseAt(this, card_, CardRules::changedMessage());
        return;
    }
    const Appointment a = appointment();
    const Session &s = Session::current();
    const auto result = Appointments::save(server(), a, s.OperatorNameForRecords, s.OperatorId);
    if (!result.refusal.isEmpty()) {
        Prompt::info(this, result.refusal);
        return;
    }
    // Emitted before endSave(), which is handed reset() and could empty the boxes. After a reset
    // the iid is 0 again, so the next save is for another appointment.
    emit saved();
    endSave(this, result.modified, [this] { reset(); });
}

// ---- list

AppointmentScreen::AppointmentScreen(QWidget *parent) : WorkScreen(QStringLiteral("预约管理"), parent)
{
    card_ = new QLineEdit(this);
    name_ = new QLineEdit(this);
    from_ = new DateBox(this);
    to_ = new DateBox(this);
    branch_ = new QComboBox(this);
    finished_ = new QComboBox(this);
    finished_->addItems({QStringLiteral("所有"), QStringLiteral("是"), QStringLiteral("否")});
    QGridLayout *g = nullptr;
    // Six conditions at three to a line fill grid rows 0 and 1, which leaves row 2 for the
    // buttons. Their span of 6 columns is three captions with three boxes. The call hands the grid
    // back through g.
    auto *box = QueryPanel::conditions(this,
                                       {{QStringLiteral("会员卡号"), card_},
                                        {QStringLiteral("会员姓名"), name_},
                                        {QStringLiteral("预约日期从"), from_},
                                        {QStringLiteral("到"), to_},
                                        {QStringLiteral("分店名称"), branch_},
                                        {QStringLiteral("是否完成"), finished_}},
                                       3, &g);
    auto *buttons = new QHBoxLayout;
    QueryPanel::addActions(this, buttons,
                           {{QStringLiteral("查询"), [this] { runQuery(); }},
                            {QStringLiteral("导出Excel"), [this] { exportGrid(); }},
                            {QStringLiteral("返回"), [this] { close(); }},
                            {QStringLiteral("新增"), [this] { addAppointment(); }},
                            {QStringLiteral("修改"), [this] { modifyCurrent(); }},
                            {QStringLiteral("删除"), [this] { deleteCurrent(); }}});
    // Below the boxes, three to a line: beside the navigation bar a 1024-wide screen has no room for more.
    g->addLayout(buttons, 2, 0, 1, 6);
    connect(from_, &DateBox::picked, this, [this] { to_->edit()->setFocus(); });
    connect(to_, &DateBox::picked, this, [this] { finished_->setFocus(); });

    grid_ = StaffGrid::make(this, appointmentColumns());
    auto *status = new QStatusBar(this);
    count_ = StatusPairs::add(status, {QStringLiteral("总记录数")}, QString(), 0).first();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(grid_, 1);
    layout->addWidget(status);
    // Remembers the appointment number of the clicked row outside this screen, so that
    // modifyCurrent() can find the row again after the list is refilled.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r) {
        if (r >= 0 && r < rows_.size()) StaffGrid::selectedRowKey() = rows_[r].value(QStringLiteral("djh"));
    });

    // The first query reads the boxes, so the dates and the finished filter are set before it. The
    // list starts with the appointments not yet finished.
    QueryPanel::setLastDays(from_, to_, 0);
    finished_->setCurrentText(QStringLiteral("否"));
    // The branches are loaded first because runQuery() reads the branch box.
    guarded(this, [this] {
        StaffGrid::fillBranches(branch_, server());
        runQuery();
    });
}

void AppointmentScreen::runQuery()
{
    // The filter is filled by position: card, name, from, to, finished, branch. Two texts swapped
    // here would still compile. Grid and rows_ must be refreshed together, since the row handlers
    // index rows_ by grid row.
    rows_ = Appointments::list(server(), {card_->text(), name_->text(), from_->text(), to_->text(),
                                          finished_->currentText(), branch_->currentText()});
    StaffGrid::fill(grid_, appointmentColumns(), rows_);
    count_->setText(QString::number(rows_.size()));
}

void AppointmentScreen::addAppointment()
{
    AppointmentEditorDialog editor(this);
    editor.reset();
    // Runs after each save, so several appointments entered in one opening show up in the list one
    // by one.
    connect(&editor, &AppointmentEditorDialog::saved, this, [this] { guarded(this, [this] { runQuery(); }); });
    runDialog(editor);
}

void AppointmentScreen::modifyCurrent()
{
    // currentRow() is -1 while no cell is current, and then nothing is opened.
    const int r = grid_->currentRow();
    if (r < 0 || r >= rows_.size()) return;
    AppointmentEditorDialog editor(this);
    editor.reset();
    // A reset here would set the iid to 0 and take a new number, and the next save would no longer
    // concern the opened row.
    editor.resetButton()->hide();
    // Built from the row of the last query, so the opened row used for comparison is as old as
    // that query.
    editor.setAppointment(Appointments::fromRow(rows_[r]));
    connect(&editor, &AppointmentEditorDialog::saved, this, [this] { guarded(this, [this] { runQuery(); }); });
    runDialog(editor);
    // Queries again even after a cancel. Rows may have moved by then, so the selection is restored
    // by appointment number, the one stored at the last click, and not by row index.
    runQuery();
    StaffGrid::select(grid_, rows_, QStringLiteral("djh"), StaffGrid::selectedRowKey());
}

// Removes the current row by its iid and does nothing without a current row. The query afterwards
// brings rows_ and the grid back in step.
void AppointmentScreen::deleteCurrent()
{
    const int r = grid_->currentRow();
    if (r < 0 || r >= rows_.size()) return;
    Appointments::remove(server(), rows_[r].value(QStringLiteral("iid")).toLongLong());
    runQuery();
}

void AppointmentScreen::exportGrid()
{
    if (rows_.isEmpty()) return;
    ExportGridViaExcel(grid_);
}
