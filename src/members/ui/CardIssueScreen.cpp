/*
 * Runs the form for issuing a member card. form gathers the boxes as plain text, CardIssue checks
 * and stores them, and boxOf turns the place named in a refusal into the widget to return to.
 * issue drives these steps in order, with the password before storing and the voucher after it,
 * and then empties the boxes for the next card. Boxes can also be filled from a record or a phrase
 * list. hiddenIdentity_, staffName_ and staffCommission_ travel beside the boxes and must be
 * cleared with them.
 */
#include "members/ui/CardIssueScreen.h"

#include "core/DataModule.h"
#include "core/Jpeg.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/EnterKeys.h"
#include "members/CardVoucherLabels.h"
#include "members/MemberTypes.h"
#include "members/PickLists.h"
#include "members/ui/CardPrints.h"
#include "members/ui/PhotoPanel.h"
#include "members/ui/PickListDialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QComboBox *combo(QWidget *parent, const QStringList &items, bool editable = true)
{
    auto *c = new QComboBox(parent);
    c->setEditable(editable);
    c->addItems(items);
    // Adding items to an empty combo box selects the first one, so without this each form would
    // open with 男 and 已结婚 already chosen.
    c->setCurrentIndex(-1);
    return c;
}

// Wraps a box and its button in one widget, so that the pair fits a single grid cell. The margins
// are zero to keep the box in line with the plain ones, and the box takes all the spare width.
QWidget *withButton(QWidget *parent, QWidget *box, QPushButton *button)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(box, 1);
    l->addWidget(button);
    return w;
}

QString comboText(const QComboBox *c) { return c->currentText(); }
}

