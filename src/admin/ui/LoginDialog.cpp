/*
 * Collects code, password and server name and leaves the decision to logic_, a Login object.
 * attempt() passes the three texts on and turns the result into a focus change, a closed dialog or
 * neither. Closing with accept() or reject() depends on the LoginSucceeded flag of the current
 * Session, so that flag must be set before Login asks for the dialog to close.
 */
#include "admin/ui/LoginDialog.h"

#include "core/Session.h"
#include "core/Settings.h"
#include "core/ui/Prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The lambda fills in a missing tell hook before the hooks are moved into logic_. Its message box
// uses this dialog as parent, which works here because the QDialog base is already constructed.
LoginDialog::LoginDialog(Login::Hooks hooks, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      logic_([this, &hooks] {
          if (!hooks.tell) hooks.tell = [this](const QString &t) { Prompt::info(this, t); };
          return std::move(hooks);
      }())
{
    setWindowTitle(QStringLiteral("用户登录"));
    setObjectName(QStringLiteral("Tloginfm"));

    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("codeBox"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("passwordBox"));
    password_->setEchoMode(QLineEdit::Password);
    server_ = new QLineEdit(this);
    server_->setObjectName(QStringLiteral("serverBox"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户代码："), code_);
    form->addRow(QStringLiteral("口    令:"), password_);
    form->addRow(QStringLiteral("服务器名/IP"), server_);

    auto *adminHint = new QLabel(Login::adminHint(), this);
    adminHint->setObjectName(QStringLiteral("adminHint"));
    adminHint->setWordWrap(true); // a wrong setting is named with its file's path
    auto *dbHint = new QLabel(QStringLiteral("提示：请先开启数据库程序\n"
                                             "在电脑桌面上有一个开启数据库的快捷方式，双击它就可以开启数据库，\n"
                                             "数据库开启后，再登录本软件！"),
                              this);
    dbHint->setStyleSheet(QStringLiteral("color: #A03020;"));

    login_ = new QPushButton(QStringLiteral("登录"), this);
    login_->setObjectName(QStringLiteral("loginButton"));
    quit_ = new QPushButton(QStringLiteral("退出"), this);
    quit_->setObjectName(QStringLiteral("quitButton"));
    // Enter is handled per box below, never by a default button.
    login_->setAutoDefault(false);
    quit_->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login_);
    buttons->addWidget(quit_);

    auto *col = new QVBoxLayout(this);
    col->addLayout(form);
    col->addWidget(adminHint);
    col->addWidget(dbHint);
    col->addLayout(buttons);
    // The window follows the layout's size hint and can't be resized by the user.
    col->setSizeConstraint(QLayout::SetFixedSize);

    connect(login_, &QPushButton::clicked, this, &LoginDialog::attempt);
    connect(quit_, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves on from a filled code box, and in the password box it logs in once both boxes
    // are filled. With an empty box it does nothing.
    connect(code_, &QLineEdit::returnPressed, this, [this] {
        if (!code_->text().isEmpty()) password_->setFocus();
    });
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        if (!code_->text().isEmpty() && !password_->text().isEmpty()) attempt();
    });

    logic_.start();
    server_->setText(Login::initialServer());
    code_->setText(Settings::instance().LastLoginCode);
}

void LoginDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    code_->setFocus();
    // Sets the focus a second time half a second after showing. code_ is the timer's context
    // object, so the call is dropped if the box is destroyed earlier.
    QTimer::singleShot(500, code_, [this] { code_->setFocus(); });
}

// Without closeDialog the dialog stays open for another try, with the cursor in the box to
// correct. A result may also close it without a login; the session flag then leads to reject().
void LoginDialog::attempt()
{
    guarded(this, [this] {
        const Login::Result r = logic_.attempt(code_->text(), password_->text(), server_->text());
        if (r.outcome == Login::Outcome::EmptyBoxes) code_->setFocus();
        if (r.outcome == Login::Outcome::NotNumeric) password_->setFocus();
        if (!r.closeDialog) return;
        if (Session::current().LoginSucceeded) accept();
        else reject();
    });
}
