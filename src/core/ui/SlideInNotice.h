#pragma once

#include <QFrame>

class QLabel;
class QPropertyAnimation;
class QTimer;

// A notice that slides in at the bottom right of the screen and stays until
// it is clicked or closed, or until its time runs out when one is set.
class SlideInNotice : public QFrame {
    Q_OBJECT
public:
    explicit SlideInNotice(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setText(const QString &text);
    QString title() const;
    QString text() const;
    // Shows the notice, sliding in from below; `slot` shifts it up for a second notice.
    void popUp(int slot = 0);
    // Closes the notice that long after each popUp; 0 keeps it up.
    void setCloseAfter(int ms) { closeAfter_ = ms; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QLabel *title_, *text_;
    QPropertyAnimation *slide_;
    QTimer *hide_;
    int closeAfter_ = 0;
};