CardIssueScreen::CardIssueScreen(QWidget *parent) : WorkScreen(QStringLiteral("办理新卡"), parent)
{
    resize(900, 560);
    storedValue_ = new QRadioButton(QStringLiteral("储值卡"), this);
    count_ = new QRadioButton(QStringLiteral("次数卡"), this);
    storedValue_->setChecked(true);
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(storedValue_);
    kinds->addButton(count_);
    printTick_ = new QCheckBox(QStringLiteral("办卡同时打印凭证"), this);

    // Not editable, so a type can only come from the list, and index -1 means that none is chosen.
    type_ = combo(this, {}, false);
    // Made in the order the screen reads, which Tab follows.
    card_ = new QLineEdit(this);
    memberLookedUp_ = LookedUpBox(card_);
    card_->setMaxLength(20);
    pickRecord_ = new QPushButton(QStringLiteral("选择"), this);
    name_ = new QLineEdit(this);
    sex_ = combo(this, {QStringLiteral("男"), QStringLiteral("女")});
    age_ = new QLineEdit(this);
    phone_ = new QLineEdit(this);
    occupation_ = combo(this, {});
    nativePlace_ = combo(this, {});
    marital_ = combo(this, {QStringLiteral("已结婚"), QStringLiteral("未结婚")});
    education_ = combo(this, {});
    identity_ = new QLineEdit(this);
    address_ = new QLineEdit(this);
    pickAddress_ = new QPushButton(QStringLiteral("选择"), this);
    workUnit_ = new QLineEdit(this);
    pickWorkUnit_ = new QPushButton(QStringLiteral("选择"), this);
    record_ = new QLineEdit(this);
    postcode_ = new QLineEdit(this);
    birth_ = new DateBox(this);
    expiry_ = new DateBox(this);
    cash_ = new QLineEdit(this);
    amount_ = new QLineEdit(this);
    installNumericKeyFilter(cash_);
    installNumericKeyFilter(amount_);
    issueDate_ = new QLineEdit(db::Query::dateTimeText(QDateTime::currentDateTime()), this);
    remark_ = new QLineEdit(this);
    branch_ = new QComboBox(this);
    issue_ = new QPushButton(QStringLiteral("发新卡(办会员)"), this);
    query_ = new QPushButton(QStringLiteral("单个会员查询"), this);
    save_ = new QPushButton(QStringLiteral("修改保存"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    photo_ = new PhotoPanel(this);

    auto *grid = new QGridLayout;
    int row = 0, col = 0;
    // Places a label and its box, two such pairs to a row. The first call lands in columns 0 and
    // 1, the second in 2 and 3, and the third starts the next row. The order of the calls below is
    // therefore the order on screen, and inserting one shifts all that follow. labelOut keeps a
    // label whose text changes later.
    auto add = [&](const QString &label, QWidget *box, QLabel **labelOut = nullptr) {
        auto *l = new QLabel(label, this);
        if (labelOut) *labelOut = l;
        grid->addWidget(l, row, col * 2);
        grid->addWidget(box, row, col * 2 + 1);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    };
    add(QStringLiteral("会员类型"), type_);
    add(QStringLiteral("客户卡号"), withButton(this, card_, pickRecord_));
    add(QStringLiteral("客户名称"), name_);
    add(QStringLiteral("性别"), sex_);
    add(QStringLiteral("年龄"), age_);
    add(QStringLiteral("电    话"), phone_);
    add(QStringLiteral("职业"), occupation_);
    add(QStringLiteral("籍贯"), nativePlace_);
    add(QStringLiteral("婚况"), marital_);
    add(QStringLiteral("文化程度"), education_);
    add(QStringLiteral("身份证号"), identity_);
    add(QStringLiteral("家庭住址"), withButton(this, address_, pickAddress_));
    add(QStringLiteral("工作单位"), withButton(this, workUnit_, pickWorkUnit_));
    add(QStringLiteral("病历编号"), record_);
    add(QStringLiteral("邮政编码"), postcode_);
    add(QStringLiteral("出生日期"), birth_);
    add(QStringLiteral("有效期"), expiry_);
    add(QStringLiteral("收    现"), cash_);
    add(QStringLiteral("可消费金额"), amount_, &amountLabel_);
    add(QStringLiteral("办卡日期"), issueDate_);
    add(QStringLiteral("备注"), remark_);
    add(QStringLiteral("分店名称"), branch_);

    auto *top = new QHBoxLayout;
    top->addWidget(storedValue_);
    top->addWidget(count_);
    top->addWidget(printTick_);
    top->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(issue_);
    buttons->addWidget(query_);
    buttons->addWidget(save_);
    buttons->addWidget(back_);
    auto *left = new QVBoxLayout;
    left->addLayout(top);
    left->addLayout(grid);
    left->addStretch();
    left->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(photo_);

    // Watching one of the two buttons is enough: they exclude each other, so this one toggles on
    // every change of kind. Only the label changes; an amount already typed stays.
    connect(storedValue_, &QRadioButton::toggled, this, [this](bool on) {
        amountLabel_->setText(on ? QStringLiteral("可消费金额") : QStringLiteral("可消费次数"));
    });
    // activated fires only when the user picks an entry. reloadTypes can therefore clear and
    // refill the list without running typeChosen and wiping the typed amounts.
    connect(type_, &QComboBox::activated, this, [this] { guarded(this, [this] { typeChosen(); }); });
    connect(issue_, &QPushButton::clicked, this, [this] {
        guarded(this, [this] { issue(); });
    });
    connect(back_, &QPushButton::clicked, this, [this] { closeScreen(); });
    connect(query_, &QPushButton::clicked, this, [this] { guarded(this, [this] { queryMember(); }); });
    connect(save_, &QPushButton::clicked, this, [this] {
        guarded(this, [this] { saveMember(); });
        // Dropped after a save so that these staff details don't reach the next card through form.
        staffName_.clear();
        staffCommission_.clear();
    });
    auto *reprint = new QAction(QStringLiteral("重打凭证"), this);
    addAction(reprint);
    // With this policy a right click on the screen lists its own actions, which is how 重打凭证 is
    // reached without a button.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(reprint, &QAction::triggered, this, [this] { guarded(this, [this] { reprintVoucher(); }); });
    // textEdited reports typing but not setText, so a long number put in by pickRecord keeps its
    // wider limit. Once the user shortens it, say from 25 to 20 characters, the usual limit of 20
    // holds again.
    connect(card_, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t.size() <= 20) card_->setMaxLength(20);
    });
    connect(pickRecord_, &QPushButton::clicked, this, [this] { guarded(this, [this] { pickRecord(); }); });
    connect(pickAddress_, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { pickPhrase(address_, QStringLiteral("住址")); }); });
    connect(pickWorkUnit_, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { pickPhrase(workUnit_, QStringLiteral("工作单位")); }); });

    // The path that Enter takes, which differs from Tab: it skips the pick buttons, the expiry,
    // the issue date and the branch. issue_ must stay last, because eventFilter steps to the next
    // index for every other entry. For the birth date the inner edit is listed, as that is the
    // widget receiving the keys.
    enterOrder_ = {type_, card_, name_, sex_, age_, phone_, occupation_, nativePlace_, marital_, education_,
                   identity_, address_, workUnit_, record_, postcode_, birth_->edit(), cash_, amount_, remark_, issue_};
    for (QWidget *w : enterOrder_) w->installEventFilter(this);
    setUpEnterKeys(this, EnterKeys::Nothing);

    // The database is first read here, when all widgets, layouts and connections already exist.
    guarded(this, [this] {
        reloadTypes();
        occupation_->addItems(PickLists::phraseList(server(), QStringLiteral("职业")));
        nativePlace_->addItems(PickLists::phraseList(server(), QStringLiteral("籍贯")));
        education_->addItems(PickLists::phraseList(server(), QStringLiteral("文化程度")));
        // Refilling selected the first phrase in each list; this takes that choice away again.
        for (QComboBox *c : {occupation_, nativePlace_, education_}) c->setCurrentIndex(-1);
        LookupBoxes::fillBranchList(branch_, server());
    });
    type_->setFocus();
}

