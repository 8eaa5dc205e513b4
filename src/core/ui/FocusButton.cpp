#include "core/ui/FocusButton.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
class FocusButton : public QObject {
public:
    FocusButton(QWidget *box, QWidget *button) : QObject(box), box_(box), button_(button)
    {
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        box->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == box_ && e->type() == QEvent::FocusIn) {
            button_->show();
        } else if (o == box_ && e->type() == QEvent::FocusOut) {
            QTimer::singleShot(150, this, [this] {
                if (button_) button_->setVisible(box_->hasFocus());
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget *box_;
    QPointer<QWidget> button_;
};
}

void showWhileFocused(QWidget *box, QWidget *button)
{
    new FocusButton(box, button);
}
