#include "core/ui/FocusButton.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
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
        button->hide();
        // Tab goes from the box to the button, and on from it to where it went before.
        QWidget::setTabOrder(box, button);
        box->installEventFilter(this);
        button->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == box_ && e->type() == QEvent::FocusIn) {
            button_->show();
        } else if ((o == box_ || o == button_) && e->type() == QEvent::FocusOut) {
            // The window losing the focus (a look-up or message box over it)
            // gives it back to the same control.
            if (static_cast<QFocusEvent *>(e)->reason() != Qt::ActiveWindowFocusReason)
                QTimer::singleShot(150, this, [this] {
                    if (!button_) return;
                    const QWidget *now = QApplication::focusWidget();
                    if (now && now->window() == box_->window()) button_->setVisible(now == box_ || now == button_);
                });
        }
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
