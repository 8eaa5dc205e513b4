/*
 * Two small modal dialogs that collect a value and store nothing themselves. The caller runs them
 * and, if they were accepted, reads the password or the name from the box. The password dialog
 * filters keys while typing and checks the whole text again in confirm(), through which both the
 * OK button and Enter pass.
 */
#include "admin/ui/OperatorDialogs.h"

#include "admin/Login.h"
#include "core/ui/CommonUi.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OperatorPasswordDialog::OperatorPasswordDialog(bool keepAllowed, QWidget *parent)
    : QDialog(parent), keepAllowed_(keepAllowed), box_(new QLineEdit(this)), ok_(new QPushButton(QStringLiteral("确定"), this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("对话输入框"));
    box_->setEchoMode(QLineEdit::Password);
    box_->setMaxLength(MaxPasswordLength);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("请输入密码"), this));
    v->addWidget(box_);
    v->addWidget(new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this));
    auto *h = new QHBoxLayout;
    h->addWidget(ok_);
    h->addWidget(cancel_);
    v->addLayout(h);
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &OperatorPasswordDialog::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Enter confirms a filled box only. Keeping the current password with an empty box therefore
    // takes a click on the OK button.
    new KeyCharFilter(box_, [this](QChar &c) {
        if (c == QChar(0x0D)) {
            c = QChar();
            if (!box_->text().isEmpty()) confirm();
            return;
        }
        // Backspace and Escape arrive as characters too and have to be let through with the
        // digits.
        if (c.isDigit() || c == QChar(0x08) || c == QChar(0x1B)) return;
        c = QChar();
        Prompt::get().message(this, QString(), QStringLiteral("密码为数字，且最大长度为7位"), Prompt::Icon::None);
    });
}

QString OperatorPasswordDialog::password() const
{
    return box_->text();
}

// With keepAllowed_ an empty box skips the refusal check and is accepted, so password() may return
// an empty text; the caller has to read that as "keep the current one".
void OperatorPasswordDialog::confirm()
{
    // A new operator must get a password; an edit may keep the current one.
    if (box_->text().isEmpty() && !keepAllowed_) {
        box_->setFocus();
        return;
    }
    // A pasted text passes the key filter; the login could not take it.
    if (const QString refusal = Login::passwordRefusal(box_->text()); !box_->text().isEmpty() && !refusal.isEmpty()) {
        refuseAt(this, box_, refusal, QString(), Prompt::Icon::None);
        return;
    }
    accept();
}

RenameOperatorDialog::RenameOperatorDialog(const QString &name, QWidget *parent)
    : QDialog(parent), box_(new QLineEdit(name, this)), ok_(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("修改用户名"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("用户姓名"), this), 0, 0);
    g->addWidget(box_, 0, 1, 1, 2);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    g->addWidget(ok_, 1, 1);
    g->addWidget(cancel, 1, 2);
    // Accepts without checking, so an empty or unchanged name reaches the caller too.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this);
}
