#pragma once

#include "core/report/Document.h"
#include "core/report/PrintLayout.h"

class QPrinter;
class QWidget;

namespace report {

// The three ways a document leaves the program besides PDF: the modal preview
// (from which the user prints), a given printer, and the default printer.
class ReportOutput {
public:
    // Returns false, showing nothing, when the document prints nothing.
    static bool preview(QWidget *parent, const Document &doc);
    static bool print(QPrinter &printer, const Document &doc);
    // "Print straight away": the system's default printer, no dialog.
    static bool printDirect(const Document &doc);

    static bool preview(QWidget *parent, const PrintLayout &l) { return preview(parent, l.document()); }

    // A layout that takes longer than this shows its progress in the
    // please-wait box, page by page.
    static void setProgressDelay(int ms);
    static bool print(QPrinter &printer, const PrintLayout &l) { return print(printer, l.document()); }
    static bool printDirect(const PrintLayout &l) { return printDirect(l.document()); }
};

} // namespace report
