/*
 * Turns label values or rows into print layouts and sends them to the printer, a PDF file or a
 * preview. The issue voucher and a top-up voucher without preview go through straightToPrinter,
 * which consults the file name set by setDirectPrintPdf; previews ignore it. A failed direct print
 * is thrown, so those callers need a handler.
 */
#include "members/ui/CardPrints.h"

#include "core/Settings.h"
#include "core/report/RowSource.h"
#include "core/report/ui/ReportOutput.h"
#include "members/CardIssueVoucherLayout.h"
#include "members/TopUpDailyReportLayout.h"
#include "members/TopUpVoucherLayout.h"

#include <stdexcept>

namespace CardPrints {

namespace {
// One name for the whole program, empty at first. The reference lets setDirectPrintPdf write what
// straightToPrinter reads.
QString &pdfFile()
{
    static QString file;
    return file;
}

void straightToPrinter(const report::PrintLayout &layout)
{
    // Printer and PDF both answer with a bool, so either failure ends in the same exception.
    const bool printed = pdfFile().isEmpty() ? report::ReportOutput::printDirect(layout) : layout.toPdf(pdfFile());
    if (!printed) throw std::runtime_error("打印失败，请检查打印机");
}
}

// An empty name sends direct prints back to the printer.
void setDirectPrintPdf(const QString &file) { pdfFile() = file; }

void issueVoucher(QWidget *, const LabelValues &l)
{
    CardIssueVoucherLayout::Values v;
    // Copied only when the label is there, so that a caller who removes qgsmc, as the member edit
    // does, keeps the layout's own heading.
    if (l.contains(QStringLiteral("qgsmc"))) v.companyName = l.value(QStringLiteral("qgsmc"));
    v.cardNumber = l.value(QStringLiteral("kh"));
    v.memberName = l.value(QStringLiteral("ckr"));
    v.date = l.value(QStringLiteral("bkrq"));
    v.operatorName = l.value(QStringLiteral("jbr"));
    v.cashPaid = l.value(QStringLiteral("cxx"));
    v.cashPaidInCapitals = l.value(QStringLiteral("cxd"));
    v.amount = l.value(QStringLiteral("gzxx"));
    v.amountInCapitals = l.value(QStringLiteral("gzdx"));
    // The mere presence of the label marks a count card; its text is not read.
    v.countCard = l.contains(QStringLiteral("QRLabel2"));
    v.leftMargin = Settings::instance().printLeftMarginForPrint();
    straightToPrinter(CardIssueVoucherLayout(v));
}

void topUpVoucher(QWidget *parent, const LabelValues &l, bool preview)
{
    TopUpVoucherLayout::Values v;
    v.companyName = l.value(QStringLiteral("qgsmc"));
    v.title = l.value(QStringLiteral("QRLabel1"));
    v.date = l.value(QStringLiteral("czrq"));
    v.voucherNumber = l.value(QStringLiteral("czpzh"));
    v.amountCaption = l.value(QStringLiteral("bcczje"));
    v.memberName = l.value(QStringLiteral("khmc"));
    v.cardNumber = l.value(QStringLiteral("khkh"));
    v.amount = l.value(QStringLiteral("bccz"));
    v.oldBalance = l.value(QStringLiteral("yye"));
    v.newBalance = l.value(QStringLiteral("xye"));
    v.newBalanceInCapitals = l.value(QStringLiteral("dx"));
    v.operatorName = l.value(QStringLiteral("jz"));
    v.leftMargin = Settings::instance().printLeftMarginForPrint();
    const TopUpVoucherLayout layout(v);
    // Only the preview uses parent; the direct print opens no window on it.
    if (preview) report::ReportOutput::preview(parent, layout);
    else straightToPrinter(layout);
}

void dailyReport(QWidget *parent, const Rows &rows, const LabelValues &labels)
{
    if (rows.isEmpty()) return;
    // The rows are copied in their given order into a source held by a shared pointer, which is
    // handed to the layout.
    auto source = std::make_shared<report::RecordRows>();
    for (const Row &r : rows) source->append(r.toVariantMap());
    const TopUpDailyReportLayout layout(source, labels.value(QStringLiteral("zbrq")), labels.value(QStringLiteral("jbr")));
    report::ReportOutput::preview(parent, layout);
}

}
