#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class QPrinter;
class QDialog;
class QPrintPreviewDialog;

// Every message box, question, input box, file dialog and print preview of the
// program goes through here, so that tests can answer them.
class Prompt {
public:
    enum class Icon { Information, Warning, Critical, Question, None };
    virtual ~Prompt() = default;

    // A message box with an OK button.
    virtual void message(QWidget *parent, const QString &title, const QString &text, Icon icon) = 0;
    // Yes/No box; true for Yes.
    virtual bool question(QWidget *parent, const QString &title, const QString &text) = 0;
    // One-line input; nullopt when cancelled.
    virtual std::optional<QString> input(QWidget *parent, const QString &title, const QString &label,
                                         const QString &text, bool password) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) = 0;
    // Modal print preview; `paint` renders the document onto the printer and
    // returns false when the user stopped it: the preview then closes.
    virtual void preview(QWidget *parent, const QString &title, const std::function<bool(QPrinter *)> &paint) = 0;
    virtual void beep() = 0;

    static Prompt &get();
    // Takes ownership; nullptr puts the real dialogs back.
    static void install(std::unique_ptr<Prompt> p);

    // Shorthands.
    static void info(QWidget *parent, const QString &text, const QString &title = QStringLiteral("提示"))
    {
        get().message(parent, title, text, Icon::Information);
    }
    static void warn(QWidget *parent, const QString &text, const QString &title = QStringLiteral("提示"))
    {
        get().message(parent, title, text, Icon::Warning);
    }
    static bool ask(QWidget *parent, const QString &text, const QString &title = QStringLiteral("询问"))
    {
        return get().question(parent, title, text);
    }
};

// Runs a modal dialog of our own; tests replace the runner to fill and accept it.
// As after every box of this seam, the focus returns to the box that had it.
int runDialog(QDialog &dialog);
// The print preview's size and zoom: as tall as the work area, the page at the
// width of the window.
void sizePreview(QPrintPreviewDialog &dialog);
void setDialogRunner(std::function<int(QDialog &)> runner);

// Runs a handler; an error that escapes it is shown with its text, as every
// menu and button handler of the program does.
void guarded(QWidget *parent, const std::function<void()> &handler);
