#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

// Ttsfm ("信息提示框"): the modeless box shown while a long operation runs,
// with a small animation and one line of text. One box lives for the run.
class PleaseWaitBox : public QDialog {
    Q_OBJECT
public:
    static PleaseWaitBox &instance();

    QLabel *Label1() const { return label_; }
    void startAnimation();
    void stopAnimation();
    bool animating() const;

    // A work that can be stopped shows 取消 and takes Escape; the box is then
    // modal, so that the events the work lets through reach no other window.
    // Set before the box is shown.
    void setStoppable(bool on);
    // 取消, Escape or closing the window since the work began.
    bool stopAsked() const { return stopAsked_; }

    // As wide as its text needs, at least the designed 355 pixels.
    void fitText();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    explicit PleaseWaitBox(QWidget *parent = nullptr);
    static constexpr int MinWidth = 355;
    class Spinner;
    Spinner *spinner_;
    QLabel *label_;
    QPushButton *stop_;
    bool stoppable_ = false;
    bool stopAsked_ = false;
};

// Shows the box for the length of a scope, so that it closes on every path,
// errors included.
class PleaseWait {
public:
    explicit PleaseWait(const QString &text, const QString &caption = QString(), bool animate = true);
    ~PleaseWait();
    PleaseWait(const PleaseWait &) = delete;
    PleaseWait &operator=(const PleaseWait &) = delete;

private:
    QString oldCaption_;
};
