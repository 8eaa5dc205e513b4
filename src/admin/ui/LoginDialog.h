#pragma once

#include "admin/Login.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Tloginfm: "用户登录", shown once per run by the main window.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    // `hooks.tell` defaults to a message box.
    explicit LoginDialog(Login::Hooks hooks, QWidget *parent = nullptr);

    QLineEdit *codeBox() const { return code_; }
    QLineEdit *passwordBox() const { return password_; }
    QLineEdit *serverBox() const { return server_; }
    QPushButton *loginButton() const { return login_; }
    QPushButton *quitButton() const { return quit_; }

    // "登录"
    void attempt();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Login logic_;
    QLineEdit *code_;
    QLineEdit *password_;
    QLineEdit *server_;
    QPushButton *login_;
    QPushButton *quit_;
};