bool CardIssueScreen::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Only the pointer is compared, so an object outside the list simply gives -1 and is
        // passed on.
        const int i = int(enterOrder_.indexOf(static_cast<QWidget *>(o)));
        // issue_ is left out for two reasons: the button has to receive Enter itself, and with 20
        // entries its index is 19, so i + 1 would run past the end.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && i >= 0 && o != issue_) {
            if (o == cash_) {
                // Enter is swallowed and the focus stays, so the keyboard path does not go past an
                // empty cash box.
                if (cash_->text().isEmpty()) return true;
                // Cash is money; a count card's box counts visits.
                if (storedValue_->isChecked()) amount_->setText(cash_->text());
            }
            enterOrder_[i + 1]->setFocus();
            // Returning true keeps the key from the box that was just left.
            return true;
        }
    }
    return WorkScreen::eventFilter(o, e);
}

void CardIssueScreen::typeChosen()
{
    const auto t = MemberTypes::find(server(), type_->currentText());
    // A type that is no longer found leaves both boxes as they were.
    if (!t) return;
    for (QLineEdit *e : {cash_, amount_}) {
        // A type without sfczk gets "0" in both boxes and locks them; one with it gets them empty
        // and open. Either way, amounts typed before the type was chosen are lost.
        e->setText(t->sfczk ? QString() : QStringLiteral("0"));
        e->setEnabled(t->sfczk);
    }
}

// Takes everything as typed, without checking or converting; judging the values is left to
// CardIssue::check.
CardIssueForm CardIssueScreen::form() const
{
    CardIssueForm f;
    f.kind = storedValue_->isChecked() ? CardKind::StoredValue : CardKind::Count;
    f.memberType = type_->currentIndex() >= 0 ? type_->currentText() : QString();
    f.cardNumber = card_->text();
    f.name = name_->text();
    f.sex = comboText(sex_);
    f.age = age_->text();
    f.phone = phone_->text();
    f.occupation = comboText(occupation_);
    f.nativePlace = comboText(nativePlace_);
    f.maritalStatus = comboText(marital_);
    f.education = comboText(education_);
    f.identityCard = identity_->text();
    f.hiddenIdentity = hiddenIdentity_;
    f.address = address_->text();
    f.workUnit = workUnit_->text();
    f.recordNumber = record_->text();
    f.postcode = postcode_->text();
    f.birthDate = birth_->text();
    f.expiry = expiry_->text();
    f.cash = cash_->text();
    f.amount = amount_->text();
    f.issueDate = issueDate_->text();
    f.remark = remark_->text();
    f.branch = branch_->currentText();
    f.staffName = staffName_;
    f.staffCommission = staffCommission_;
    return f;
}

