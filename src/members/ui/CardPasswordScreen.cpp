/*
 * Changes a card's password from its old one, or resets it from the card number alone. Enter walks
 * through the four boxes by way of enterIn, which checks the password boxes as it goes and calls
 * change from the last one. The 确定 button goes straight to change, so the result of
 * CardPasswordChange has to cover the same mistakes. A successful change closes the screen, while
 * a reset leaves it open.
 */
#include "members/ui/CardPasswordScreen.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/ui/Help.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/Prompt.h"
#include "members/CardPasswordChange.h"
#include "members/ui/CardUi.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The stretch comes first and pushes the buttons to the right. The row has no parent until the
// caller adds it to a layout.
QHBoxLayout *passwordButtons(QList<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *b : buttons) row->addWidget(b);
    return row;
}
}

CardPasswordScreen::CardPasswordScreen(QWidget *parent) : WorkScreen(QStringLiteral("口令修改"), parent)
{
    resize(400, 240);
    card_ = new QLineEdit(this);
    old_ = makePasswordBox(this);
    new_ = makePasswordBox(this);
    confirm_ = makePasswordBox(this);
    auto *grid = new QGridLayout;
    const QStringList labels{QStringLiteral("卡号"), QStringLiteral("原始口令"), QStringLiteral("修改口令"),
                             QStringLiteral("确认口令")};
    // Runs parallel to labels: the same index gives a caption and its box, so both lists must keep
    // one order and match the loop's count of 4.
    const QList<QLineEdit *> boxes{card_, old_, new_, confirm_};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(boxes[i], i, 1);
        // The box is captured by value because the list is local to the constructor and gone when
        // Enter is pressed.
        connect(boxes[i], &QLineEdit::returnPressed, this, [this, box = boxes[i]] { enterIn(box); });
    }
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(passwordButtons({ok_, back_, Help::button(this, 32)}));

    auto *resetAction = new QAction(QStringLiteral("重填密码"), this);
    addAction(resetAction);
    connect(resetAction, &QAction::triggered, this, [this] { guarded(this, [this] { reset(); }); });
    addEscapeToClose();
    connect(ok_, &QPushButton::clicked, this, [this] { guarded(this, [this] { change(); }); });
    connect(back_, &QPushButton::clicked, this, [this] { closeScreen(); });
    card_->setFocus();
}

// An empty password box shows its message and keeps the focus there. An empty card number is let
// through here and left to change.
void CardPasswordScreen::enterIn(QLineEdit *box)
{
    const QString sys = QStringLiteral("系统");
    if (box == card_) {
        old_->setFocus();
    } else if (box == old_) {
        if (old_->text().isEmpty()) CardUi::show(this, CardNotice{QStringLiteral("原始密码不能为空!"), QStringLiteral("IC卡系统")});
        else new_->setFocus();
    } else if (box == new_) {
        if (new_->text().isEmpty()) CardUi::show(this, CardNotice{QStringLiteral("修改密码不能为空!"), sys});
        else confirm_->setFocus();
    } else if (confirm_->text().isEmpty()) {
        CardUi::show(this, CardNotice{QStringLiteral("确认密码不能为空!"), sys});
    } else if (confirm_->text() != new_->text()) {
        // Reached only with both texts compared and the confirmation filled, since the empty case
        // is tested first and has its own message.
        CardUi::show(this, CardNotice{QStringLiteral("确认口令与修改口令不相同!"), sys});
    } else {
        // The returnPressed connection calls enterIn unguarded, so the guard for change has to be
        // here.
        guarded(this, [this] { change(); });
    }
}

void CardPasswordScreen::change()
{
    const auto out = CardPasswordChange(server()).change(card_->text(), old_->text(), new_->text(), confirm_->text());
    // Shown for success and failure alike; out.ok decides only what happens afterwards.
    CardUi::show(this, out.notice);
    if (out.ok) {
        close();
        return;
    }
    // The box to return to is found by the notice's exact wording. If CardPasswordChange words a
    // message differently, the focus simply stays where it was. These texts say 密码框, unlike those
    // in enterIn.
    if (out.notice.text == QStringLiteral("原始密码框不能为空!")) old_->setFocus();
    else if (out.notice.text == QStringLiteral("修改密码框不能为空!")) new_->setFocus();
    else if (out.notice.text == QStringLiteral("确认密码框不能为空!")) confirm_->setFocus();
}

// Reads only the card box; the three password boxes play no part.
void CardPasswordScreen::reset()
{
    if (card_->text().isEmpty()) {
        Prompt::info(this, QStringLiteral("请先输入卡号！"));
        return;
    }
    // The prompt opens with the reset password from the settings filled in, so accepting it
    // unchanged uses that one.
    const auto typed = Prompt::get().input(this, QStringLiteral("输入窗体(最长为6位,且为数字)"),
                                           QStringLiteral("输入重填密码(6位数字)"),
                                           Settings::instance().CardResetPassword, false);
    if (!typed || typed->isEmpty()) return;
    if (!CardPasswordChange(server()).reset(card_->text(), *typed)) {
        CardUi::show(this, CardNotice{QStringLiteral("不存在此卡号！"), QStringLiteral("系统")});
        return;
    }
    CardUi::show(this, CardNotice{CardPasswordChange::successMessage(), QStringLiteral("系统")});
}
