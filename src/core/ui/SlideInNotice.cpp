/*
 * Shows a small frameless window that an animation moves up from the bottom edge of the primary
 * screen's free area. The constructor wires the close button and a single-shot timer to close;
 * popUp places the window, starts the slide and sets or stops that timer. No delete-on-close is
 * set here, so a closed notice is only hidden and popUp can show it again.
 */
#include "core/ui/SlideInNotice.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

SlideInNotice::SlideInNotice(QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      title_(new QLabel(this)), text_(new QLabel(this)), slide_(new QPropertyAnimation(this, "pos", this)),
      hide_(new QTimer(this))
{
    hide_->setSingleShot(true);
    connect(hide_, &QTimer::timeout, this, &QWidget::close);
    // Keeps the keyboard focus in the window the operator is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(200, 200);
    setFrameShape(QFrame::Box);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    auto *close = new QPushButton(QStringLiteral("×"), this);
    close->setFlat(true);
    close->setFixedSize(20, 20);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    QFont f = title_->font();
    f.setBold(true);
    title_->setFont(f);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setCursor(Qt::PointingHandCursor);
    auto *head = new QHBoxLayout;
    head->addWidget(icon);
    head->addWidget(title_, 1);
    head->addWidget(close);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->addLayout(head);
    v->addWidget(text_, 1);
    slide_->setDuration(600);
}

void SlideInNotice::setTitle(const QString &title) { title_->setText(title); }
void SlideInNotice::setText(const QString &text) { text_->setText(text.trimmed()); }
QString SlideInNotice::title() const { return title_->text(); }
QString SlideInNotice::text() const { return text_->text(); }

// On the 800 x 600 fallback, slot 0 ends at (591, 391) and slot 1 at (591, 183): a slot is the
// height of 200 plus a gap of 8. Both start at (591, 599).
void SlideInNotice::popUp(int slot)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QPoint end(area.right() - width() - 8, area.bottom() - (height() + 8) * (slot + 1));
    const QPoint start(end.x(), area.bottom());
    move(start);
    show();
    // A second popUp during a slide starts over from the bottom with the new end.
    slide_->stop();
    slide_->setStartValue(start);
    slide_->setEndValue(end);
    slide_->start();
    // Starting a running timer restarts its full time; the stop drops one left from an earlier
    // popUp when the time has since been set to 0.
    if (closeAfter_ > 0) hide_->start(closeAfter_);
    else hide_->stop();
}

void SlideInNotice::mouseReleaseEvent(QMouseEvent *e)
{
    // Only reports the click; closing the notice is left to whoever receives the signal.
    if (e->button() == Qt::LeftButton) emit clicked();
    QFrame::mouseReleaseEvent(e);
}

void SlideInNotice::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(153, 204, 255));
    g.setColorAt(1, Qt::white);
    p.fillRect(rect(), g);
    // The base class opens its own painter on this widget, and two may not be active at once, so
    // this one ends first.
    p.end();
    QFrame::paintEvent(e);
}
