/*
 * Takes a treatment charge from finding the customer to showing the receipt, and also reverses
 * charges and reprints vouchers. A look-up by card, appointment or record number fills the
 * customer boxes and remembers what was looked up, then has the waiting lines repriced. Those
 * lines live in a work table in the local database, and refreshLines() redraws the grid and totals
 * from it. Saving and reversing gather the boxes into a ChargeForm, prepare a plan from it and
 * carry the plan out; a refusal is shown at the box it concerns. The look-ups must fill the boxes
 * and remember the card before repricing, which reads both.
 */
#include "clinic/ui/TreatmentChargeScreen.h"

#include "clinic/ChargeLookup.h"
#include "clinic/TreatmentReceipt.h"
#include "clinic/TreatmentReprint.h"
#include "clinic/TreatmentVoucherLayout.h"
#include "clinic/TreatmentWorkTable.h"
#include "clinic/ui/AddChargeLineDialog.h"
#include "clinic/ui/StaffPickers.h"
#include "core/DataModule.h"
#include "core/Dates.h"
#include "core/PictureCheck.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/CommonRoutines.h"
#include "core/TypedNumber.h"
#include "core/report/ReportTemplate.h"
#include "core/report/ui/ReportDesigner.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/FocusButton.h"
#include "core/ui/GridCells.h"
#include "core/ui/RefusedBox.h"
#include "core/ui/Prompt.h"
#include "core/ui/SmallDialogs.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/CommonUi.h"
#include "members/CardHistory.h"
#include "members/ui/PickListDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace TC = TreatmentCharge;

namespace {

// Has no parent yet; the layout it is added to makes it a child of the screen.
QLineEdit *readOnlyBox()
{
    auto *b = new QLineEdit;
    b->setReadOnly(true);
    return b;
}

// The handler is copied into the connection, so it outlives the call that passed it. The parent is
// the connection's context: once it is destroyed, a click no longer reaches the handler.
QPushButton *button(const QString &caption, QWidget *parent, const std::function<void()> &handler)
{
    auto *b = new QPushButton(caption);
    QObject::connect(b, &QPushButton::clicked, parent, [parent, handler] { guarded(parent, handler); });
    return b;
}

// Several rows open the picker; its choice, or nothing on "取消".
std::optional<Row> choose(QWidget *parent, const PickListDialog::Kind &kind, const PickLists::Page &rows)
{
    // A single row is taken without asking. Callers deal with an empty page first, since it would
    // open a picker with nothing to pick.
    if (rows.size() == 1) return rows.first();
    PickListDialog d(kind, rows, parent);
    if (runDialog(d) != QDialog::Accepted) return std::nullopt;
    return d.chosen();
}

} // namespace