// Finds the widget for a refusal, or null when there is no place to go to. Asking for the member
// type also reloads the type list, so this is more than a lookup.
QWidget *CardIssueScreen::boxOf(CardIssue::Focus f)
{
    switch (f) {
    case CardIssue::Focus::CardNumber: return card_;
    case CardIssue::Focus::MemberType: reloadTypes(); return type_;
    case CardIssue::Focus::Cash: return cash_;
    case CardIssue::Focus::Amount: return amount_;
    case CardIssue::Focus::BirthDate: return birth_->edit();
    case CardIssue::Focus::Expiry: return expiry_->edit();
    case CardIssue::Focus::IssueDate: return issueDate_;
    case CardIssue::Focus::Branch: return branch_;
    case CardIssue::Focus::None: break;
    }
    return nullptr;
}

// Checks the form, settles the password, stores the card, prints if ticked and clears the screen.
// Each early return happens before the boxes are cleared, so the user can correct the entry and
// press the button again.
void CardIssueScreen::issue()
{
    // Has to come before form, which reads the branch from this box.
    LookupBoxes::refillEmptyBranchList(branch_, server());
    CardIssueForm f = form();
    CardIssue ci(server());
    CardIssue::TypeRule rule;
    if (const auto refusal = ci.check(f, rule)) {
        refuseAt(this, boxOf(refusal->focus), refusal->text, refusal->title);
        return;
    }
    // check may change the name in f. The box is brought into line so that the screen shows the
    // name that will be stored.
    if (f.name != name_->text()) name_->setText(f.name);

    // Both variables live outside this screen and could still hold text from an earlier dialog.
    // Emptied first, they stay empty if the user cancels, and the test after the dialog then ends
    // the issue without storing anything.
    EnteredPassword.clear();
    ConfirmedPassword.clear();
    QString password;
    if (!rule.needsPassword) {
        // Types that need no password get the default one, and no dialog is shown.
        password = CardIssue::defaultCardPassword();
    } else {
        NewPasswordDialog dialog(this);
        dialog.statusLine()->setText(QStringLiteral("密码长度不能大于7位"));
        runDialog(dialog);
        if (EnteredPassword.isEmpty() || ConfirmedPassword.isEmpty()) return;
        if (const auto refusal = CardIssue::checkPassword(EnteredPassword, ConfirmedPassword)) {
            Prompt::get().message(this, refusal->title, refusal->text, Prompt::Icon::Information);
            return;
        }
        password = ConfirmedPassword;
    }

    // Without a photo an empty array is passed on.
    const QByteArray photo = photo_->hasPhoto() ? Jpeg::encode(photo_->photo()) : QByteArray();
    // Storing can still be refused although check passed, for instance when the type has changed
    // in the meantime. In that case boxOf reloads the types and the focus goes there; any other
    // refusal names no box.
    const CardIssue::Outcome out = ci.issue(f, rule, password, photo);
    if (!out.ok) {
        refuseAt(this, out.message == MemberTypes::typeChangedMessage() ? boxOf(CardIssue::Focus::MemberType) : nullptr,
                 out.message);
        return;
    }
    // The card is issued already: a printer fault is reported but must not
    // make the issue look failed (a second press would only meet the duplicate).
    if (printTick_->isChecked())
        guarded(this, [&] { CardPrints::issueVoucher(this, CardVoucherLabels::issue(server(), f, QDate::currentDate())); });
    // Uses f, not the boxes, and comes before the clearing, so the message describes the card just
    // issued.
    ShowInfo(CardIssue::successMessage(f), this);
    clearAfterIssue();
}

