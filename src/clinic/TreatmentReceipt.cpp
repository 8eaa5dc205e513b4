/*
 * Fills the workstation's print tables with one treatment voucher and opens a receipt template
 * over them. fill() first works out the printed amounts, then replaces the contents of both
 * tables, header before lines. document() reads the same tables through the same binding, so
 * fill() has to run before it for the voucher to appear.
 */
#include "clinic/TreatmentReceipt.h"

#include "core/PrintedAmounts.h"
#include "core/db/InsertRows.h"
#include "core/db/Query.h"
#include "core/report/ReportTemplate.h"

using db::Query;

namespace TreatmentReceipt {

QString memberTemplate() { return QStringLiteral("sdgckw.rmf"); }
QString walkInTemplate() { return QStringLiteral("sdgckw_fy.rmf"); }

namespace {

// A unit price prints as every print has it; text that is no amount as it stands.
QString unitPriceText(const QString &dj)
{
    const std::optional<Money> price = Money::parse(dj);
    return price ? price->shownPrice() : dj;
}

}

void fill(db::Database &local, const Header &h, const QList<Line> &lines)
{
    // The header is written first yet needs the total, so all lines are added up before it. The
    // total is the sum of the rounded amounts: at the nearest fen, two lines of 1.004 print as
    // 1.00 each and total 2.00, where the raw 2.008 would show 2.01 and not match the lines.
    PrintedAmounts printed;
    QList<Money> amounts;
    for (const Line &l : lines) amounts << printed.add(l.ddje);
    const report::PrintBinding b = report::PrintBinding::headerAndLines();
    report::PrintTables::refill(local, {b.master, b.detail}, [&] {
        Query q(local, QStringLiteral("insert into tb_khb(zdjh,khbh,khmc,lxdh,ddje,yye,xye,drq,jedx,fkfs,skfs,bzsm,gsmc,gsdh,"
                                      "gsdz,czy) values(:zdjh,:khbh,:khmc,:lxdh,:ddje,:yye,:xye,:drq,:jedx,:fkfs,:skfs,:bzsm,"
                                      ":gsmc,:gsdh,:gsdz,:czy)"));
        q.bind(QStringLiteral("zdjh"), h.zdjh).bind(QStringLiteral("khbh"), h.khbh).bind(QStringLiteral("khmc"), h.khmc);
        q.bind(QStringLiteral("lxdh"), QStringLiteral("")).bind(QStringLiteral("ddje"), printed.total().shown());
        q.bind(QStringLiteral("yye"), h.yye).bind(QStringLiteral("xye"), h.xye).bind(QStringLiteral("drq"), h.drq);
        q.bind(QStringLiteral("jedx"), printed.totalInCapitals());
        q.bind(QStringLiteral("fkfs"), h.fkfs).bind(QStringLiteral("skfs"), h.skfs);
        q.bind(QStringLiteral("bzsm"), h.bzsm).bind(QStringLiteral("gsmc"), h.gsmc).bind(QStringLiteral("gsdh"), h.gsdh);
        q.bind(QStringLiteral("gsdz"), h.gsdz).bind(QStringLiteral("czy"), h.czy);
        q.exec();
        // name() gives the placeholder belonging to the current row, so every value of a line must
        // be bound through it and not by its bare name.
        db::insertRows(local, QStringLiteral("insert into tb_mxb(zdjh,ixh,spbh,spmc,xhgg,dw,ddsl,dj,ddje)"),
                       QStringLiteral("(:zdjh,:ixh,:spbh,:spmc,:xhgg,:dw,:ddsl,:dj,:ddje)"), int(lines.size()),
                       [&](Query &m, int i, const db::RowName &name) {
                           const Line &l = lines[i];
                           // The voucher number ties the line to its header, and ixh counts from
                           // 1: the line at index 0 prints as 1.
                           m.bind(name("zdjh"), h.zdjh).bind(name("ixh"), i + 1).bind(name("spbh"), l.spbh);
                           m.bind(name("spmc"), l.spmc).bind(name("xhgg"), l.xhgg).bind(name("dw"), l.dw);
                           m.bind(name("ddsl"), l.ddsl).bind(name("dj"), unitPriceText(l.dj));
                           // Takes the amount rounded above, at the same index as its line, so
                           // that the printed lines add up to the header's total.
                           m.bind(name("ddje"), amounts[i].shown());
                       });
    });
}

std::optional<report::Document> document(db::Database &local, const QString &templateName)
{
    return report::ReportTemplate::documentOf(local, templateName, report::PrintBinding::headerAndLines());
}

}
