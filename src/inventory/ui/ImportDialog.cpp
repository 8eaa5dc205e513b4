/*
 * Runs the common course of a sheet import. A click on the button calls run, which asks ready,
 * lets the user choose a file and hands it to the subclass's importFile; that reports its progress
 * through advance. Only an import that stored rows calls onImported and closes the dialog.
 */
#include "inventory/ui/ImportDialog.h"

#include "core/ProgramFolder.h"
#include "core/ui/Desktop.h"
#include "core/ui/Prompt.h"
#include "inventory/SheetRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ImportDialog::ImportDialog(const QString &title, const QString &linkText, const QString &buttonText, QWidget *parent)
    : QDialog(parent), link_(new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(linkText), this)),
      import_(new QPushButton(buttonText, this)), progress_(new QProgressBar(this)), body_(new QVBoxLayout)
{
    setWindowTitle(title);
    link_->setCursor(Qt::PointingHandCursor);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    progress_->setValue(0);
    auto *v = new QVBoxLayout(this);
    v->addLayout(body_);
    v->addWidget(link_);
    v->addWidget(import_);
    v->addWidget(progress_);
    connect(link_, &QLabel::linkActivated, this, [] { openSamples(); });
    connect(import_, &QPushButton::clicked, this, [this] { guarded(this, [this] { run(); }); });
}

void ImportDialog::openSamples()
{
    Desktop::open(ProgramFolder::file(QStringLiteral("导入模板")));
}

// A range of 0 to 0 would show the busy bar, so an empty total counts as 1. The events let the bar
// repaint during the import, while user input is held back so that a second click cannot start
// another.
void ImportDialog::advance(int done, int total)
{
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(done);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ImportDialog::run()
{
    if (!ready()) return;
    const QString file = Prompt::get().openFileName(this, windowTitle(), ProgramFolder::path(),
                                                    QStringLiteral("Excel files (*.xls);;All files (*.*)"));
    if (file.isEmpty()) return;
    // Busy while the file is read; the rows' count then shows how far it is.
    progress_->setRange(0, 0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Imported done;
    try {
        done = importFile(file);
    } catch (...) {
        // A cut import keeps the bar where it stopped: the message says how far it came.
        if (progress_->maximum() == 0) progress_->setRange(0, 1);
        throw;
    }
    // The dialog stays open, so the user can choose another file.
    if (done.rows == 0) {
        progress_->setRange(0, 1);
        Prompt::info(this, SheetRows::nothingImported(done.note));
        return;
    }
    if (onImported) {
        // The rows are already stored, so a failed refresh must not make the import look failed.
        try {
            onImported();
        } catch (const std::exception &) {
        }
    }
    Prompt::info(this, done.note.isEmpty() ? QStringLiteral("导入成功") : QStringLiteral("导入成功\n") + done.note);
    progress_->setValue(0);
    accept();
}
