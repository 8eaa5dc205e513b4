#include "core/report/ui/ReportOutput.h"

#include "core/report/Renderer.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPaintEngine>
#include <QPrinter>
#include <optional>

namespace report {

namespace {

int progressDelayMs = 400;

// The please-wait box of a long layout or rendering: shown once the work has
// taken the delay, told its progress, repainted, and stopped by 取消 or
// Escape, which the work sees within a page.
class Progress {
public:
    Progress() { clock_.start(); }
    ~Progress() { done(); }

    // False once the user asked to stop.
    bool tell(const QString &text)
    {
        const qint64 now = clock_.elapsed();
        if (now < progressDelayMs) return true;
        PleaseWaitBox &box = PleaseWaitBox::instance();
        if (!wait_) {
            box.setStoppable(true);
            wait_.emplace(text);
        } else if (now - shown_ < 100) {
            return !box.stopAsked();
        } else {
            box.Label1()->setText(text);
        }
        shown_ = now;
        // The box is modal: of the user's input only what goes to it is taken.
        QCoreApplication::processEvents();
        return !box.stopAsked();
    }
    void done()
    {
        if (!wait_) return;
        wait_.reset();
        PleaseWaitBox::instance().setStoppable(false);
    }

private:
    QElapsedTimer clock_;
    qint64 shown_ = -1;
    std::optional<PleaseWait> wait_;
};

// Lays the document out; a long one shows the pages laid out so far. Null
// when the user stopped it.
std::shared_ptr<Renderer> laidOut(const Document &doc)
{
    Progress progress;
    try {
        return std::make_shared<Renderer>(doc, QDateTime::currentDateTime(), [&](int pages) {
            if (!progress.tell(QStringLiteral("正在排版，已排 %1 页，请稍候……").arg(pages))) throw Renderer::Stopped();
        });
    } catch (const Renderer::Stopped &) {
        return nullptr;
    }
}

// The preview's printer paints into pictures that the preview dialog holds:
// aborting it would delete them under the dialog, which then crashes.
bool previewing(const QPrinter &printer)
{
    return printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Picture;
}

// Paints the pages onto the printer, telling a long rendering's progress;
// false when the user stopped it: a printer's job is aborted and a file begun
// is removed, a preview just stops painting.
bool rendered(const Renderer &renderer, QPrinter &printer)
{
    Progress progress;
    const bool preview = previewing(printer);
    const QString doing = preview ? QStringLiteral("正在生成预览") : QStringLiteral("正在打印");
    const int pages = renderer.pageCount();
    const bool whole = renderer.render(printer, [&](int page) {
        if (progress.tell(QStringLiteral("%1，第 %2 页，共 %3 页……").arg(doing).arg(page).arg(pages))) return true;
        if (!preview) printer.abort();
        return false;
    }) > 0;
    if (!whole && !preview && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
    return whole;
}

}

void ReportOutput::setProgressDelay(int ms) { progressDelayMs = ms; }

bool ReportOutput::preview(QWidget *parent, const Document &doc)
{
    const std::shared_ptr<Renderer> renderer = laidOut(doc);
    if (!renderer || renderer->pageCount() == 0) return false;
    Prompt::get().preview(parent, doc.title, [renderer](QPrinter *printer) {
        // Our layouts place everything from the sheet's corner themselves.
        printer->setFullPage(true);
        return rendered(*renderer, *printer);
    });
    return true;
}

bool ReportOutput::print(QPrinter &printer, const Document &doc)
{
    // A printer that is not there fails here, before a painter is begun on it.
    // (Without a print system a "native" printer is a PDF file with no name.)
    if (!printer.isValid()
        || (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()))
        return false;
    const std::shared_ptr<Renderer> renderer = laidOut(doc);
    if (!renderer || renderer->pageCount() == 0) return false;
    printer.setFullPage(true);
    if (printer.docName().isEmpty()) printer.setDocName(doc.title);
    return rendered(*renderer, printer);
}

bool ReportOutput::printDirect(const Document &doc)
{
    QPrinter printer(QPrinter::HighResolution);
    return print(printer, doc);
}

} // namespace report
