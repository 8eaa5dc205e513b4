#include "core/ui/FocusButton.h"

#include <QApplication>
#include <QEvent>
#include <QSizePolicy>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kLookUp[] = "velmoraLookUpButton";

class FocusButton : public QObject {
public:
    FocusButton(QWidget *box, QWidget *button) : QObject(box), box_(box), button_(button)
    {
        button->setProperty(kLookUp, true);
        button->setFocusPolicy(Qt::StrongFocus);
        // Its room is kept while it is hidden, so the boxes beside it never
        // move: no more room than its caption needs, taken from its box.
        if (auto *b = qobject_cast<QPushButton *>(button); b && b->maximumWidth() == QWIDGETSIZE_MAX)
            b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
        QSizePolicy keep = button->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        button->setSizePolicy(keep);
        button->hide();
        // Tab goes from the box to the button, and on from it to where it went before.
        QWidget::setTabOrder(box, button);
        box->installEventFilter(this);
        // Followed wherever the focus goes in the box's window, also when it
        // comes back there from a look-up or message box and lands elsewhere.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (!now || now == box_ || now == button_ || now->window() != box_->window()) return;
            QTimer::singleShot(150, this, [this] {
                if (!button_) return;
                const QWidget *now = QApplication::focusWidget();
                if (now && now->window() == box_->window()) button_->setVisible(now == box_ || now == button_);
            });
        });
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == box_ && e->type() == QEvent::FocusIn) button_->show();
        return QObject::eventFilter(o, e);
    }

private:
    QWidget *box_;
    QPointer<QWidget> button_;
};

} // namespace

void showWhileFocused(QWidget *box, QWidget *button)
{
    new FocusButton(box, button);
}

bool isLookUpButton(const QWidget *w)
{
    return w && w->property(kLookUp).toBool();
}
