/*
 * Moves a lost card's holder to a new card. Leaving the password box runs preview, which finds the
 * old card by number and password and stores its key in oldLookedUp_. confirm then compares that
 * key with the card its own check finds, asks the user, gets a password for the new card where one
 * is needed, and only after that calls reissue. Each stop on the way leaves the new number in its
 * box for another try.
 */
#include "members/ui/CardReissueScreen.h"

#include "core/DataModule.h"
#include "core/ui/Help.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "members/CardIssue.h"
#include "members/CardReissue.h"
#include "members/CardRules.h"
#include "members/ui/CardUi.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CardReissueScreen::CardReissueScreen(QWidget *parent) : WorkScreen(QStringLiteral("挂失补办"), parent)
{
    resize(420, 260);
    old_ = new QLineEdit(this);
    // Needs old_ to exist, as it watches that box for a number typed over the one looked up.
    oldLookedUp_ = LookedUpBox(old_);
    password_ = makePasswordBox(this);
    name_ = new QLineEdit(this);
    name_->setReadOnly(true);
    new_ = new QLineEdit(this);
    auto *heading = new QLabel(QStringLiteral("卡挂失补办"), this);
    auto *grid = new QGridLayout;
    const QStringList labels{QStringLiteral("卡号"), QStringLiteral("密  码"), QStringLiteral("客户姓名"),
                             QStringLiteral("新卡号")};
    // Same order as labels; the loop pairs the two lists by index.
    const QList<QLineEdit *> boxes{old_, password_, name_, new_};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(boxes[i], i, 1);
    }
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(back_);
    buttons->addWidget(Help::button(this, 31));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // With no card number, Enter stays in this box.
    connect(old_, &QLineEdit::returnPressed, this, [this] {
        if (!old_->text().isEmpty()) password_->setFocus();
    });
    // Enter moves on; leaving the box runs the preview.
    connect(password_, &QLineEdit::returnPressed, this, [this] { new_->setFocus(); });
    // Sends the password box's events through eventFilter, the one place that starts the preview.
    password_->installEventFilter(this);
    connect(new_, &QLineEdit::returnPressed, ok_, qOverload<>(&QWidget::setFocus));
    connect(ok_, &QPushButton::clicked, this, [this] { guarded(this, [this] { confirm(); }); });
    connect(back_, &QPushButton::clicked, this, [this] { closeScreen(); });
    old_->setFocus();
}

// Runs on each loss of focus, with an empty password too, and then hands the event on so the box
// still handles it.
bool CardReissueScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == password_ && e->type() == QEvent::FocusOut) guarded(this, [this] { preview(); });
    return WorkScreen::eventFilter(o, e);
}

// A found card puts its stored number and name in the boxes. No match empties both and forgets the
// earlier card, so no old key outlives a failed search.
void CardReissueScreen::preview()
{
    const auto card = CardReissue(server()).find(old_->text(), password_->text());
    old_->setText(card ? card->value(QStringLiteral("khkh")) : QString());
    name_->setText(card ? card->value(QStringLiteral("khmc")) : QString());
    // Comes after old_ has been set, so the remembered text is the one now in the box.
    if (card) oldLookedUp_.remember(old_->text(), CardHistory::ofCard(*card).key);
    else oldLookedUp_.forget();
}

void CardReissueScreen::confirm()
{
    // The member shown is another card's.
    if (oldLookedUp_.typedOver()) {
        CardUi::show(this, CardNotice{CardRules::changedMessage(), QStringLiteral("系统")});
        old_->setFocus();
        return;
    }
    CardReissue reissue(server());
    const CardReissue::Check c = reissue.check(old_->text(), password_->text(), new_->text());
    // Compares the card found by the check with the one remembered by the preview; without a value
    // the exchange ends here.
    const std::optional<CardHistory::Holder> shown = CardUi::shownCard(this, oldLookedUp_, c.card);
    if (!shown) {
        old_->setFocus();
        return;
    }
    const CardHistory::Holder card = *shown;
    // Done before the refusal is handled, so a refused card still shows its number and holder.
    if (!c.card.isEmpty()) {
        old_->setText(c.card.value(QStringLiteral("khkh")));
        name_->setText(c.card.value(QStringLiteral("khmc")));
    }
    if (c.refusal) {
        const CardNotice::Focus f = c.refusal->focus;
        // A focus outside these three gives null, and the refusal is shown without a box.
        QWidget *box = f == CardNotice::Focus::Card       ? old_
                       : f == CardNotice::Focus::Password ? password_
                       : f == CardNotice::Focus::NewCard  ? new_
                                                          : nullptr;
        refuseAt(this, box, c.refusal->text, c.refusal->title);
        return;
    }
    if (!Prompt::ask(this, QStringLiteral("你是否真的要换卡吗?"), QStringLiteral("系统"))) return;
    // Used as it stands unless the check says the new card needs a password of its own.
    QString password = CardIssue::defaultCardPassword();
    if (c.asksNewPassword) {
        // Emptied first, because an old ConfirmedPassword would make a cancelled dialog pass the
        // test below.
        EnteredPassword.clear();
        ConfirmedPassword.clear();
        NewPasswordDialog dialog(this);
        dialog.newLabel()->setText(QStringLiteral("输入新卡初始密码"));
        runDialog(dialog);
        // Cancelling ends the exchange without a message, before anything is written.
        if (ConfirmedPassword.isEmpty()) return;
        password = ConfirmedPassword;
    }
    bool ok = false;
    QString refusal;
    {
        // The block limits the life of the wait box: it is gone before any result message appears.
        PleaseWait wait(QStringLiteral("正在办理您的卡,请稍等..."), QStringLiteral("正在办卡..."));
        ok = reissue.reissue(card, new_->text(), password, &refusal);
    }
    if (!ok) {
        // reissue may fail without giving a reason; the general failure text stands in then.
        CardUi::show(this, CardNotice{refusal.isEmpty() ? CardReissue::failureMessage() : refusal, QStringLiteral("提示")});
        return;
    }
    CardUi::show(this, CardNotice{QStringLiteral("挂失补办卡完毕!"), QStringLiteral("系统")});
    for (QLineEdit *e : {old_, password_, name_, new_}) e->clear();
    // Forgotten along with the emptied boxes, so the next exchange does not start with the key of
    // the card just replaced.
    oldLookedUp_.forget();
    old_->setFocus();
}
