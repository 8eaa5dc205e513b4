/*
 * Holds the base for screens, a guard that marks a screen busy for its own lifetime, and a plain
 * placeholder. A close request ends in closeEvent, which refuses it while the screen is busy or
 * canClose says no; otherwise the screen and its MDI frame go together.
 */
#include "core/ui/WorkScreen.h"

#include "core/ui/CommonUi.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/TabOrder.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QVBoxLayout>

WorkScreen::WorkScreen(const QString &caption, QWidget *parent) : QWidget(parent)
{
    setWindowTitle(caption);
    // An accepted close deletes the screen, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    installButtonEnterKeys();
    selectNumbersOnFocus();
    listsAfterControlsAboveWhenShown(this);
}

QAction *WorkScreen::addEscapeToClose()
{
    auto *back = new QAction(QStringLiteral("返回"), this);
    back->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(back, &QAction::triggered, this, &WorkScreen::closeScreen);
    addAction(back);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    return back;
}

void WorkScreen::closeEvent(QCloseEvent *event)
{
    // isBusy is asked first, so canClose does not run in the middle of other work.
    if (isBusy() || !canClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // A screen closed from inside ("返回") takes its frame with it; a frame
    // already closing ignores the second close.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) frame->close();
}

// Closing the frame makes it close the screen inside, so closeEvent can still refuse.
void WorkScreen::closeScreen()
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) frame->close();
    else close();
}

BusyScreen::BusyScreen(QWidget *w)
{
    // The walk starts at the widget itself; where it meets no WorkScreen, nothing is marked busy.
    for (; w; w = w->parentWidget())
        if (auto *s = qobject_cast<WorkScreen *>(w)) {
            screen_ = s;
            break;
        }
    if (screen_) screen_->setBusy(true);
}

BusyScreen::~BusyScreen()
{
    if (screen_) screen_->setBusy(false);
}

PlaceholderScreen::PlaceholderScreen(const QString &caption, QWidget *parent) : WorkScreen(caption, parent)
{
    auto *l = new QVBoxLayout(this);
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(f.pointSize() * 2);
    label->setFont(f);
    l->addWidget(label);
}