void CardIssueScreen::reloadTypes()
{
    // A type renamed or deleted on another workstation leaves the list.
    const QString chosen = type_->currentIndex() >= 0 ? type_->currentText() : QString();
    type_->clear();
    for (const MemberType &t : MemberTypes::list(server())) type_->addItem(t.Klx);
    // Refilling selects the first type by itself. findText restores the earlier choice, or gives
    // -1 when that type is gone or none was chosen, which leaves the box unselected instead of on
    // a wrong type.
    type_->setCurrentIndex(type_->findText(chosen, Qt::MatchExactly));
}

// Empties what belongs to one member. Card kind, member type, issue date, branch and the print
// tick stay as set for the next card.
void CardIssueScreen::clearAfterIssue()
{
    for (QLineEdit *e : {card_, name_, phone_, cash_, amount_, remark_, age_, identity_, address_, workUnit_, postcode_,
                         record_})
        e->clear();
    // A picked record may have widened the limit, and clear does not emit textEdited, so it is
    // reset by hand.
    card_->setMaxLength(20);
    birth_->setText(QString());
    expiry_->setText(QString());
    // Not visible on screen, yet form copies it, so a value left here would go into the next
    // member's card.
    hiddenIdentity_.clear();
    staffName_.clear();
    staffCommission_.clear();
    // Works because these boxes are editable: setCurrentText replaces the text even when no entry
    // matches.
    for (QComboBox *c : {sex_, occupation_, nativePlace_, marital_, education_}) c->setCurrentText(QString());
    photo_->clear();
    type_->setFocus();
}

void CardIssueScreen::pickRecord()
{
    // Whatever stands in the card box serves as the search text, be it a card number, a phone
    // number or a record number.
    const PickLists::Page rows = PickLists::recordsByCardPhoneOrNumber(server(), card_->text());
    const auto r = PickListDialog::pick(this, PickListDialog::records(), rows, QStringLiteral("没有找到信息！"));
    // Without a choice the form stays untouched.
    if (!r) return;
    const QString kh = r->value(QStringLiteral("kh"));
    // The box takes 20 characters as typed; a longer number from a record must
    // reach the length check whole instead of being cut short silently.
    card_->setMaxLength(std::max(20, int(kh.size())));
    card_->setText(kh);
    // Each box from here on is overwritten even if the record has nothing for it, so details of a
    // member typed earlier don't mix with the picked one. Type, expiry, amounts and remark are not
    // part of a record and are kept.
    name_->setText(r->value(QStringLiteral("xm")));
    sex_->setCurrentText(r->value(QStringLiteral("xb")));
    birth_->setText(r->value(QStringLiteral("csrq")));
    occupation_->setCurrentText(r->value(QStringLiteral("zy")));
    nativePlace_->setCurrentText(r->value(QStringLiteral("jg")));
    education_->setCurrentText(r->value(QStringLiteral("whcd")));
    identity_->setText(r->value(QStringLiteral("sfzh")));
    address_->setText(r->value(QStringLiteral("addr")));
    workUnit_->setText(r->value(QStringLiteral("gzdw")));
    phone_->setText(r->value(QStringLiteral("lxdh")));
    postcode_->setText(r->value(QStringLiteral("yzbm")));
    record_->setText(r->value(QStringLiteral("dzblbh")));
    age_->setText(r->value(QStringLiteral("nl")));
    marital_->setCurrentText(r->value(QStringLiteral("hyzk")));
}

// Offers the phrases of one category, searched with the text already in the box. The chosen phrase
// replaces that text entirely; without a choice it stays.
void CardIssueScreen::pickPhrase(QLineEdit *box, const QString &category)
{
    const Rows rows = PickLists::phrasesOfCategory(server(), box->text(), category);
    const auto r = PickListDialog::pick(this, PickListDialog::phrases(), rows, QStringLiteral("没有查到您需要的数据！"));
    if (r) box->setText(r->value(QStringLiteral("nr")));
}
