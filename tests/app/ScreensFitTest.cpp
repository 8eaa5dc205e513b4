// Every registered screen, and every dialog it runs on opening, fits the work
// area of the smallest counter screen with all its controls in view.
#include "app/ui/AllScreens.h"
#include "app/ui/MainWindow.h"
#include "core/ui/DataGrid.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/WorkScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace {

const QSize kWorkArea(1366, 768);

class ScreensFitTest : public DbTest {
protected:
    void TearDown() override
    {
        setDialogRunner(nullptr);
        ScreenRegistry::clear();
        DbTest::TearDown();
    }
};

// The visible controls of `form` that reach outside `room` (in `form`'s window).
QStringList outside(QWidget *form, const QRect &room)
{
    QStringList out;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(form) || w->size().isEmpty() || w->isWindow() || w->inherits("QMdiSubWindow") || w->inherits("QScrollBar")) continue;
        // A control inside a scrolled view is reached by scrolling that view.
        bool scrolled = false;
        for (QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
            if (p->inherits("QAbstractScrollArea") && p != w->parentWidget()) scrolled = true;
        if (scrolled || (w->parentWidget() && w->parentWidget()->objectName() == u"qt_scrollarea_viewport")) continue;
        const QRect r(w->mapTo(form->window(), QPoint(0, 0)), w->size());
        if (!room.contains(r))
            out << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->property("text").toString())
                       .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return out;
}

QRect roomOf(QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

} // namespace

TEST_F(ScreensFitTest, EveryScreenAndItsOpeningDialogsFitTheWorkArea)
{
    PromptScope prompt;
    QStringList dialogs;
    setDialogRunner([&dialogs](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        const QSize s = d.frameGeometry().size();
        if (s.width() > kWorkArea.width() || s.height() > kWorkArea.height())
            dialogs << QStringLiteral("%1 %2x%3").arg(d.windowTitle()).arg(s.width()).arg(s.height());
        for (const QString &o : outside(&d, d.rect())) dialogs << d.windowTitle() + QStringLiteral(": ") + o;
        d.hide();
        return int(QDialog::Rejected);
    });
    registerAllScreens();
    MainWindow w;
    DataGrid::keepEveryGridSized(*qApp);
    w.resize(kWorkArea);
    w.show();
    QCoreApplication::processEvents();
    int seen = 0;
    for (const QString &key : ScreenRegistry::names()) {
        w.openScreen(key, key, ScreenHost::CloseKind::All);
        WorkScreen *screen = w.host()->find(key);
        if (!screen) continue;
        QCoreApplication::processEvents();
        QMdiArea *area = w.area();
        const QRect room = roomOf(area->viewport());
        QStringList wrong = outside(screen, room);
        if (QWidget *sub = screen->parentWidget(); sub && !room.contains(roomOf(sub)))
            wrong.prepend(QStringLiteral("frame %1x%2").arg(sub->width()).arg(sub->height()));
        if (area->horizontalScrollBar()->isVisible()) wrong.prepend(QStringLiteral("scrolls sideways"));
        EXPECT_TRUE(wrong.isEmpty()) << qPrintable(key) << " " << qPrintable(screen->windowTitle()) << ":\n  "
                                     << qPrintable(wrong.mid(0, 8).join(QStringLiteral("\n  ")));
        w.host()->closeOthers(ScreenHost::CloseKind::All);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++seen;
    }
    EXPECT_GT(seen, 40);
    EXPECT_TRUE(dialogs.isEmpty()) << qPrintable(dialogs.join(QStringLiteral("\n")));
}
