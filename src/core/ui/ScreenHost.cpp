#include "core/ui/ScreenHost.h"

#include "core/Session.h"
#include "core/ui/ProgramIcon.h"

#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

namespace {
ScreenHost *g_host = nullptr;
}

ScreenHost::ScreenHost(QMdiArea *area, QObject *parent) : QObject(parent), area_(area)
{
    g_host = this;
}

ScreenHost::~ScreenHost()
{
    if (g_host == this) g_host = nullptr;
}

ScreenHost *ScreenHost::instance()
{
    return g_host;
}

bool ScreenHost::closeOthers(CloseKind kind, const QString &keep)
{
    if (kind == CloseKind::Nothing) return true;
    bool all = true;
    for (QMdiSubWindow *sub : area_->subWindowList()) {
        auto *screen = qobject_cast<WorkScreen *>(sub->widget());
        if (kind == CloseKind::KeepTableBoard && screen && screen->isTableBoard()) continue;
        if (!keep.isEmpty() && open_.value(keep) == sub) continue;
        if (screen && (screen->isBusy() || !screen->canClose())) {
            all = false;
            continue;
        }
        // Deletion is deferred; forget the screen now so that opening it again
        // right after this creates a new one.
        if (sub->close()) {
            for (auto it = open_.begin(); it != open_.end();) {
                if (it.value() == sub) it = open_.erase(it);
                else ++it;
            }
        } else {
            all = false;
        }
    }
    return all;
}

WorkScreen *ScreenHost::open(const QString &key, CloseKind kind, const std::function<WorkScreen *()> &factory)
{
    // Where the focus was when the screen was asked for (a side or navigation
    // button): it goes back there when the screen closes and leaves it nowhere.
    const QPointer<QWidget> opener = QApplication::focusWidget();
    closeOthers(kind, key);
    if (WorkScreen *existing = find(key)) {
        area_->setActiveSubWindow(subWindow(key));
        return existing;
    }
    WorkScreen *screen = factory();
    QMdiSubWindow *sub = area_->addSubWindow(screen);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(screen->windowTitle());
    sub->setWindowIcon(programIcon());
    open_.insert(key, sub);
    connect(sub, &QObject::destroyed, this, [this, key, opener](QObject *gone) {
        const QObject *now = open_.value(key).data();
        if (!now || now == gone) open_.remove(key);
        const QWidget *focus = QApplication::focusWidget();
        if (opener && opener->isVisible() && opener->isEnabled()
            && (!focus || focus == area_->window() || !focus->isVisible()))
            opener->setFocus(Qt::OtherFocusReason);
    });
    if (screen->opensMaximized()) {
        sub->showMaximized();
    } else {
        const Session &s = Session::current();
        sub->move(s.ChildFormLeft, s.ChildFormTop);
        sub->show();
        // Long names from the data may ask for more than the work area has:
        // the screen takes the room there is, its layout gives way.
        const QSize room = area_->viewport()->size();
        // Pick lists give up width as they are shown; their screen's least size follows.
        for (QLayout *l : {screen->layout(), sub->layout()})
            if (l) l->activate();
        if (sub->x() + sub->width() > room.width() || sub->y() + sub->height() > room.height()) {
            const QSize fit(std::min(sub->width(), room.width() - sub->x()), std::min(sub->height(), room.height() - sub->y()));
            sub->resize(fit.expandedTo(sub->minimumSizeHint()));
            if (sub->x() + sub->width() > room.width() || sub->y() + sub->height() > room.height()) sub->move(0, 0);
        }
    }
    return screen;
}

QMdiSubWindow *ScreenHost::subWindow(const QString &key) const
{
    return qobject_cast<QMdiSubWindow *>(open_.value(key).data());
}

WorkScreen *ScreenHost::find(const QString &key) const
{
    QMdiSubWindow *sub = subWindow(key);
    return sub ? qobject_cast<WorkScreen *>(sub->widget()) : nullptr;
}

QList<WorkScreen *> ScreenHost::openScreens() const
{
    QList<WorkScreen *> out;
    for (QMdiSubWindow *sub : area_->subWindowList())
        if (auto *s = qobject_cast<WorkScreen *>(sub->widget())) out << s;
    return out;
}
