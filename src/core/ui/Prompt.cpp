/*
 * Sends messages, questions, text entry, file choices and print previews through one replaceable
 * Prompt object, by default a WidgetPrompt over Qt's own dialogs. Other dialogs go through
 * runDialog, which hands them to the installed runner or, without one, executes them. guarded
 * wraps a handler and shows an escaped exception through the same Prompt. The current Prompt and
 * the runner are shared by the whole program without a lock.
 */
#include "core/ui/Prompt.h"

#include "core/ui/GuardedApplication.h"
#include "core/ui/TextFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QStyle>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

namespace {

// A modal box closing hands the activation to whatever window the desktop
// picks; the box that had the focus gets it back.
class FocusReturn {
public:
    FocusReturn() : had_(QApplication::focusWidget()) {}
    ~FocusReturn()
    {
        // The QPointer turns null if the widget was deleted while the dialog ran.
        if (!had_ || !had_->isVisible() || !had_->isEnabled()) return;
        if (QWidget *w = had_->window(); w && !w->isActiveWindow()) w->activateWindow();
        // The window is activated first, as a widget takes keyboard input only in the active
        // window. A widget that already has the focus is left alone and gets no second focus
        // event.
        if (QApplication::focusWidget() != had_) had_->setFocus(Qt::OtherFocusReason);
    }
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> had_;
};

class WidgetPrompt final : public Prompt {
public:
    void message(QWidget *parent, const QString &title, const QString &text, Icon icon) override
    {
        // Declared before the box and therefore destroyed after it: the focus goes back once the
        // box is gone.
        FocusReturn focus;
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(text);
        switch (icon) {
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::None: break;
        }
        box.setStandardButtons(QMessageBox::Ok);
        // The button exists only after setStandardButtons has created it.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        TextFit::widenToTitle(&box);
        box.exec();
    }
    bool question(QWidget *parent, const QString &title, const QString &text) override
    {
        FocusReturn focus;
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        TextFit::widenToTitle(&box);
        // Escape and closing the window count as No.
        return box.exec() == QMessageBox::Yes;
    }
    std::optional<QString> input(QWidget *parent, const QString &title, const QString &label, const QString &text,
                                 bool password) override
    {
        FocusReturn focus;
        bool ok = false;
        const QString v = QInputDialog::getText(parent, title, label, password ? QLineEdit::Password : QLineEdit::Normal,
                                                text, &ok);
        // ok tells Cancel from an empty entry: OK on an empty box returns an empty string.
        if (!ok) return std::nullopt;
        return v;
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override
    {
        // The dialog accepts the name of an existing file without asking, so any question about
        // overwriting is the caller's.
        return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    }
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
    void preview(QWidget *parent, const QString &title, const std::function<bool(QPrinter *)> &paint) override
    {
        FocusReturn focus;
        // Must outlive the dialog, which keeps a pointer to it.
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog dlg(&printer, parent);
        dlg.setWindowTitle(title);
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter *p) {
            // The request to paint can arrive while the dialog is still opening. The queued reject
            // waits until paint has returned and the event loop runs, so it closes a dialog that
            // is really open.
            if (!paint(p)) QMetaObject::invokeMethod(&dlg, &QDialog::reject, Qt::QueuedConnection);
        });
        sizePreview(dlg);
        dlg.exec();
    }
    void beep() override { QApplication::beep(); }
};

// Created at first use, so it is ready whichever of get and install is called first.
std::unique_ptr<Prompt> &current()
{
    static std::unique_ptr<Prompt> p = std::make_unique<WidgetPrompt>();
    return p;
}

std::function<int(QDialog &)> &runner()
{
    static std::function<int(QDialog &)> r;
    return r;
}

} // namespace

Prompt &Prompt::get()
{
    return *current();
}

// Takes ownership and destroys the Prompt installed before, so a reference kept from get() is dead
// afterwards. Null brings back the default WidgetPrompt.
void Prompt::install(std::unique_ptr<Prompt> p)
{
    current() = p ? std::move(p) : std::make_unique<WidgetPrompt>();
}

// A runner's return value stands in for that of exec, so it should be a QDialog result code:
// callers compare it with Accepted.
int runDialog(QDialog &dialog)
{
    FocusReturn focus;
    // The desktop cuts a title its window is too narrow for.
    TextFit::widenToTitle(&dialog);
    if (runner()) return runner()(dialog);
    return dialog.exec();
}

void sizePreview(QPrintPreviewDialog &dialog)
{
    const QScreen *screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // The window manager's frame is added to the size asked for; before the
    // first show it is not known, so a title bar's height is kept free.
    const int frame = std::max(dialog.frameGeometry().height() - dialog.height(),
                               dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8);
    // Tall enough for most of a page, and the page fills the width.
    const QSize want(std::min(area.width(), std::max(900, area.width() * 2 / 3)), area.height() - frame);
    // With an area of 1366 by 768 and a frame of 38, the window is 910 by 730 and starts 228
    // pixels from the left edge. An area narrower than 900 limits the width to its own.
    dialog.resize(want);
    dialog.move(area.left() + (area.width() - want.width()) / 2, area.top());
    if (auto *view = dialog.findChild<QPrintPreviewWidget *>()) view->fitToWidth();
}

// An empty function removes the runner, and runDialog calls exec again.
void setDialogRunner(std::function<int(QDialog &)> r)
{
    runner() = std::move(r);
}

// Stops only exceptions derived from std::exception; others pass through to the caller.
void guarded(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        showEscapedError(parent, e);
    }
}

void showEscapedError(QWidget *parent, const std::exception &e)
{
    // The handler may have thrown with a wait cursor set. This takes off one level, and does
    // nothing when none is set.
    QApplication::restoreOverrideCursor();
    Prompt::get().message(parent, QStringLiteral("错误"), QString::fromUtf8(e.what()), Prompt::Icon::Critical);
}
