#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The results of the password dialogs, set only when every check passed.
// Callers empty both before showing a dialog; empty afterwards means the
// dialog was closed without confirmation.
extern QString EnteredPassword;
extern QString ConfirmedPassword;

// The longest password the boxes take and the callers accept.
constexpr int MaxPasswordLength = 7;

// A box that hides what is typed, for a card's or an operator's password.
QLineEdit *makePasswordBox(QWidget *parent);

// Tmmlr99_fm: a new password and its confirmation.
class NewPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewPasswordDialog(QWidget *parent = nullptr);

    QLineEdit *newBox() const { return newBox_; }
    QLineEdit *confirmBox() const { return confirmBox_; }
    // Hidden row that takes no part; callers may still write into it.
    QLineEdit *oldBox() const { return oldBox_; }
    QLabel *newLabel() const { return newLabel_; }
    QLabel *statusLine() const { return status_; }
    QPushButton *okButton() const { return ok_; }

    // Runs the checks; on success sets the results and accepts.
    void confirm(bool fromEnter);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *oldBox_;
    QLineEdit *newBox_;
    QLineEdit *confirmBox_;
    QLabel *newLabel_;
    QLabel *status_;
    QPushButton *ok_;
};

// Tmmlr1_fm: the old password, a new one and its confirmation.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget *parent = nullptr);

    QLineEdit *oldBox() const { return oldBox_; }
    QLineEdit *newBox() const { return newBox_; }
    QLineEdit *confirmBox() const { return confirmBox_; }
    QLabel *statusLine() const { return status_; }
    QPushButton *okButton() const { return ok_; }

    void confirm();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *oldBox_;
    QLineEdit *newBox_;
    QLineEdit *confirmBox_;
    QLabel *status_;
    QPushButton *ok_;
};