TreatmentChargeScreen::TreatmentChargeScreen(QWidget *parent) : WorkScreen(QStringLiteral("治疗收费管理"), parent)
{
    card_ = new QLineEdit;
    // Built on card_, so the box has to be created first.
    cardLookedUp_ = LookedUpBox(card_);
    name_ = readOnlyBox();
    sex_ = new QComboBox;
    sex_->setEditable(true);
    sex_->addItems({QStringLiteral("男"), QStringLiteral("女")});
    sex_->setCurrentIndex(-1); // no customer yet: no sex either
    balance_ = readOnlyBox();
    discount_ = readOnlyBox();
    type_ = readOnlyBox();
    countCard_ = readOnlyBox();
    points_ = readOnlyBox();
    expiry_ = readOnlyBox();
    branch_ = new QComboBox;
    techNumber_ = new QLineEdit;
    techName_ = new QLineEdit;
    remark_ = new QLineEdit;
    appointment_ = readOnlyBox();
    // Never shown by this code: it carries the appointment number from the look-up to form().
    appointment_->hide();
    balanceLabel_ = new QLabel(QStringLiteral("卡内余额"));
    photo_ = new QLabel;
    photo_->setFixedSize(120, 150);
    photo_->setFrameShape(QFrame::Box);

    techButton_ = button(QStringLiteral(">>>"), this, [this] { lookUpTechnician(); });

    auto *customer = new QGridLayout;
    int row = 0;
    customer->addWidget(new QLabel(QStringLiteral("就诊卡号\n(会员卡号)")), row, 0);
    customer->addWidget(card_, row, 1);
    customer->addWidget(new QLabel(QStringLiteral("病历编号\n(可以直接刷卡或病历号)")), row, 2);
    customer->addWidget(button(QStringLiteral("无预约选择"), this, [this] { lookUpCard(); }), row, 3);
    customer->addWidget(button(QStringLiteral("有预约选择"), this, [this] { lookUpAppointment(); }), row, 4);
    customer->addWidget(button(QStringLiteral("病历编号选择"), this, [this] { lookUpRecord(); }), row, 5);
    ++row;
    customer->addWidget(new QLabel(QStringLiteral("姓名")), row, 0);
    customer->addWidget(name_, row, 1);
    customer->addWidget(new QLabel(QStringLiteral("性别")), row, 2);
    customer->addWidget(sex_, row, 3);
    customer->addWidget(balanceLabel_, row, 4);
    customer->addWidget(balance_, row, 5);
    ++row;
    customer->addWidget(new QLabel(QStringLiteral("折扣")), row, 0);
    customer->addWidget(discount_, row, 1);
    customer->addWidget(new QLabel(QStringLiteral("卡类型")), row, 2);
    customer->addWidget(type_, row, 3);
    customer->addWidget(new QLabel(QStringLiteral("是否次数卡")), row, 4);
    customer->addWidget(countCard_, row, 5);
    ++row;
    customer->addWidget(new QLabel(QStringLiteral("卡内积分")), row, 0);
    customer->addWidget(points_, row, 1);
    customer->addWidget(new QLabel(QStringLiteral("有效期")), row, 2);
    customer->addWidget(expiry_, row, 3);
    customer->addWidget(new QLabel(QStringLiteral("分店名称")), row, 4);
    customer->addWidget(branch_, row, 5);
    ++row;
    customer->addWidget(new QLabel(QStringLiteral("技师编号")), row, 0);
    customer->addWidget(techNumber_, row, 1);
    // The look-up's room, kept while it hides, comes out of the wide caption
    // column, not the boxes' column.
    auto *tech = new QHBoxLayout;
    tech->addWidget(techButton_);
    tech->addWidget(new QLabel(QStringLiteral("技师姓名")));
    customer->addLayout(tech, row, 2);
    customer->addWidget(techName_, row, 3);
    customer->addWidget(new QLabel(QStringLiteral("备注")), row, 4);
    customer->addWidget(remark_, row, 5);
    ++row;
    customer->addWidget(appointment_, row, 0);

    auto *top = new QHBoxLayout;
    top->addLayout(customer, 1);
    top->addWidget(photo_);

    grid_ = new QTableWidget(0, 9);
    grid_->setHorizontalHeaderLabels({QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("规格"),
                                      QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"),
                                      QStringLiteral("消费金额"), QStringLiteral("优惠金额"),
                                      QStringLiteral("优惠后金额")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *lines = new QGroupBox(QStringLiteral("消费明细表"));
    auto *linesLayout = new QVBoxLayout(lines);
    linesLayout->addWidget(grid_);

    auto *notes = new QVBoxLayout;
    for (const QString &t : {QStringLiteral("操作说明：先选择好就诊卡或会员卡号，点“新增治疗项目”按钮，输入好收费项目后，再点“消费保存”按钮就完成收费了"),
                             QStringLiteral("非会员消费时，卡号输入0000就可以了！")}) {
        auto *l = new QLabel(t);
        l->setStyleSheet(QStringLiteral("color: red"));
        notes->addWidget(l);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("新增治疗项目"), this, [this] { addLine(); }));
    buttons->addWidget(button(QStringLiteral("删除消费项目"), this, [this] { deleteLine(); }));
    buttons->addWidget(button(QStringLiteral("消费保存并打印"), this, [this] { saveCharge(); }));
    buttons->addWidget(button(QStringLiteral("冲正消费保存"), this, [this] { reverseCharge(); }));
    buttons->addWidget(button(QStringLiteral("会员报表设计"), this, [this] { designMemberReceipt(); }));
    buttons->addWidget(button(QStringLiteral("非会员报表设计"), this, [this] { designWalkInReceipt(); }));
    reprint_ = button(QStringLiteral("重打印"), this, [this] { reprint(); });
    // Decided once, when the screen is built; a later change of the setting shows on the next
    // screen opened.
    reprint_->setVisible(Settings::hiddenFunctionsShown());
    buttons->addWidget(reprint_);
    buttons->addWidget(button(QStringLiteral("返回"), this, [this] { close(); }));

    auto *status = new QHBoxLayout;
    // Captions and figures alternate: labels 0, 2 and 4 keep their captions, while 1, 3 and 5
    // start empty and take the discount, payable and gross totals. The total getters and
    // setTotals() rely on these positions.
    const QString captions[] = {QStringLiteral("优惠金额合计："), QString(), QStringLiteral("优惠后金额合计："), QString(),
                                QStringLiteral("消费金额合计："), QString()};
    for (int i = 0; i < 6; ++i) {
        panels_[i] = new QLabel(captions[i]);
        status->addWidget(panels_[i]);
    }
    status->addStretch();

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(notes);
    main->addLayout(buttons);
    main->addWidget(lines, 1);
    main->addLayout(status);

    // The screen sees the box's key presses before the box does, which lets eventFilter() turn
    // Enter into a look-up.
    card_->installEventFilter(this);
    techNumber_->installEventFilter(this);
    showWhileFocused(techNumber_, techButton_);

    // The server connection is restored before the branch list is read from it. refreshLines()
    // then shows whatever the local work table already holds.
    guarded(this, [this] {
        if (!server().isOpen()) ReconnectServer();
        LookupBoxes::fillBranchList(branch_, server());
        refreshLines();
    });
    // Once the screen is up, while the operator looks up the first customer,
    // a step at a time: each waits for the server once, and the operator's
    // keys go in between. Only a head start: a failure here is the save's to
    // meet and tell.
    const auto quietly = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &) {
        }
    };
    // A zero timer fires only when control is back in the event loop, so the constructor has
    // finished by then. With this screen as context, a step still waiting is dropped if the screen
    // is destroyed.
    QTimer::singleShot(0, this, [this, quietly] {
        // quietly is needed at both levels: the outer call covers getReady() itself, while the
        // steps it hands over run later from their own timers, when the outer try block has long
        // ended.
        quietly([this, quietly] {
            TreatmentCharge::getReady(server(), local(), [this, quietly](const std::function<void()> &step) {
                QTimer::singleShot(0, this, [quietly, step] { quietly(step); });
            });
        });
    });
}

