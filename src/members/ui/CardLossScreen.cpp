/*
 * Reports a card lost or cancels that report, depending on the mode given to the constructor.
 * Enter in the card box looks the card up by number; the password box then leads to a preview that
 * needs number and password together. Both store the card's key in cardLookedUp_, which confirm
 * compares with the card it is about to change. confirm checks, asks the user and only then
 * writes, and after success it empties the screen for the next card.
 */
#include "members/ui/CardLossScreen.h"

#include "core/DataModule.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Help.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "members/CardRules.h"
#include "members/ui/CardUi.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CardLossScreen::CardLossScreen(bool cancel, QWidget *parent)
    : WorkScreen(cancel ? QStringLiteral("挂失取消") : QStringLiteral("卡挂失"), parent), cancel_(cancel)
{
    resize(420, 220);
    card_ = new QLineEdit(this);
    // Bound to card_, so the box has to exist first; typedOver later tells whether its text still
    // belongs to the remembered card.
    cardLookedUp_ = LookedUpBox(card_);
    password_ = makePasswordBox(this);
    name_ = new QLineEdit(this);
    name_->setReadOnly(true);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(cancel ? QStringLiteral("卡  号") : QStringLiteral("卡号"), this), 0, 0);
    grid->addWidget(card_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密  码"), this), 1, 0);
    grid->addWidget(password_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("客户名称"), this), 2, 0);
    grid->addWidget(name_, 2, 1);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(back_);
    buttons->addWidget(Help::button(this, cancel ? 30 : 29));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(card_, &QLineEdit::returnPressed, this, [this] { guarded(this, [this] { lookUp(); }); });
    // The two modes reach the preview by different ways. Cancel mode runs it here; in loss mode
    // moving the focus to name_ makes the password box lose it, and eventFilter runs the preview.
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        if (cancel_) {
            guarded(this, [this] { preview(); });
            ok_->setFocus();
        } else {
            name_->setFocus();
        }
    });
    // Without this filter the loss screen would never run its preview.
    password_->installEventFilter(this);
    connect(ok_, &QPushButton::clicked, this, [this] { guarded(this, [this] { confirm(); }); });
    connect(back_, &QPushButton::clicked, this, [this] { closeScreen(); });
    // Enter in 客户名称 goes on to 确定.
    setUpEnterKeys(this);
    card_->setFocus();
}

// Cancel mode is left out because its Enter handler has already run the preview. An empty password
// is skipped, so passing through the box raises no message. The event goes on to the base class in
// every case.
bool CardLossScreen::eventFilter(QObject *o, QEvent *e)
{
    // Leaving a filled password box shows whose card it is (loss screen).
    if (o == password_ && e->type() == QEvent::FocusOut && !cancel_ && !password_->text().isEmpty())
        guarded(this, [this] { preview(); });
    return WorkScreen::eventFilter(o, e);
}

// Finds the card by its number alone; the password is not looked at until preview or confirm.
void CardLossScreen::lookUp()
{
    const auto card = CardLoss(server()).lookUp(card_->text());
    if (!card) {
        CardUi::show(this, CardNotice{QStringLiteral("不存在此卡号或密码！"), QStringLiteral("系统")});
        card_->setFocus();
        return;
    }
    name_->setText(card->value(QStringLiteral("khmc")));
    card_->setText(card->value(QStringLiteral("khkh")));
    // Remembered after the box has taken the number as stored in the row, so that rewriting it
    // does not count as typing over.
    cardLookedUp_.remember(card_->text(), CardHistory::ofCard(*card).key);
    password_->setFocus();
}

// A failed search differs by mode: cancel mode empties card and name without a word, loss mode
// keeps them and shows a message.
void CardLossScreen::preview()
{
    const auto card = CardLoss(server()).find(card_->text(), password_->text());
    if (card) {
        name_->setText(card->value(QStringLiteral("khmc")));
        card_->setText(card->value(QStringLiteral("khkh")));
        cardLookedUp_.remember(card_->text(), CardHistory::ofCard(*card).key);
    } else if (cancel_) {
        name_->clear();
        card_->clear();
    } else {
        CardUi::show(this, CardNotice{QStringLiteral("没有您需要查询的数据！"), QStringLiteral("系统提示")});
    }
}

// A focus other than card or password gives null, meaning the refusal points at no box.
QWidget *CardLossScreen::boxOf(CardNotice::Focus f) const
{
    if (f == CardNotice::Focus::Card) return card_;
    if (f == CardNotice::Focus::Password) return password_;
    return nullptr;
}

void CardLossScreen::confirm()
{
    // The member shown is another card's.
    if (cardLookedUp_.typedOver()) {
        CardUi::show(this, CardNotice{CardRules::changedMessage(), QStringLiteral("系统")});
        card_->setFocus();
        return;
    }
    CardLoss loss(server());
    const CardLoss::Check c = loss.check(card_->text(), password_->text(), cancel_);
    // Holds the card found by the check against the one remembered from the lookup. No value means
    // there is no card to go on with, and nothing is changed.
    const std::optional<CardHistory::Holder> shown = CardUi::shownCard(this, cardLookedUp_, c.card);
    if (!shown) {
        card_->setFocus();
        return;
    }
    const CardHistory::Holder card = *shown;
    // The check can return a row together with a refusal, so the holder is shown before the
    // refusal is reported.
    if (!c.card.isEmpty()) {
        name_->setText(c.card.value(QStringLiteral("khmc")));
        card_->setText(c.card.value(QStringLiteral("khkh")));
    }
    if (c.refusal) {
        refuseAt(this, boxOf(c.refusal->focus), c.refusal->text, c.refusal->title);
        return;
    }
    if (!Prompt::ask(this, CardLoss::question(cancel_), QStringLiteral("系统"))) return;
    // The second argument is the state to set: true when reporting a loss, false when cancelling
    // one. An empty string means success; a refusal can still come after the user has agreed.
    if (const QString refusal = loss.setLost(card, !cancel_); !refusal.isEmpty()) {
        CardUi::show(this, CardNotice{refusal, QStringLiteral("系统")});
        card_->setFocus();
        return;
    }
    CardUi::show(this, CardNotice{CardLoss::done(cancel_), QStringLiteral("系统")});
    for (QLineEdit *e : {card_, password_, name_}) e->clear();
    cardLookedUp_.forget();
    card_->setFocus();
}
