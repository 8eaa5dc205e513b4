#pragma once

#include <QDialog>
#include <QString>

class QLabel;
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

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    explicit PleaseWaitBox(QWidget *parent = nullptr);
    class Spinner;
    Spinner *spinner_;
    QLabel *label_;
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