TreatmentChargeScreen::~TreatmentChargeScreen() = default;

// Customers, cards, appointments, technicians and booked vouchers are read from the server; the
// waiting lines and the receipt come from the local database.
db::Database &TreatmentChargeScreen::server() { return DataModule::instance().server(); }
db::Database &TreatmentChargeScreen::local() { return DataModule::instance().local(); }

QString TreatmentChargeScreen::discountTotal() const { return panels_[1]->text(); }
QString TreatmentChargeScreen::payableTotal() const { return panels_[3]->text(); }
QString TreatmentChargeScreen::grossTotal() const { return panels_[5]->text(); }

// Empty strings blank the figures, which is how a finished charge leaves them; refreshLines()
// would show totals of no lines instead.
void TreatmentChargeScreen::setTotals(const QString &discount, const QString &payable, const QString &gross)
{
    panels_[1]->setText(discount);
    panels_[3]->setText(payable);
    panels_[5]->setText(gross);
}

// Rebuilds the grid from the work table rather than patching it, so each change to the lines is
// followed by this call. It also overwrites the three totals.
void TreatmentChargeScreen::refreshLines()
{
    // Read before the row count changes, since shrinking the grid can move or drop the current
    // row.
    const int keep = grid_->currentRow();
    TreatmentWorkTable work(local());
    const QList<TreatmentLine> lines = work.lines();
    grid_->setRowCount(int(lines.size()));
    TreatmentTotals t;
    for (int r = 0; r < lines.size(); ++r) {
        const TreatmentLine &l = lines[r];
        const QStringList cells{l.spbh,
                                l.xmmc,
                                l.xhgg,
                                l.dw,
                                GridCells::priceText(l.dj),
                                TC::plainNumber(l.sl),
                                GridCells::moneyText(l.xhje),
                                GridCells::moneyText(l.yhje),
                                GridCells::moneyText(l.yhhje)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Each cell carries the line's key, out of the operator's sight; deleteLine() reads it
            // back from the first column.
            item->setData(Qt::UserRole, l.zdid);
            grid_->setItem(r, c, item);
        }
        // The totals are added from the stored amounts, not from the rounded or formatted cell
        // texts. Two lines of gross 100 and 50, discount 20 and 0, payable 80 and 50 give gross
        // 150, discount 20 and payable 130.
        t.discount += l.yhje;
        t.payable += l.yhhje;
        t.gross += l.xhje;
    }
    // The unit price and the three amounts; the quantity in column 5 is not money and is left out.
    GridCells::alignAsMoney(grid_, {4, 6, 7, 8});
    // Keeps the same position where it still exists, otherwise takes the last line. With row 2
    // current and three lines cut to two, 2 is out of range and row 1 is chosen; with no current
    // row, keep is -1 and the last line is chosen too.
    if (!lines.isEmpty()) grid_->setCurrentCell(keep >= 0 && keep < lines.size() ? keep : int(lines.size()) - 1, 0);
    setTotals(t.discount.shown(), t.payable.shown(), t.gross.shown());
}

