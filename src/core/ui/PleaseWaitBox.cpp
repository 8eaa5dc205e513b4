#include "core/ui/PleaseWaitBox.h"

#include <QApplication>
#include <QLayout>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

// A turning ring of dots in place of the file-search animation.
class PleaseWaitBox::Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent) : QWidget(parent), timer_(new QTimer(this))
    {
        setFixedSize(48, 48);
        timer_->setInterval(80);
        connect(timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % Dots;
            update();
        });
    }
    void start() { timer_->start(); }
    void stop() { timer_->stop(); }
    bool running() const { return timer_->isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < Dots; ++i) {
            QColor c = palette().color(QPalette::Highlight);
            c.setAlphaF(0.15 + 0.85 * ((i - step_ + Dots) % Dots) / double(Dots - 1));
            p.setBrush(c);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(0, -16), 3.5, 3.5);
            p.rotate(360.0 / Dots);
        }
    }

private:
    static constexpr int Dots = 10;
    QTimer *timer_;
    int step_ = 0;
};

PleaseWaitBox::PleaseWaitBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      spinner_(new Spinner(this)), label_(new QLabel(this)), stop_(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("信息提示框"));
    setModal(false);
    setFixedSize(MinWidth, 65);
    auto *l = new QHBoxLayout(this);
    l->addWidget(spinner_);
    l->addWidget(label_, 1);
    l->addWidget(stop_);
    stop_->setAutoDefault(false);
    stop_->hide();
    connect(stop_, &QPushButton::clicked, this, [this] { stopAsked_ = true; });
}

bool PleaseWaitBox::event(QEvent *e)
{
    // A longer text or the 取消 button widens the box, so that the text is never cut.
    if (e->type() == QEvent::LayoutRequest) fitText();
    return QDialog::event(e);
}

void PleaseWaitBox::fitText()
{
    int want = std::max(MinWidth, layout()->sizeHint().width());
    if (const QScreen *screen = this->screen()) want = std::min(want, screen->availableGeometry().width());
    if (want == width()) return;
    const int centre = geometry().center().x();
    setFixedWidth(want);
    if (isVisible()) move(centre - want / 2, y());
}

void PleaseWaitBox::setStoppable(bool on)
{
    stoppable_ = on;
    stopAsked_ = false;
    stop_->setVisible(on);
    fitText();
    if (!isVisible()) setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
}

PleaseWaitBox &PleaseWaitBox::instance()
{
    static QPointer<PleaseWaitBox> box;
    if (!box) {
        box = new PleaseWaitBox;
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, box, &QObject::deleteLater);
    }
    return *box;
}

void PleaseWaitBox::startAnimation() { spinner_->start(); }
void PleaseWaitBox::stopAnimation() { spinner_->stop(); }
bool PleaseWaitBox::animating() const { return spinner_->running(); }

void PleaseWaitBox::keyPressEvent(QKeyEvent *e)
{
    // Enter closes a plain box; a box that can stop its work stays until the
    // work ends, or its modality goes and another window's command would run
    // inside the work.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (!stoppable_) hide();
        return;
    }
    // Escape must not close it while the work runs; it stops a work that can be stopped.
    if (e->key() == Qt::Key_Escape) {
        if (stoppable_) stopAsked_ = true;
        return;
    }
    QDialog::keyPressEvent(e);
}

void PleaseWaitBox::closeEvent(QCloseEvent *e)
{
    // Closing the window of a work that can be stopped asks it to stop.
    if (stoppable_) {
        stopAsked_ = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

PleaseWait::PleaseWait(const QString &text, const QString &caption, bool animate)
{
    PleaseWaitBox &box = PleaseWaitBox::instance();
    oldCaption_ = box.windowTitle();
    if (!caption.isEmpty()) box.setWindowTitle(caption);
    box.Label1()->setText(text);
    box.fitText();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    if (animate) box.startAnimation();
    box.show();
    box.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

PleaseWait::~PleaseWait()
{
    PleaseWaitBox &box = PleaseWaitBox::instance();
    box.stopAnimation();
    box.hide();
    box.setWindowTitle(oldCaption_);
}
