#include "core/report/ui/ReportOutput.h"

#include "core/report/Renderer.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinter>
#include <optional>

namespace report {

namespace {

int progressDelayMs = 400;

// Lays the document out; a long one shows the pages laid out so far.
std::shared_ptr<Renderer> laidOut(const Document &doc)
{
    QElapsedTimer clock;
    clock.start();
    qint64 shown = -1;
    std::optional<PleaseWait> wait;
    return std::make_shared<Renderer>(doc, QDateTime::currentDateTime(), [&](int pages) {
        const qint64 now = clock.elapsed();
        if (now < progressDelayMs || (shown >= 0 && now - shown < 100)) return;
        const QString text = QStringLiteral("正在排版，已排 %1 页，请稍候……").arg(pages);
        if (!wait) wait.emplace(text);
        else {
            PleaseWaitBox::instance().Label1()->setText(text);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        shown = now;
    });
}

}

void ReportOutput::setProgressDelay(int ms) { progressDelayMs = ms; }

bool ReportOutput::preview(QWidget *parent, const Document &doc)
{
    const std::shared_ptr<Renderer> renderer = laidOut(doc);
    if (renderer->pageCount() == 0) return false;
    Prompt::get().preview(parent, doc.title, [renderer](QPrinter *printer) {
        // Our layouts place everything from the sheet's corner themselves.
        printer->setFullPage(true);
        renderer->render(*printer);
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
    if (renderer->pageCount() == 0) return false;
    printer.setFullPage(true);
    if (printer.docName().isEmpty()) printer.setDocName(doc.title);
    return renderer->render(printer) > 0;
}

bool ReportOutput::printDirect(const Document &doc)
{
    QPrinter printer(QPrinter::HighResolution);
    return print(printer, doc);
}

} // namespace report