// Takes a snapshot of the boxes. Card, technician number and technician name are trimmed, the
// other texts go as shown. The remembered look-up travels along, so the charge code receives it
// next to the number now in the box.
ChargeForm TreatmentChargeScreen::form() const
{
    ChargeForm f;
    f.card = card_->text().trimmed();
    f.lookedUp = {cardLookedUp_.key(), cardLookedUp_.row()};
    f.name = name_->text();
    f.balance = balance_->text();
    f.discount = discount_->text();
    f.memberType = type_->text();
    f.branch = branch_->currentText();
    f.technicianNumber = techNumber_->text().trimmed();
    f.technicianName = techName_->text().trimmed();
    f.remark = remark_->text();
    f.appointment = appointment_->text();
    return f;
}

// Copies balance and discount back from the form after a plan was prepared, so the boxes agree
// with the form that is then booked.
void TreatmentChargeScreen::takeDefaults(const ChargeForm &f)
{
    balance_->setText(f.balance);
    discount_->setText(f.discount);
}

// Runs on Enter in the card box. At least one open appointment for today sends the number to the
// appointment look-up; with none it is treated as a plain card number.
void TreatmentChargeScreen::cardEntered()
{
    if (ChargeLookup::openAppointmentsOn(server(), card_->text().trimmed(), QDate::currentDate()) > 0)
        lookUpAppointment();
    else
        lookUpCard();
}

// Replaces only what comes from the card; technician, remark and appointment stay. It overwrites
// the number in card_ as well, so a caller that wants to keep its own number must put it back.
void TreatmentChargeScreen::fillFromCard(const Row &r)
{
    card_->setText(r.value(QStringLiteral("khkh")));
    name_->setText(r.value(QStringLiteral("khmc")));
    sex_->setCurrentText(r.value(QStringLiteral("xb")));
    type_->setText(r.value(QStringLiteral("klx")));
    discount_->setText(ChargeLookup::plainNumber(r.value(QStringLiteral("kzk"))));
    countCard_->setText(r.value(QStringLiteral("kbz")));
    points_->setText(ChargeLookup::plainNumber(r.value(QStringLiteral("kdhzjf"))));
    balance_->setText(ChargeLookup::plainNumber(r.value(QStringLiteral("ye"))));
    expiry_->setText(ChargeLookup::dateOnly(r.value(QStringLiteral("yxrq"))));
}

// Reads card_, so the box must already hold its final number. Without a card the text is still
// remembered, but with no card key, which is the walk-in case; an empty box forgets the look-up.
void TreatmentChargeScreen::lookedUp(const std::optional<Row> &card)
{
    if (card_->text().trimmed().isEmpty()) cardLookedUp_.forget();
    else cardLookedUp_.remember(card_->text(), card ? CardHistory::ofCard(*card).key : std::nullopt);
}

// Loss test, photo and the kind of balance, after a card was found.
void TreatmentChargeScreen::afterCardFound()
{
    const QString card = card_->text().trimmed();
    // A lost card is removed and forgotten at once, before its photo or kind of balance is
    // fetched, so the callers' repricing no longer finds it remembered.
    if (ChargeLookup::isLost(server(), card)) {
        Prompt::info(this, QStringLiteral("此卡已挂失不能消费！"));
        card_->clear();
        cardLookedUp_.forget();
        return;
    }
    showPictureLater(photo_, ChargeLookup::photo(server(), card));
    // A count card holds a number of visits instead of money, so the caption beside the balance
    // changes with it. The yes or no written here replaces the text fillFromCard() took from the
    // card.
    const bool count = ChargeLookup::isCountCard(server(), card);
    balanceLabel_->setText(count ? QStringLiteral("卡内余次数") : QStringLiteral("卡内余额"));
    countCard_->setText(count ? QStringLiteral("是") : QStringLiteral("否"));
}

// Searches cards by number or phone, and falls back to the medical records with the same text when
// no card matches. That path finishes the job itself, hence the return.
void TreatmentChargeScreen::lookUpCard()
{
    const PickLists::Page rows = ChargeLookup::cardsByNumberOrPhone(server(), card_->text().trimmed());
    if (rows.isEmpty()) {
        lookUpRecord();
        return;
    }
    const auto r = choose(this, PickListDialog::members(), rows);
    if (!r) {
        // The boxes still show an earlier customer, if any: not this box's.
        cardLookedUp_.forget();
        return;
    }
    fillFromCard(*r);
    // The order matters: the number must be in the box before it is remembered, and the loss test
    // must come before the repricing, because it may forget the card.
    lookedUp(r);
    afterCardFound();
    repriceLines();
}

