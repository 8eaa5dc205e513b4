/*
 * Builds the window that credits a customer's card and handles its look-up, the day's report and
 * the reprint of a voucher by number. A look-up fills the boxes from the picked card's row,
 * remembers that row and makes a save key; topUp() then sends the boxes, the remembered row and
 * the key to TopUp in one form. A refusal leaves everything as typed for another try, while
 * success prints if ticked, shows the message and clears the boxes with the key. The count-card
 * tick ties the steps together: the look-up sets it, and both the Return handling and the form
 * read it.
 */
#include "members/ui/TopUpScreen.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/TwoDatabaseSave.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/FocusButton.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/RefusedBox.h"
#include "members/CardVoucherLabels.h"
#include "members/TopUpVouchers.h"
#include "members/ui/CardPrints.h"
#include "members/ui/PickListDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TopUpScreen::TopUpScreen(QWidget *parent) : WorkScreen(QStringLiteral("卡充值"), parent)
{
    resize(620, 360);
    auto *grid = new QGridLayout;
    // Each logical column takes two grid columns, one for the label and one for the box, so col 1
    // lands in grid columns 2 and 3. labelOut hands back a label whose text lookUp() changes
    // later.
    auto addBox = [&](int row, int col, const QString &label, QWidget *box, QLabel **labelOut = nullptr) {
        auto *l = new QLabel(label, this);
        if (labelOut) *labelOut = l;
        grid->addWidget(l, row, col * 2);
        grid->addWidget(box, row, col * 2 + 1);
    };
    card_ = new QLineEdit(this);
    cardLookedUp_ = LookedUpBox(card_);
    card_->setMaxLength(20);
    lookUp_ = new QPushButton(QStringLiteral("..."), this);
    lookUp_->setFixedWidth(32);
    // Shown while the card box has the focus; clicking it keeps the focus there.
    showWhileFocused(card_, lookUp_);
    card_->installEventFilter(this);
    auto *cardRow = new QWidget(this);
    auto *cardLayout = new QHBoxLayout(cardRow);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(card_);
    cardLayout->addWidget(lookUp_);
    name_ = new QLineEdit(this);
    phone_ = new QLineEdit(this);
    total_ = new QLineEdit(this);
    balance_ = new QLineEdit(this);
    // These boxes show what the look-up read and take no typing, yet topUp() still sends their
    // text along in the form.
    for (QLineEdit *e : {name_, phone_, total_, balance_}) e->setReadOnly(true);
    cash_ = new QLineEdit(this);
    credited_ = new QLineEdit(this);
    installNumericKeyFilter(cash_);
    installNumericKeyFilter(credited_);
    expiry_ = new DateBox(this);
    branch_ = new QComboBox(this);

    addBox(0, 0, QStringLiteral("客户卡号"), cardRow);
    addBox(0, 1, QStringLiteral("客户姓名"), name_);
    addBox(1, 0, QStringLiteral("联系号码"), phone_);
    addBox(1, 1, QStringLiteral("有效日期"), expiry_);
    addBox(2, 0, QStringLiteral("总充值金额"), total_);
    addBox(2, 1, QStringLiteral("分店名称"), branch_);
    addBox(3, 0, QStringLiteral("余    额"), balance_, &balanceLabel_);
    addBox(4, 0, QStringLiteral("收    现"), cash_);
    addBox(5, 0, QStringLiteral("可消费金额"), credited_, &creditedLabel_);

    printTick_ = new QCheckBox(QStringLiteral("充值同时打印凭证"), this);
    printTick_->setChecked(true);
    countCard_ = new QCheckBox(QStringLiteral("次数卡"), this);
    // Kept hidden because it holds state rather than a choice: lookUp() sets it from the card's
    // row, and topUp() and eventFilter() read it.
    countCard_->setVisible(false);
    topUp_ = new QPushButton(QStringLiteral("充值"), this);
    daily_ = new QPushButton(QStringLiteral("日报表"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(printTick_);
    buttons->addWidget(countCard_);
    buttons->addStretch();
    for (QPushButton *b : {topUp_, daily_, back_}) buttons->addWidget(b);
    buttons->addWidget(Help::button(this, 28));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // The reprint has no button; an action added to the screen appears in its right-click menu
    // under ActionsContextMenu.
    auto *reprintAction = new QAction(QStringLiteral("重打凭证"), this);
    addAction(reprintAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(card_, &QLineEdit::returnPressed, this, [this] { guarded(this, [this] { lookUp(); }); });
    connect(lookUp_, &QPushButton::clicked, this, [this] { guarded(this, [this] { lookUp(); }); });
    // Enter in the amount boxes is handled in eventFilter: the numeric key
    // filter drops it before the box could report it.
    cash_->installEventFilter(this);
    // Qt runs the filter installed last first, so this screen sees Return before the numeric key
    // filters put on above. Installed the other way round, those would drop it first.
    credited_->installEventFilter(this);
    connect(name_, &QLineEdit::returnPressed, phone_, qOverload<>(&QWidget::setFocus));
    connect(phone_, &QLineEdit::returnPressed, total_, qOverload<>(&QWidget::setFocus));
    connect(total_, &QLineEdit::returnPressed, balance_, qOverload<>(&QWidget::setFocus));
    // Return skips the cash box on this walk; lookUp() puts the focus there itself once a card is
    // picked.
    connect(balance_, &QLineEdit::returnPressed, credited_, qOverload<>(&QWidget::setFocus));
    connect(topUp_, &QPushButton::clicked, this, [this] { guarded(this, [this] { topUp(); }); });
    connect(daily_, &QPushButton::clicked, this, [this] { guarded(this, [this] { dailyReport(); }); });
    connect(back_, &QPushButton::clicked, this, [this] { closeScreen(); });
    connect(reprintAction, &QAction::triggered, this, [this] { guarded(this, [this] { reprint(); }); });

    setUpEnterKeys(this, EnterKeys::Nothing);
    // Has to wait until the boxes exist, since it clears them through their pointers.
    clearBoxes();
    countCard_->setChecked(false);
    guarded(this, [this] { LookupBoxes::fillBranchList(branch_, server()); });
    // The expiry's ">>>" stands ready when the screen opens; after that it
    // shows while its box has the focus, like every date box.
    expiry_->button()->show();
    card_->setFocus();
}

// The remembered card and the save key go together with the text, so that a later top-up cannot
// carry those of the card before. The count-card tick, the labels and the branch stay as they are.
void TopUpScreen::clearBoxes()
{
    for (QLineEdit *e : {card_, name_, phone_, total_, balance_, cash_, credited_}) e->clear();
    expiry_->setText(QString());
    cardLookedUp_.forget();
    saveKey_.clear();
}

// Searches by the text in the card box and lets the operator pick from the rows found. Without a
// pick it returns early, and the boxes, the remembered row and the save key keep what they held.
void TopUpScreen::lookUp()
{
    const Rows rows = TopUp(server()).lookUp(card_->text());
    const auto row = PickListDialog::pick(this, PickListDialog::cardsForTopUp(), rows,
                                          QStringLiteral("没有您需要查询的数据(或者您输入的卡号不是储值卡)！"));
    if (!row) {
        card_->setFocus();
        return;
    }
    // The box takes the number of the picked row, which need not equal what was typed; remember()
    // below reads it from here.
    card_->setText(row->value(QStringLiteral("khkh")));
    // What was typed for the card before is not this card's.
    cash_->clear();
    credited_->clear();
    phone_->setText(row->value(QStringLiteral("tell")));
    total_->setText(Money::fromDbText(row->value(QStringLiteral("cvalue"))).toPlainString());
    balance_->setText(Money::fromDbText(row->value(QStringLiteral("ye"))).toPlainString());
    name_->setText(row->value(QStringLiteral("khmc")));
    expiry_->setText(row->value(QStringLiteral("yxrq")));
    // An operator of every branch credits the card at its own branch unless
    // another is chosen; an operator of one branch always books at that one.
    const QString fd = row->value(QStringLiteral("fd")).trimmed();
    // An empty branch, or one that the list does not hold, leaves the current choice standing.
    if (branch_->isEnabled() && !fd.isEmpty() && branch_->findText(fd) >= 0) branch_->setCurrentText(fd);
    // Only the text 是 makes it a count card; any other value is treated as a money card and gets
    // the money captions.
    const bool count = row->value(QStringLiteral("sfcsk")) == QStringLiteral("是");
    countCard_->setChecked(count);
    balanceLabel_->setText(count ? QStringLiteral("余    次") : QStringLiteral("余    额"));
    creditedLabel_->setText(count ? QStringLiteral("可消费次数") : QStringLiteral("可消费金额"));
    // Comes after the box has its final number, so the text remembered is the picked card's.
    // topUp() passes the key and row on as f.lookedUp.
    cardLookedUp_.remember(card_->text(), CardHistory::ofCard(*row).key);
    // Made once for each picked card and not for each press of the button, so a second try after a
    // refusal sends the same key.
    saveKey_ = TwoDatabaseSave::newKey();
    cash_->setFocus();
}

// Collects the form without checking it here; the outcome from TopUp decides what happens. On a
// refusal it returns before anything is cleared.
void TopUpScreen::topUp()
{
    // Runs before the form reads the branch box, so that a list filled only now still counts.
    LookupBoxes::refillEmptyBranchList(branch_, server());
    TopUpForm f;
    f.cardNumber = card_->text();
    f.name = name_->text();
    f.phone = phone_->text();
    f.total = total_->text();
    f.balance = balance_->text();
    f.cash = cash_->text();
    f.credited = credited_->text();
    f.expiry = expiry_->text();
    f.branch = branch_->currentText();
    f.countCard = countCard_->isChecked();
    f.lookedUp = {cardLookedUp_.key(), cardLookedUp_.row()};
    f.saveKey = saveKey_;
    const TopUp::Outcome out = TopUp(server()).topUp(f);
    if (!out.ok) {
        // The casts give the chain one type, since pointers to a line edit and a combo box do not
        // convert to each other. A focus not named here passes a null box.
        QWidget *box = out.focus == TopUp::Focus::Credited     ? static_cast<QWidget *>(credited_)
                       : out.focus == TopUp::Focus::Cash       ? cash_
                       : out.focus == TopUp::Focus::CardNumber ? card_
                       : out.focus == TopUp::Focus::Expiry     ? expiry_->edit()
                       : out.focus == TopUp::Focus::Branch     ? static_cast<QWidget *>(branch_)
                                                               : nullptr;
        refuseAt(this, box, out.message, out.title);
        return;
    }
    // The voucher is printed only after the top-up has succeeded, and takes its figures from the
    // form and the outcome, not from the boxes.
    if (printTick_->isChecked())
        guarded(this, [&] {
            CardPrints::topUpVoucher(this, CardVoucherLabels::topUp(server(), f, out, QDate::currentDate()), false);
        });
    ShowInfo(out.message, this);
    clearBoxes();
    // clearBoxes() leaves the tick alone, so it is taken back here; otherwise cash typed before
    // the next look-up would not be copied to the credited box.
    if (f.countCard) {
        countCard_->setChecked(false);
        card_->setFocus();
    }
}

// The rows are those of the session's business date, which may differ from the clock's; the clock
// is used only for the time handed to the labels. A day without rows ends silently.
void TopUpScreen::dailyReport()
{
    const Rows rows = TopUp(server()).dailyRows(Session::current().BusinessDate);
    if (rows.isEmpty()) return;
    CardPrints::dailyReport(this, rows, CardVoucherLabels::dailyReport(rows, QDateTime::currentDateTime()));
}

// A cancelled or blank prompt ends without a message, and so does a number whose voucher comes
// back with an empty czpzh. The typed number is normalised before the search.
void TopUpScreen::reprint()
{
    const auto typed = Prompt::get().input(this, QStringLiteral("卡系统"), QStringLiteral("请输入凭证号"), QString(), false);
    if (!typed || typed->trimmed().isEmpty()) return;
    const TopUpVoucher v = TopUpVouchers::find(server(), TopUpVouchers::normalisedNumber(*typed));
    if (v.czpzh.isEmpty()) return;
    CardPrints::topUpVoucher(this, CardVoucherLabels::reprint(server(), v), true);
}

// Return in the cash box copies the amount for a money card, so 100 in cash puts 100 in credited
// over whatever stood there, then moves on. In the credited box it only focuses the top-up button,
// so storing takes one more key. Returning true ends the event before the box sees it.
bool TopUpScreen::eventFilter(QObject *o, QEvent *e)
{
    if ((o == cash_ || o == credited_) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == cash_) {
                // Cash is money; a count card's box counts visits.
                if (!countCard_->isChecked()) credited_->setText(cash_->text());
                credited_->setFocus();
            } else {
                topUp_->setFocus();
            }
            return true;
        }
    }
    return WorkScreen::eventFilter(o, e);
}
