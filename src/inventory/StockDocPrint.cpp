#include "inventory/StockDocPrint.h"

#include "core/CommonRoutines.h"
#include "core/PrintedAmounts.h"
#include "inventory/StockDocument.h"
#include "core/db/Database.h"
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
    if (work.isEmpty()) return false;
    bool ok = false;
    const int perPage = linesPerPage.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' 不是有效的整数").arg(linesPerPage).toStdString());
    const QDate day = stockDocDate(h.date);

    work.recomputeAmounts();
    work.copyHeader(h, false);
    work.splitPages(perPage);
    const StockTotals totals = work.totals();

    Query(local, QStringLiteral("delete from tb_khb")).exec();
    Query(local, QStringLiteral("delete from tb_mxb")).exec();

    Query read(local, QStringLiteral("select * from ") + work.table() + QStringLiteral(" order by iid"));
    read.exec();
    QStringList pages;
    int n = 0;
    while (read.next()) {
        Query q(local, QStringLiteral("insert into tb_mxb(ddbh,khbh,khmc,khdz,khpyzjh,lxr,lxdh,ywy,spbh,spmc,xhgg,"
                                      "sppyzjh,dw,ddsl,dj,ddje,czy,yjrq,drq,bzsm,yjsl,wjsl,ddzt,jhdj,zdjh,ixh) "
                                      "values(:ddbh,:khbh,:khmc,:khdz,:khpyzjh,:lxr,:lxdh,:ywy,:spbh,:spmc,:xhgg,"
                                      ":sppyzjh,:dw,:ddsl,:dj,:ddje,:czy,:yjrq,:drq,:bzsm,:yjsl,:wjsl,:ddzt,:jhdj,"
                                      ":zdjh,:ixh)"));
        q.bind(QStringLiteral("ddbh"), read.text(work.numberColumn()));
        for (const char *c : {"khbh", "khmc", "khdz", "khpyzjh", "lxr", "lxdh", "ywy", "spbh", "spmc", "xhgg",
                              "sppyzjh", "dw", "czy", "bzsm", "zdjh"}) {
            const QString col = QString::fromLatin1(c);
            q.bind(col, read.text(col));
        }
        q.bind(QStringLiteral("ddsl"), quantityText(read.real(QStringLiteral("sl"))));
        q.bind(QStringLiteral("dj"), PrintedAmounts::unitPrice(read.money(QStringLiteral("dj"))).toString(2));
        q.bind(QStringLiteral("ddje"), StockTotals::shownLine(read.money(QStringLiteral("je"))).toString(2));
        q.bindNull(QStringLiteral("yjrq"));
        q.bind(QStringLiteral("drq"), day);
        q.bind(QStringLiteral("yjsl"), 0.0).bind(QStringLiteral("wjsl"), 0.0);
        q.bind(QStringLiteral("ddzt"), QString());
        q.bind(QStringLiteral("jhdj"), read.money(QStringLiteral("jhdj")).toDouble());
        q.bind(QStringLiteral("ixh"), ++n);
        q.exec();
        const QString key = read.text(QStringLiteral("zdjh"));
        if (!pages.contains(key)) pages << key;
    }

    // Pages in page-number order: as text, "_10" would come before "_2".
    std::stable_sort(pages.begin(), pages.end(), [](const QString &a, const QString &b) {
        return a.mid(a.lastIndexOf(u'_') + 1).toInt() < b.mid(b.lastIndexOf(u'_') + 1).toInt();
    });
    for (const QString &key : pages) {
        Query q(local, QStringLiteral("insert into tb_khb(ddbh,khbh,khmc,khdz,pyzjh,lxr,lxdh,ywy,ddsl,ddje,drq,czy,bzsm,"
                                      "htbh,ddzt,zdjh,jedx,gsmc,gsdh,gsdz) values(:ddbh,:khbh,:khmc,:khdz,:pyzjh,:lxr,"
                                      ":lxdh,:ywy,:ddsl,:ddje,:drq,:czy,:bzsm,:htbh,:ddzt,:zdjh,:jedx,:gsmc,:gsdh,"
                                      ":gsdz)"));
        q.bind(QStringLiteral("ddbh"), h.number).bind(QStringLiteral("khbh"), h.partnerCode);
        q.bind(QStringLiteral("khmc"), h.partnerName).bind(QStringLiteral("khdz"), h.address);
        q.bind(QStringLiteral("pyzjh"), QString()).bind(QStringLiteral("lxr"), h.contact);
        q.bind(QStringLiteral("lxdh"), h.phone).bind(QStringLiteral("ywy"), h.salesman);
        q.bind(QStringLiteral("ddsl"), QString::number(totals.quantity, 'f', 2));
        q.bind(QStringLiteral("ddje"), totals.shown.toString(2));
        q.bind(QStringLiteral("drq"), day).bind(QStringLiteral("czy"), operatorName);
        q.bind(QStringLiteral("bzsm"), h.remark).bind(QStringLiteral("htbh"), h.contract);
        q.bind(QStringLiteral("ddzt"), QString()).bind(QStringLiteral("zdjh"), key);
        q.bind(QStringLiteral("jedx"), AmountInCapitals(totals.shown));
        q.bind(QStringLiteral("gsmc"), in ? company.name : QString());
        q.bind(QStringLiteral("gsdh"), in ? company.phone : QString());
        q.bind(QStringLiteral("gsdz"), in ? company.address : QString());
        q.exec();
    }
    return true;
}

std::optional<report::Document> document(db::Database &local, const QString &templateName)
{
    if (templateName.isEmpty()) return std::nullopt;
    auto doc = report::ReportTemplate::documentOf(local, templateName, report::PrintBinding::headerAndLines());
    // Every page key carries the whole document's totals: they print once, at its end.
    if (doc)
        for (qsizetype i = 0; i + 1 < doc->sections.size(); ++i) doc->sections[i].summary = false;
    return doc;
}

} // namespace StockDocPrint
