#include "members/ui/CardPrints.h"

#include "core/Money.h"
#include "core/Settings.h"
#include "core/ui/Prompt.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace CardPrints {

namespace {
QString &pdfFile()
{
    static QString file;
    return file;
}

using Lines = QList<QPair<QString, QString>>;

void paintForm(QPrinter *printer, const QString &title, const Lines &lines, int leftMarginMm)
{
    printer->setPageMargins(QMarginsF(leftMarginMm, 10, 10, 10), QPageLayout::Millimeter);
    QPainter p(printer);
    const int dpi = printer->resolution();
    const int lineH = dpi / 3;
    QFont f = p.font();
    f.setPointSize(14);
    p.setFont(f);
    int y = lineH;
    p.drawText(0, y, title);
    f.setPointSize(10);
    p.setFont(f);
    y += lineH;
    for (const auto &[caption, value] : lines) {
        y += lineH;
        p.drawText(0, y, caption);
        p.drawText(dpi * 3 / 2, y, value);
    }
}

void run(QWidget *parent, const QString &title, bool preview, const std::function<void(QPrinter *)> &paint)
{
    if (preview) {
        Prompt::get().preview(parent, title, paint);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!pdfFile().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile());
    }
    paint(&printer);
}

int leftMargin() { return Settings::instance().printLeftMarginForPrint(); }
}

void setDirectPrintPdf(const QString &file) { pdfFile() = file; }

void issueVoucher(QWidget *parent, const LabelValues &v)
{
    const QString title = v.value(QStringLiteral("qgsmc")).isEmpty() ? QStringLiteral("办卡凭证表") : v.value(QStringLiteral("qgsmc"));
    const bool count = v.contains(QStringLiteral("QRLabel2"));
    const Lines lines{{QStringLiteral("卡号"), v.value(QStringLiteral("kh"))},
                      {QStringLiteral("姓名"), v.value(QStringLiteral("ckr"))},
                      {QStringLiteral("日期:"), v.value(QStringLiteral("bkrq"))},
                      {QStringLiteral("充值金额:"), v.value(QStringLiteral("cxx"))},
                      {QStringLiteral("(大写)"), v.value(QStringLiteral("cxd"))},
                      {count ? v.value(QStringLiteral("QRLabel2")) : QStringLiteral("余额:"), v.value(QStringLiteral("gzxx"))},
                      {count ? QString() : QStringLiteral("(大写)"), v.value(QStringLiteral("gzdx"))},
                      {QStringLiteral("经办人:"), v.value(QStringLiteral("jbr"))},
                      {QStringLiteral("签名"), QString()}};
    const int margin = leftMargin();
    run(parent, QStringLiteral("办卡凭证表"), false, [&](QPrinter *p) { paintForm(p, title, lines, margin); });
}

void topUpVoucher(QWidget *parent, const LabelValues &v, bool preview)
{
    const Lines lines{{QStringLiteral("NO."), v.value(QStringLiteral("czpzh"))},
                      {QStringLiteral("日期"), v.value(QStringLiteral("czrq"))},
                      {QStringLiteral("卡号"), v.value(QStringLiteral("khkh"))},
                      {QStringLiteral("持卡人"), v.value(QStringLiteral("khmc"))},
                      {v.value(QStringLiteral("bcczje")), v.value(QStringLiteral("bccz"))},
                      {QStringLiteral("原余额(次)"), v.value(QStringLiteral("yye"))},
                      {QStringLiteral("余额(次)"), v.value(QStringLiteral("xye"))},
                      {QStringLiteral("(大写)"), v.value(QStringLiteral("dx"))},
                      {QStringLiteral("记帐:"), v.value(QStringLiteral("jz"))},
                      {QStringLiteral("持卡人签名:"), QString()}};
    const QString title = v.value(QStringLiteral("qgsmc")) + QStringLiteral("  ") + v.value(QStringLiteral("QRLabel1"));
    const int margin = leftMargin();
    run(parent, QStringLiteral("充值凭证表"), preview, [&](QPrinter *p) { paintForm(p, title, lines, margin); });
}

void dailyReport(QWidget *parent, const Rows &rows, const LabelValues &labels)
{
    if (rows.isEmpty()) return;
    auto paint = [&](QPrinter *printer) {
        QPainter p(printer);
        const int dpi = printer->resolution();
        const int lineH = dpi / 4;
        const QStringList fields{"czpzh", "khkh", "khmc", "yye", "czje", "xye", "jsr", "xsje", "fd"};
        const QStringList titles{"凭证号", "卡号", "姓 名", "原余额", "可消费金额", "现余额", "操作员", "收现", "分店号"};
        const QList<int> x{0, 160, 260, 340, 420, 510, 590, 660, 730};
        auto at = [&](int i) { return x[i] * dpi / 100; };
        int y = lineH;
        p.drawText(0, y, QStringLiteral("充值日报表"));
        p.drawText(at(5), y, QStringLiteral("制表日期:") + labels.value(QStringLiteral("zbrq")));
        y += lineH;
        for (int i = 0; i < titles.size(); ++i) p.drawText(at(i) / 2, y, titles[i]);
        Money sum;
        for (const Row &r : rows) {
            y += lineH;
            if (y > printer->pageLayout().paintRectPixels(dpi).height() - lineH * 2) {
                printer->newPage();
                y = lineH;
            }
            for (int i = 0; i < fields.size(); ++i) {
                QString t = r.value(fields[i]);
                if (fields[i] == "yye" || fields[i] == "czje" || fields[i] == "xye" || fields[i] == "xsje")
                    t = Money::fromDbText(t).toString(2);
                p.drawText(at(i) / 2, y, t);
            }
            sum += Money::fromDbText(r.value(QStringLiteral("xsje")));
        }
        y += lineH;
        p.drawText(0, y, QStringLiteral("合计:") + sum.toString(2));
        y += lineH;
        p.drawText(0, y, QStringLiteral("经手人:") + labels.value(QStringLiteral("jbr")));
    };
    Prompt::get().preview(parent, QStringLiteral("充值日报表"), paint);
}

}
