/*
 * Puts a stock document into the local print tables and opens a report template over them. fill()
 * prepares the work table's lines, then writes one tb_mxb row for each line and one tb_khb row for
 * each page, tied together by the page key zdjh. document() reads the result through the same
 * headerAndLines binding, so fill() has to run first. templateName() supplies the name document()
 * takes.
 */
#include "inventory/StockDocPrint.h"

#include "core/CommonRoutines.h"
#include "inventory/StockDocument.h"
#include "core/db/Database.h"
#include "core/db/InsertRows.h"
#include "core/db/Query.h"
#include "core/report/Document.h"
#include "core/report/ReportTemplate.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

using db::Query;

namespace StockDocPrint {

QString templateName(StockDocKind kind, const QString &paperChoice)
{
    const bool in = kind == StockDocKind::In;
    const QString p = paperChoice.trimmed();
    if (p == u"1") return in ? QStringLiteral("sdgrk1w.rmf") : QStringLiteral("sdgck1w.rmf");
    if (p == u"2") return in ? QStringLiteral("sdgrk2w.rmf") : QStringLiteral("sdgck2w.rmf");
    if (p == u"3") return in ? QStringLiteral("sdgrkw.rmf") : QStringLiteral("sdgckw.rmf");
    return QString();
}

bool fill(db::Database &local, const StockDocHeader &h, const QString &linesPerPage, const QString &operatorName,
          const Company &company)
{
    const bool in = h.kind == StockDocKind::In;
    StockWorkTable work(local, h.kind);
    // An empty work table returns before the refill, so the print tables are not touched by this
    // call.
    if (work.isEmpty()) return false;
    bool ok = false;
    // Spaces around the number are accepted, but "12.5" or an empty setting throws. This check and
    // the date's come before the refill, so a bad value stops the call with the print tables
    // unchanged.
    const int perPage = linesPerPage.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' 不是有效的整数").arg(linesPerPage).toStdString());
    const QDate day = stockDocDate(h.date);

    // The work lines' touches and the print tables in one transaction: a
    // document of hundreds of lines commits once.
    const report::PrintBinding b = report::PrintBinding::headerAndLines();
    // The steps inside depend on their order: the amounts are recomputed before totals() sums
    // them, and the header and page cut are in the work lines before the select below reads them
    // back, zdjh included.
    report::PrintTables::refill(local, {b.master, b.detail}, [&] {
        work.recomputeAmounts();
        work.copyHeader(h, false);
        work.splitPages(perPage);
        const StockTotals totals = work.totals();

        Query read(local, QStringLiteral("select * from ") + work.table() + QStringLiteral(" order by iid"));
        read.exec();
        // The lines are collected first because both inserts need their row count up front, and
        // the page rows are known only once the last line has been read.
        QList<QVariantMap> lines;
        QStringList pages;
        while (read.next()) {
            QVariantMap l;
            l.insert(QStringLiteral("ddbh"), read.text(work.numberColumn()));
            // These columns are copied as text under their own names; the quantity and amount
            // below change name on the way, sl to ddsl and je to ddje.
            for (const char *c : {"khbh", "khmc", "khdz", "khpyzjh", "lxr", "lxdh", "ywy", "spbh", "spmc", "xhgg",
                                  "sppyzjh", "dw", "czy", "bzsm", "zdjh"}) {
                const QString col = QString::fromLatin1(c);
                l.insert(col, read.text(col));
            }
            l.insert(QStringLiteral("ddsl"), quantityText(read.real(QStringLiteral("sl"))));
            l.insert(QStringLiteral("dj"), read.money(QStringLiteral("dj")).shownPrice());
            l.insert(QStringLiteral("ddje"), StockTotals::shownLine(read.money(QStringLiteral("je"))).toString(2));
            l.insert(QStringLiteral("jhdj"), read.money(QStringLiteral("jhdj")).toDouble());
            const QString key = read.text(QStringLiteral("zdjh"));
            // Each page key is kept once, however many lines share it: 25 lines under three keys
            // give three tb_khb rows.
            if (!pages.contains(key)) pages << key;
            lines << l;
        }
        db::insertRows(local,
                       QStringLiteral("insert into tb_mxb(ddbh,khbh,khmc,khdz,khpyzjh,lxr,lxdh,ywy,spbh,spmc,xhgg,sppyzjh,"
                                      "dw,ddsl,dj,ddje,czy,yjrq,drq,bzsm,yjsl,wjsl,ddzt,jhdj,zdjh,ixh)"),
                       QStringLiteral("(:ddbh,:khbh,:khmc,:khdz,:khpyzjh,:lxr,:lxdh,:ywy,:spbh,:spmc,:xhgg,:sppyzjh,:dw,"
                                      ":ddsl,:dj,:ddje,:czy,:yjrq,:drq,:bzsm,:yjsl,:wjsl,:ddzt,:jhdj,:zdjh,:ixh)"),
                       int(lines.size()), [&](Query &q, int i, const db::RowName &name) {
                           const QVariantMap &l = lines.at(i);
                           for (const char *c : {"ddbh", "khbh", "khmc", "khdz", "khpyzjh", "lxr", "lxdh", "ywy", "spbh",
                                                 "spmc", "xhgg", "sppyzjh", "dw", "czy", "bzsm", "zdjh", "ddsl", "dj",
                                                 "ddje"})
                               q.bind(name(c), l.value(QString::fromLatin1(c)).toString());
                           q.bind(name("jhdj"), l.value(QStringLiteral("jhdj")).toDouble());
                           q.bindNull(name("yjrq"));
                           q.bind(name("drq"), day);
                           q.bind(name("yjsl"), 0.0).bind(name("wjsl"), 0.0);
                           q.bind(name("ddzt"), QString());
                           // Numbered from 1 in iid order through the whole document; the count
                           // does not start again on a new page.
                           q.bind(name("ixh"), i + 1);
                       });

        // Pages in page-number order: as text, "_10" would come before "_2".
        std::stable_sort(pages.begin(), pages.end(), [](const QString &a, const QString &b) {
            // Compares the number after the last underscore, so earlier underscores in the key do
            // not matter. A tail that is no number counts as 0, and the stable sort leaves equal
            // keys in the order they were read.
            return a.mid(a.lastIndexOf(u'_') + 1).toInt() < b.mid(b.lastIndexOf(u'_') + 1).toInt();
        });
        db::insertRows(local,
                       QStringLiteral("insert into tb_khb(ddbh,khbh,khmc,khdz,pyzjh,lxr,lxdh,ywy,ddsl,ddje,drq,czy,bzsm,"
                                      "htbh,ddzt,zdjh,jedx,gsmc,gsdh,gsdz)"),
                       QStringLiteral("(:ddbh,:khbh,:khmc,:khdz,:pyzjh,:lxr,:lxdh,:ywy,:ddsl,:ddje,:drq,:czy,:bzsm,:htbh,"
                                      ":ddzt,:zdjh,:jedx,:gsmc,:gsdh,:gsdz)"),
                       int(pages.size()), [&](Query &q, int i, const db::RowName &name) {
                           // Page rows differ only in zdjh; the header fields are repeated on each
                           // of them.
                           q.bind(name("ddbh"), h.number).bind(name("khbh"), h.partnerCode);
                           q.bind(name("khmc"), h.partnerName).bind(name("khdz"), h.address);
                           q.bind(name("pyzjh"), QString()).bind(name("lxr"), h.contact);
                           q.bind(name("lxdh"), h.phone).bind(name("ywy"), h.salesman);
                           // The totals are the whole document's, not the page's: a document of
                           // 900.00 on three pages has 900.00 in all three rows.
                           q.bind(name("ddsl"), QString::number(totals.quantity, 'f', 2));
                           q.bind(name("ddje"), totals.shown.toString(2));
                           q.bind(name("drq"), day).bind(name("czy"), operatorName);
                           q.bind(name("bzsm"), h.remark).bind(name("htbh"), h.contract);
                           q.bind(name("ddzt"), QString()).bind(name("zdjh"), pages.at(i));
                           // Made from the same rounded figure as ddje, so the words and the
                           // digits agree.
                           q.bind(name("jedx"), AmountInCapitals(totals.shown));
                           // Only a stock-in carries the company's details; a stock-out gets empty
                           // texts here.
                           q.bind(name("gsmc"), in ? company.name : QString());
                           q.bind(name("gsdh"), in ? company.phone : QString());
                           q.bind(name("gsdz"), in ? company.address : QString());
                       });
    });
    return true;
}

std::optional<report::Document> document(db::Database &local, const QString &templateName)
{
    // templateName() answers an unknown paper choice with an empty name, which ends here as
    // nothing to print.
    if (templateName.isEmpty()) return std::nullopt;
    // With three sections the loop below clears the summary of the first two and leaves the third;
    // with one section or none it changes nothing.
    auto doc = report::ReportTemplate::documentOf(local, templateName, report::PrintBinding::headerAndLines());
    // Every page key carries the whole document's totals: they print once, at its end.
    if (doc)
        for (qsizetype i = 0; i + 1 < doc->sections.size(); ++i) doc->sections[i].summary = false;
    return doc;
}

} // namespace StockDocPrint
