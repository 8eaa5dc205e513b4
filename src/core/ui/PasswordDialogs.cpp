/*
 * Two dialogs take passwords in hidden boxes and hand them to the caller through two global
 * strings. A KeyCharFilter on each visible box sees the characters typed and moves on at Enter;
 * the last box's Enter and the button both lead to confirm. There the checks run in order and the
 * first failure ends the attempt with a message. Only after all of them pass are the globals
 * written and the dialog accepted; quitting leaves them untouched, so stale values remain unless
 * the caller emptied them.
 */
#include "core/ui/PasswordDialogs.h"

#include "core/CommonRoutines.h"
#include "core/ui/CommonUi.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Sets no length limit of its own, unlike passwordBox below; a caller that needs one must add it.
QLineEdit *makePasswordBox(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// After NewPasswordDialog both strings hold the new password. After ChangePasswordDialog this one
// holds the old password and ConfirmedPassword the new one.
QString EnteredPassword;
QString ConfirmedPassword;

namespace {

QLineEdit *passwordBox(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    // The box cuts longer input, pasted text included, so confirm needs no length check.
    e->setMaxLength(MaxPasswordLength);
    return e;
}

// Returns void, which lets confirm write "return refuse(...)" and stop at the first failed check.
void refuse(QLineEdit *focus, const QString &text, const QString &title)
{
    refuseAt(nullptr, focus, text, title);
}

// The context menu "退出" (Esc) that closes without results.
void addQuitAction(QDialog *dlg)
{
    auto *quit = new QAction(QStringLiteral("退出"), dlg);
    quit->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(quit, &QAction::triggered, dlg, &QDialog::reject);
    // The shortcut works only once the action belongs to a widget; the context menu policy below
    // lists the same action on a right click.
    dlg->addAction(quit);
    dlg->setContextMenuPolicy(Qt::ActionsContextMenu);
}

const QChar Enter(0x0D);

} // namespace

NewPasswordDialog::NewPasswordDialog(QWidget *parent)
    : QDialog(parent), oldBox_(passwordBox(this)), newBox_(passwordBox(this)), confirmBox_(passwordBox(this)),
      newLabel_(new QLabel(QStringLiteral("请输入你的新密码:"), this)),
      status_(new QLabel(QStringLiteral("密码长度不能大于7位"), this)),
      ok_(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("密码录入框"));
    auto *grid = new QGridLayout;
    auto *oldLabel = new QLabel(QStringLiteral("请输入你的旧密码:"), this);
    grid->addWidget(oldLabel, 0, 0);
    grid->addWidget(oldBox_, 0, 1);
    // A hidden widget takes no room in the grid, so row 0 vanishes from view; confirm does not
    // read oldBox_.
    oldLabel->hide();
    oldBox_->hide();
    grid->addWidget(newLabel_, 1, 0);
    grid->addWidget(newBox_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("请确认你的新密码:"), this), 2, 0);
    grid->addWidget(confirmBox_, 2, 1);
    auto *l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(ok_, 0, Qt::AlignHCenter);
    l->addWidget(status_);
    // As an auto-default button it could be clicked by Enter in a box, running confirm a second
    // time beside the key filter.
    ok_->setAutoDefault(false);
    addQuitAction(this);

    connect(ok_, &QPushButton::clicked, this, [this] { confirm(false); });
    new KeyCharFilter(newBox_, [this](QChar &c) {
        if (c == Enter && !newBox_->text().isEmpty()) confirmBox_->setFocus();
        FilterNumericKey(c);
    });
    new KeyCharFilter(confirmBox_, [this](QChar &c) {
        if (c != Enter) return;
        c = QChar(0);
        confirm(true);
    });
}

// Runs at each show, so a dialog used again starts in its first visible box; text from the earlier
// round is still there.
void NewPasswordDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    newBox_->setFocus();
}

// fromEnter changes only the titles of the messages; the checks and results are the same for
// button and key.
void NewPasswordDialog::confirm(bool fromEnter)
{
    const QString first = fromEnter ? QStringLiteral("IC卡系统") : QStringLiteral("系统");
    const QString other = fromEnter ? QStringLiteral("IC工资卡系统") : QStringLiteral("卡系统");
    if (newBox_->text().isEmpty()) return refuse(newBox_, QStringLiteral("请输入新确认密码！"), first);
    if (confirmBox_->text().isEmpty()) return refuse(confirmBox_, QStringLiteral("请重输确认密码！"), other);
    if (newBox_->text() != confirmBox_->text())
        return refuse(confirmBox_, QStringLiteral("新密码与确认密码不相符,请重输！"), other);
    // Written before accept, which emits its signals at once: a slot connected to them already
    // finds the results.
    EnteredPassword = newBox_->text();
    ConfirmedPassword = confirmBox_->text();
    accept();
}

ChangePasswordDialog::ChangePasswordDialog(QWidget *parent)
    : QDialog(parent), oldBox_(passwordBox(this)), newBox_(passwordBox(this)), confirmBox_(passwordBox(this)),
      status_(new QLabel(this)), ok_(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("密码录入框"));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("请输入你的旧密码:"), this), 0, 0);
    grid->addWidget(oldBox_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("请确认你的新密码:"), this), 1, 0);
    grid->addWidget(newBox_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("请确认你的新密码:"), this), 2, 0);
    grid->addWidget(confirmBox_, 2, 1);
    auto *l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this));
    l->addWidget(ok_, 0, Qt::AlignHCenter);
    l->addWidget(status_);
    ok_->setAutoDefault(false);
    addQuitAction(this);

    connect(ok_, &QPushButton::clicked, this, &ChangePasswordDialog::confirm);
    // The inner filter copies both pointers, because it runs long after this lambda's parameters
    // are gone.
    auto digitsOnly = [](QLineEdit *box, QLineEdit *next) {
        new KeyCharFilter(box, [box, next](QChar &c) {
            if (c == Enter && !box->text().isEmpty()) next->setFocus();
            const bool digit = c >= u'0' && c <= u'9';
            // 0x08 is Backspace and 0x1B is Escape; they pass beside the digits, while a letter
            // such as "a" is cleared and answered with the message.
            if (!digit && c != QChar(0x08) && c != QChar(0x1B)) {
                c = QChar(0);
                Prompt::get().message(nullptr, QString(), QStringLiteral("密码为数字，且最大长度为7位"),
                                      Prompt::Icon::None);
            }
        });
    };
    digitsOnly(oldBox_, newBox_);
    digitsOnly(newBox_, confirmBox_);
    new KeyCharFilter(confirmBox_, [this](QChar &c) {
        if (c == Enter) confirm();
        FilterNumericKey(c);
    });
}

void ChangePasswordDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    oldBox_->setFocus();
}

// Checks only that no box is empty and that the two new entries agree. Whether the old password is
// right is left to whoever reads EnteredPassword.
void ChangePasswordDialog::confirm()
{
    const QString system = QStringLiteral("系统");
    const QString card = QStringLiteral("IC工资卡系统");
    if (oldBox_->text().isEmpty()) return refuse(oldBox_, QStringLiteral("请重输新密码！"), system);
    if (newBox_->text().isEmpty()) return refuse(newBox_, QStringLiteral("请输入新确认密码！"), system);
    if (confirmBox_->text().isEmpty()) return refuse(confirmBox_, QStringLiteral("请重输确认密码！"), card);
    if (newBox_->text() != confirmBox_->text())
        return refuse(confirmBox_, QStringLiteral("新密码与确认密码不相符,请重输！"), card);
    EnteredPassword = oldBox_->text();
    ConfirmedPassword = confirmBox_->text();
    accept();
}
