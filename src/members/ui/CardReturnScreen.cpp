/*
 * Takes a card number and its password and hands both to a CardReturn, which decides whether the
 * card is taken back. Enter in the password box and the confirm button both end in confirm(), run
 * through guarded(). There the password check comes first, then the return itself under a wait
 * box, then the notice. The outcome decides what happens to the boxes: a refusal keeps their text
 * for correction, a success empties them for the next card.
 */
#include "members/ui/CardReturnScreen.h"

#include "core/DataModule.h"
#include "core/ui/Help.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "members/CardReturn.h"
#include "members/CardRules.h"
#include "members/ui/CardUi.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QHBoxLayout *returnButtons(QList<QWidget *> buttons)
{
    // The stretch goes in first and takes up the spare width, so the buttons sit at the right end.
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *b : buttons) row->addWidget(b);
    return row;
}
}

CardReturnScreen::CardReturnScreen(QWidget *parent) : WorkScreen(QStringLiteral("退卡操作"), parent)
{
    resize(400, 180);
    card_ = new QLineEdit(this);
    password_ = makePasswordBox(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("卡号"), this), 0, 0);
    grid->addWidget(card_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("原始口令"), this), 1, 0);
    grid->addWidget(password_, 1, 1);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(returnButtons({ok_, back_, Help::button(this, 41)}));
    addEscapeToClose();

    // setFocus is overloaded, so qOverload<>() picks the form without arguments.
    connect(card_, &QLineEdit::returnPressed, password_, qOverload<>(&QWidget::setFocus));
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        // Checked for Enter only; a hit shows the notice and confirm() is not reached.
        if (CardRules::isFourRun(password_->text(), 16)) {
            CardUi::show(this, CardNotice{QStringLiteral("原始密码不能为空!"), QStringLiteral("系统")});
            return;
        }
        guarded(this, [this] { confirm(); });
    });
    connect(ok_, &QPushButton::clicked, this, [this] { guarded(this, [this] { confirm(); }); });
    connect(back_, &QPushButton::clicked, this, [this] { closeScreen(); });
    card_->setFocus();
}

void CardReturnScreen::confirm()
{
    CardReturn ret(server());
    if (const auto refusal = ret.checkPasswordGiven(card_->text(), password_->text())) {
        refuseAt(this, password_, refusal->text, refusal->title);
        return;
    }
    // Declared outside the block below so that it outlives the wait box.
    CardReturn::Outcome out;
    {
        // Lives only for this block, so the box is destroyed before the notice is shown, and also
        // when takeBack() throws.
        PleaseWait wait(QStringLiteral("电脑正在读您的卡,请稍等..."), QStringLiteral("电脑正在读卡..."));
        out = ret.takeBack(card_->text(), password_->text());
    }
    CardUi::show(this, out.notice);
    if (!out.ok) {
        // The notice names the box to correct; with any other focus value the focus stays where it
        // is.
        if (out.notice.focus == CardNotice::Focus::Password) password_->setFocus();
        else if (out.notice.focus == CardNotice::Focus::Card) card_->setFocus();
        return;
    }
    password_->clear();
    card_->clear();
    password_->setFocus();
}
