#include "core/report/ui/ReportOutput.h"

#include "core/report/Renderer.h"
#include "core/ui/Prompt.h"

#include <QPrinter>

namespace report {

bool ReportOutput::preview(QWidget *parent, const Document &doc)
{
    auto renderer = std::make_shared<Renderer>(doc);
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
    const Renderer renderer(doc);
    if (renderer.pageCount() == 0) return false;
    printer.setFullPage(true);
    if (printer.docName().isEmpty()) printer.setDocName(doc.title);
    return renderer.render(printer) > 0;
}

bool ReportOutput::printDirect(const Document &doc)
{
    QPrinter printer(QPrinter::HighResolution);
    return print(printer, doc);
}

} // namespace report