// Gives a customer without a card definite figures: balance 0, points 0 and discount 10, which
// repriceLines() then reads as the rate. The empty expiry makes addLine() skip its date test.
void TreatmentChargeScreen::showWalkIn()
{
    type_->setText(TC::walkInType());
    balance_->setText(QStringLiteral("0"));
    countCard_->clear();
    discount_->setText(QStringLiteral("10"));
    points_->setText(QStringLiteral("0"));
    expiry_->clear();
}

void TreatmentChargeScreen::lookUpAppointment()
{
    const PickLists::Page rows = ChargeLookup::openAppointments(server(), card_->text().trimmed());
    if (rows.isEmpty()) {
        // Without this, the number of an earlier appointment would go along with the next charge.
        appointment_->clear();
        Prompt::info(this, QStringLiteral("没有找到此会员预约信息！"));
        return;
    }
    const auto r = rows.size() == 1 ? std::optional<Row>(rows.first()) : AppointmentPickerDialog::choose(this, rows);
    if (r) {
        card_->setText(r->value(QStringLiteral("khkh")));
        appointment_->setText(r->value(QStringLiteral("djh")));
        type_->setText(r->value(QStringLiteral("fylx")));
        name_->setText(r->value(QStringLiteral("khmc")));
        sex_->setCurrentText(r->value(QStringLiteral("xb")));
    }
    const auto card = ChargeLookup::cardByNumber(server(), card_->text().trimmed());
    if (!card) {
        // An appointment does not need a card behind it. The walk-in type then replaces the one
        // taken from the appointment, and the look-up is remembered without a card.
        showWalkIn();
        lookedUp();
        repriceLines();
        return;
    }
    // fillFromCard() writes the card's own number into the box. The number that was looked up is
    // put back before lookedUp() remembers the box's text.
    const QString number = card_->text();
    fillFromCard(*card);
    card_->setText(number);
    lookedUp(card);
    // Has to come before afterCardFound(), which empties the card box for a lost card; afterwards
    // there would be no number left to test.
    if (ChargeLookup::isLost(server(), card_->text().trimmed())) appointment_->clear();
    afterCardFound();
    repriceLines();
}

// Finds a customer by medical record, for those who have no card. Nothing found or a cancelled
// picker leaves the boxes as they were.
void TreatmentChargeScreen::lookUpRecord()
{
    const PickLists::Page rows = ChargeLookup::recordsByCardPhoneOrNumber(server(), card_->text().trimmed());
    if (rows.isEmpty()) {
        Prompt::info(this, QStringLiteral("没有找到信息！"));
        return;
    }
    const auto r = choose(this, PickListDialog::records(), rows);
    if (!r) return;
    card_->setText(r->value(QStringLiteral("dzblbh")));
    // The record number is also tried as a card number. If it belongs to a card, the operator is
    // sent to the card buttons, so that a member is not charged as a walk-in without discount or
    // balance.
    if (ChargeLookup::cardByNumber(server(), card_->text().trimmed())) {
        card_->clear();
        name_->clear();
        type_->clear();
        Prompt::info(this, QStringLiteral("该用户有会员卡，请直接点击　无预约选择或点击有预约选择　按钮"));
        return;
    }
    name_->setText(r->value(QStringLiteral("xm")));
    sex_->setCurrentText(r->value(QStringLiteral("xb")));
    // Sets the discount that repriceLines() uses below, so it must precede that call.
    showWalkIn();
    lookedUp();
    repriceLines();
}

// Applies the discount now shown to the waiting lines. Without a remembered look-up, or with a
// discount that is no readable rate, the lines keep their amounts.
void TreatmentChargeScreen::repriceLines()
{
    if (cardLookedUp_.key().isEmpty()) return;
    const auto rate = TypedNumber::read(discount_->text());
    if (!rate || !TypedNumber::isRate(*rate)) return;
    const TreatmentWorkTable::Repriced r = TreatmentWorkTable(local()).reprice(*rate);
    // The grid is redrawn before the message opens, so the operator reads it beside the new
    // amounts.
    refreshLines();
    // Both notes can apply at once and then share one message. Lines whose final amount was typed
    // by hand are not recalculated; they are listed by name, two of them as “A、B”, for the
    // operator to delete and add again.
    QStringList notes;
    if (r.amountsChanged) notes << QStringLiteral("消费明细已按此卡的折扣%1重新计算！").arg(TC::plainNumber(*rate));
    if (!r.handTyped.isEmpty())
        notes << QStringLiteral("以下项目的优惠后金额是手工输入的，没有重新计算，请删除后重新添加：")
                     + r.handTyped.join(QStringLiteral("、"));
    if (!notes.isEmpty()) Prompt::info(this, notes.join(u'\n'));
}

void TreatmentChargeScreen::lookUpTechnician()
{
    const Rows rows = ChargeLookup::technicians(server(), techNumber_->text().trimmed());
    if (rows.isEmpty()) {
        Prompt::info(this, QStringLiteral("没有查询到您需要的记录"));
        return;
    }
    const auto r = rows.size() == 1 ? std::optional<Row>(rows.first()) : TechnicianPicker::choose(this, rows);
    if (!r) return;
    techNumber_->setText(r->value(QStringLiteral("jsbh")));
    techName_->setText(r->value(QStringLiteral("jsxm")));
    // After a choice among several technicians, blank discount, points and balance boxes get 10, 0
    // and 0. Boxes already filled by a customer look-up are not touched.
    if (rows.size() > 1) {
        if (discount_->text().isEmpty()) discount_->setText(QStringLiteral("10"));
        if (points_->text().isEmpty()) points_->setText(QStringLiteral("0"));
        if (balance_->text().isEmpty()) balance_->setText(QStringLiteral("0"));
    }
}

// Tests branch, card and expiry before the dialog opens, so no line is added under a missing
// branch or card or on an expired card.
void TreatmentChargeScreen::addLine()
{
    if (branch_->currentText().trimmed().isEmpty()) {
        refuseAt(this, branch_, QStringLiteral("分店名称不能为空！"));
        return;
    }
    if (card_->text().trimmed().isEmpty()) {
        refuseAt(this, card_, QStringLiteral("会员卡号不能为空！"));
        return;
    }
    if (!expiry_->text().trimmed().isEmpty()) {
        // Only the first ten characters are read, so a time after the date does no harm. The last
        // valid day still passes, as only a later day is refused; an empty or unreadable date does
        // not block the charge.
        const QDate expiry = QDate::fromString(expiry_->text().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
        if (expiry.isValid() && QDate::currentDate() > expiry) {
            Prompt::info(this, QStringLiteral("会员已过有效期，不能消费了！"));
            return;
        }
    }
    // The dialog gets the discount box itself, not a copy of its text.
    AddChargeLineDialog d(branch_->currentText(), discount_, this);
    // Redraws the grid for each line added while the dialog is still open.
    connect(&d, &AddChargeLineDialog::lineAdded, this, &TreatmentChargeScreen::refreshLines);
    runDialog(d);
    refreshLines();
}

void TreatmentChargeScreen::deleteLine()
{
    const int r = grid_->currentRow();
    // Without a current row there is no item to read the key from, and item() would return null
    // below.
    if (grid_->rowCount() == 0 || r < 0) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除此条记录吗？"))) return;
    TreatmentWorkTable(local()).remove(grid_->item(r, 0)->data(Qt::UserRole).toLongLong());
    refreshLines();
}

// Forgetting the look-up belongs to the clearing: otherwise a later repricing or balance refresh
// could act for a customer who is no longer on the screen.
void TreatmentChargeScreen::clearCard()
{
    for (QLineEdit *b : {card_, name_, balance_, discount_, type_, countCard_, points_}) b->clear();
    sex_->setCurrentText(QString());
    photo_->clear();
    cardLookedUp_.forget();
}

// Goes further than clearCard(): technician and appointment belong to the finished charge and go
// too. The branch stays for the next customer.
void TreatmentChargeScreen::clearCustomer()
{
    clearCard();
    for (QLineEdit *b : {techNumber_, techName_, appointment_}) b->clear();
}

// A refused charge may be the balance another workstation spent since the
// look-up: the box shows what the card looked up holds now. Its number may
// have passed to another card meanwhile, whose balance is not this holder's:
// the card is read by its key, and a card gone is cleared from the screen;
// the technician and the appointment are not the card's, and stay.
void TreatmentChargeScreen::showStoredBalance()
{
    // A walk-in has no stored balance to show, and without a key there is no card to read; in both
    // cases the box keeps its figure.
    if (cardLookedUp_.key().isEmpty() || type_->text().trimmed() == TC::walkInType()) return;
    const std::optional<qint64> key = cardLookedUp_.row();
    if (!key) return;
    if (const auto r = ChargeLookup::cardByKey(server(), *key))
        balance_->setText(ChargeLookup::plainNumber(r->value(QStringLiteral("ye"))));
    else
        clearCard();
}

// The cast gives the whole expression the type QWidget *, since a combo box pointer and a line
// edit pointer have no common type of their own. Any other box value gives nullptr, for a refusal
// that belongs to no box.
QWidget *TreatmentChargeScreen::boxOf(ChargeRefused::Box box) const
{
    return box == ChargeRefused::Box::Branch ? static_cast<QWidget *>(branch_)
           : box == ChargeRefused::Box::Card ? card_
           : box == ChargeRefused::Box::Discount ? discount_
           : box == ChargeRefused::Box::Technician ? techNumber_
                                             : nullptr;
}

// Works in three stages: prepare a plan and check the password, book the plan, then show the
// receipt and clear the screen. Each failure in the first two returns early, so the customer and
// the lines stay for another try.
void TreatmentChargeScreen::saveCharge()
{
    ChargeForm f = form();
    ChargePlan plan;
    try {
        // f is passed on after this call and may have had its balance and discount filled in; the
        // same f must go to the password check and to save(), not a fresh form().
        plan = TC::prepareSave(server(), local(), f);
        takeDefaults(f);
        if (plan.needsPassword) {
            const auto typed = Prompt::get().input(this, QStringLiteral("输入会员卡密码"),
                                                   QStringLiteral("请输入会员卡密码："), QString(), true);
            // Cancelling the password prompt ends the charge before save() is reached; nothing is
            // cleared.
            if (!typed) return;
            TC::verifyCardPassword(server(), f.card, *typed);
        }
    } catch (const ChargeRefused &e) {
        refuseAt(this, boxOf(e.box()), e.message());
        showStoredBalance();
        return;
    }
    ChargeResult r;
    try {
        // Two outcomes part here. Lines that were already booked lead to the offer to clear them,
        // as booking them again would charge twice; an ordinary refusal leaves them in place to be
        // corrected.
        r = TC::save(server(), local(), plan, f, ChargeContext::current());
    } catch (const ChargeAlreadySaved &e) {
        offerToClear(e);
        return;
    } catch (const ChargeRefused &e) {
        refuseAt(this, boxOf(e.box()), e.message());
        showStoredBalance();
        return;
    }
    refreshLines();
    // The charge is booked; a receipt that cannot be shown does not undo it.
    if (!r.notice.isEmpty()) {
        // A notice takes the place of the receipt; only without one is the preview opened.
        Prompt::info(this, r.notice);
    } else {
        // The error is told and goes no further, so the closing message and the clearing below
        // still run. Otherwise the booked customer would stay on the screen as if unpaid.
        try {
            if (const auto doc = TreatmentReceipt::document(local(), r.templateName))
                report::ReportOutput::preview(this, *doc);
        } catch (const std::exception &e) {
            Prompt::info(this, QString::fromStdString(e.what()));
        }
    }
    Prompt::info(this, r.closingMessage);
    clearCustomer();
    setTotals(QString(), QString(), QString());
}

// A no keeps the lines, and the grid is redrawn either way, so it shows what the work table really
// holds.
void TreatmentChargeScreen::offerToClear(const ChargeAlreadySaved &e)
{
    // The lines were booked by a save whose clearing failed; they stay until the operator lets them go.
    if (Prompt::ask(this, e.message() + QStringLiteral("\n是否清除待结明细？"))) TreatmentWorkTable(local()).clear();
    refreshLines();
}

// Books the waiting lines as a reversal. Unlike a save it asks for no password and previews no
// receipt, but it asks the operator to confirm.
void TreatmentChargeScreen::reverseCharge()
{
    if (grid_->rowCount() == 0) return;
    ChargeForm f = form();
    ChargePlan plan;
    try {
        // Comes before the question, so the operator is not asked to confirm a reversal that a
        // missing branch would refuse anyway.
        TC::checkBranch(f);
        if (!Prompt::ask(this, QStringLiteral("您确定要冲正销售吗？"))) return;
        plan = TC::prepareReversal(server(), f);
        takeDefaults(f);
        const ChargeResult r = TC::reverse(server(), local(), plan, f, ChargeContext::current());
        if (!r.notice.isEmpty()) Prompt::info(this, r.notice);
    } catch (const ChargeAlreadySaved &e) {
        offerToClear(e);
        return;
    } catch (const ChargeRefused &e) {
        refuseAt(this, boxOf(e.box()), e.message());
        return;
    }
    clearCustomer();
    refreshLines();
    // Must follow refreshLines(), which writes totals of its own and would fill the blanked
    // figures again.
    setTotals(QString(), QString(), QString());
}

// Shows an earlier voucher again, found by card or record number and date. The customer type must
// be filled, because it decides between the member and the walk-in form of the voucher.
void TreatmentChargeScreen::reprint()
{
    if (card_->text().trimmed().isEmpty()) {
        refuseAt(this, card_, QStringLiteral("就诊卡号或病历编号不能为空！"));
        return;
    }
    if (type_->text().trimmed().isEmpty()) {
        refuseAt(this, card_, QStringLiteral("卡类型不能为空！"));
        return;
    }
    ReprintDialog d(card_->text().trimmed(), this);
    if (runDialog(d) == QDialog::Accepted) {
        const QString card = d.number().trimmed();
        const auto voucher = TreatmentReprint::find(server(), CardHistory::ofNumber(server(), card), d.date());
        if (!voucher) {
            Prompt::info(this, QStringLiteral("没有找到您需要的数据！"));
            return;
        }
        const bool member = type_->text().trimmed() != TC::walkInType();
        bool count = false;
        if (member) {
            count = ChargeLookup::isCountCard(server(), card);
            // The boxes are refreshed from the card as stored now, because the voucher's discount,
            // card number and name are read from them further down.
            if (const auto r = ChargeLookup::cardByNumber(server(), card)) {
                card_->setText(r->value(QStringLiteral("khkh")));
                name_->setText(r->value(QStringLiteral("khmc")));
                sex_->setCurrentText(r->value(QStringLiteral("xb")));
                discount_->setText(ChargeLookup::plainNumber(r->value(QStringLiteral("kzk"))));
                type_->setText(r->value(QStringLiteral("klx")));
                countCard_->setText(r->value(QStringLiteral("kbz")));
            }
        } else {
            const Rows records = ChargeLookup::recordsByCardPhoneOrNumber(server(), card).all();
            for (const Row &r : records) {
                // The search also matches by card and phone, so its rows may belong to someone
                // else. Only a record with this very number counts, whatever its case: “ab12”
                // accepts “AB12”, while a row found by phone alone is passed over.
                if (r.value(QStringLiteral("dzblbh")).compare(card, Qt::CaseInsensitive) != 0) continue;
                card_->setText(r.value(QStringLiteral("dzblbh")));
                name_->setText(r.value(QStringLiteral("xm")));
                sex_->setCurrentText(r.value(QStringLiteral("xb")));
                break;
            }
            showWalkIn();
        }
        // Comes after showWalkIn(), which sets the balance to 0 and would wipe out the voucher's
        // figure.
        balance_->setText(voucher->balanceBefore.toPlainString());

        const TreatmentReprint::Printed printed = TreatmentReprint::printed(*voucher, count);
        TreatmentVoucherLayout::Values v;
        // Walk-ins get the short form: only the common values and the date are set for them, and
        // the card fields keep their defaults.
        v.shortForm = !member;
        v.companyName = TreatmentReprint::companyName(server());
        v.voucherNumber = voucher->number;
        v.operatorName = Session::current().OperatorName;
        v.payable = printed.payable.shown();
        v.leftMargin = Settings::instance().printLeftMarginForPrint();
        if (member) {
            v.date = QDate::currentDate().toString(QStringLiteral("yy-MM-dd"));
            v.discount = discount_->text();
            v.cardNumber = card_->text();
            v.memberName = name_->text();
            v.discountTotal = printed.discount.shown();
            v.oldBalance = printed.before.toPlainString();
            v.newBalance = printed.after.toPlainString();
            // For a count card, old and new balance are visits, so their captions change, the
            // amount reads one visit, and no sum in capitals is set.
            if (count) {
                v.newBalanceCaption = QStringLiteral("现余次");
                v.oldBalanceCaption = QStringLiteral("原余次");
                v.amount = QStringLiteral("1次");
            } else {
                v.amount = printed.payable.shown();
                v.newBalanceInCapitals = printed.afterInCapitals;
            }
        } else {
            v.date = Dates::dateText(QDate::currentDate());
        }
        report::ReportOutput::preview(this, TreatmentVoucherLayout(v, printed.lines));
    }
    // The operator's pending lines are not the voucher's: they stay.
    clearCard();
    refreshLines();
}

// The designer works on the local database, the same one saveCharge() builds its receipt from.
void TreatmentChargeScreen::designMemberReceipt()
{
    report::ReportDesigner::edit(this, TreatmentReceipt::memberTemplate(), &local(), report::PrintBinding::headerAndLines());
}

// Same binding as the member receipt, with the walk-in template.
void TreatmentChargeScreen::designWalkInReceipt()
{
    report::ReportDesigner::edit(this, TreatmentReceipt::walkInTemplate(), &local(), report::PrintBinding::headerAndLines());
}

// Enter on the main keys or the keypad starts the look-up. Returning true consumes the key, so the
// box does not handle it as well; all else goes to the base class.
bool TreatmentChargeScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == card_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded(this, [this] { cardEntered(); });
            return true;
        }
    }
    return WorkScreen::eventFilter(o, e);
}

void TreatmentChargeScreen::closeEvent(QCloseEvent *e)
{
    // The base class decides first, and only then does isAccepted() tell whether the screen really
    // closes. If closing is refused, the waiting lines are kept.
    WorkScreen::closeEvent(e);
    // Pending lines do not outlive the screen.
    if (e->isAccepted()) guarded(this, [this] { TreatmentWorkTable(local()).clear(); });
}
