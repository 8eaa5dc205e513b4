/*
 * Moves the lines of a settled bill between a workstation's work table and `ftxhmxb`, and keeps
 * the bill's single row in `ftxhhzb`. For a first settlement, fromLines() derives part of the
 * header from the work rows, the caller fills in the rest, and write() stores lines and header.
 * For a repayment, stage() copies the stored lines back into the work table, and rewriteLines()
 * and rewriteHeader() then replace what was stored. The statements are built from two shared
 * column lists, so a column has to be right in one place for both directions to work.
 */
#include "settlement/SettledBill.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "frontdesk/FrontDeskSchema.h"

#include <QList>
#include <QStringList>

using db::Query;

namespace SettledBill {

// A table name cannot be bound as a parameter, so it is joined into the SQL text. The exact,
// case-sensitive match against two names keeps any other text out of the statements.
QString workTable(const BillWork &w)
{
    if (w.table != QLatin1String("ftjzmxlsb") && w.table != QLatin1String("ftqdbj"))
        throw db::DbError(QStringLiteral("unknown work table: ") + w.table);
    return w.table;
}

// Built once, on the first call. The same list names both sides of each insert ... select, so
// columns are matched by name and not by their position in the two tables.
const QStringList &lineColumns()
{
    static const QStringList names = [] {
        QStringList n;
        for (const db::Column &c : consumptionLineColumns(false)) n << c.name;
        return n;
    }();
    return names;
}

QString orderOf(db::Database &db, FirstLine first)
{
    return db.dialect().orderByText(first == FirstLine::ByBigClass ? QStringLiteral("dl") : QStringLiteral("xl"));
}

BillHeader fromLines(db::Database &db, const BillWork &work, FirstLine firstLine)
{
    const QString table = workTable(work);
    BillHeader h;
    // `iid` settles ties within a class, so the same line comes first each time. With no work rows
    // the fields keep the defaults of BillHeader.
    Query first(db, QStringLiteral("select zdlsh, sgdh, rs, djsj, djrq, czy, yfhdj, fwy, khkh, jzr from ") + table +
                        QStringLiteral(" where workstation = :ws order by ") + orderOf(db, firstLine) +
                        QStringLiteral(", iid limit 1"));
    first.bind(QStringLiteral("ws"), work.workstation).exec();
    if (first.next()) {
        h.zdlsh = first.text(QStringLiteral("zdlsh"));
        h.sgdh = first.text(QStringLiteral("sgdh"));
        h.rs = int(first.integer(QStringLiteral("rs")));
        h.djsj = first.dateTime(QStringLiteral("djsj"));
        h.djrq = first.date(QStringLiteral("djrq"));
        h.czy = first.text(QStringLiteral("czy"));
        h.yfhdj = first.money(QStringLiteral("yfhdj"));
        h.fwy = first.text(QStringLiteral("fwy"));
        h.khkh = first.text(QStringLiteral("khkh"));
        h.jzr = first.text(QStringLiteral("jzr"));
    }
    // A line whose `dl` is none of these three counts in none of the amounts.
    Query sums(db, QStringLiteral("select dl, sum(zkhje) as s from ") + table +
                       QStringLiteral(" where workstation = :ws and dl in (:bar, :kitchen, :other) group by dl"));
    sums.bind(QStringLiteral("ws"), work.workstation)
        .bind(QStringLiteral("bar"), QStringLiteral("吧台"))
        .bind(QStringLiteral("kitchen"), QStringLiteral("厨部"))
        .bind(QStringLiteral("other"), QStringLiteral("其它"))
        .exec();
    // A class without lines returns no row and keeps its Money() here.
    QList<Money> classes{Money(), Money(), Money()};
    while (sums.next()) {
        const QString dl = sums.text(QStringLiteral("dl"));
        // The last branch can only mean 其它, because the where clause lets no fourth class through.
        const int i = dl == QStringLiteral("吧台") ? 0 : dl == QStringLiteral("厨部") ? 1 : 2;
        classes[i] = sums.money(QStringLiteral("s"));
    }
    // Lines stored before amounts went to the fen are split to the fen here.
    classes = Money::partsToFen(classes);
    // Rounded one by one, three parts of 1.004 would give 3.00, while their sum 3.012 rounds to
    // 3.01; that is why the three go through partsToFen() together.
    h.btje = classes.at(0);
    h.cbje = classes.at(1);
    h.qtje = classes.at(2);
    return h;
}

namespace {

// Inserting in `iid` order keeps the line order that stage() later reads back. The work rows stay;
// clearWork() removes them.
void insertLines(db::Database &db, const BillWork &work)
{
    const QString cols = lineColumns().join(u',');
    Query(db, QStringLiteral("insert into ftxhmxb(") + cols + QStringLiteral(") select ") + cols +
                  QStringLiteral(" from ") + workTable(work) + QStringLiteral(" where workstation = :ws order by iid"))
        .bind(QStringLiteral("ws"), work.workstation)
        .exec();
}

// Placeholders are generated from these names, so each one needs a bind of the same name in
// bindHeader(). `sfybz` is left out because only rewriteHeader() sets it.
const QStringList &headerColumns()
{
    static const QStringList names = QStringLiteral("fjh,fjmc,zdlsh,sgdh,rs,djsj,djrq,czy,yfhdj,xsje,zkd,zkhje,fwy,khkh,"
                                                    "btje,cbje,qtje,lsxje,zjje,sgsryhje,fpje,jzfs,jzsj,jzr,reallsh,nyf")
                                         .split(u',');
    return names;
}

void bindHeader(Query &q, const BillHeader &h)
{
    q.bind(QStringLiteral("fjh"), h.fjh).bind(QStringLiteral("fjmc"), h.fjmc);
    q.bind(QStringLiteral("zdlsh"), h.zdlsh).bind(QStringLiteral("sgdh"), h.sgdh).bind(QStringLiteral("rs"), h.rs);
    q.bind(QStringLiteral("djsj"), h.djsj).bind(QStringLiteral("djrq"), h.djrq).bind(QStringLiteral("czy"), h.czy);
    q.bind(QStringLiteral("yfhdj"), h.yfhdj).bind(QStringLiteral("xsje"), h.xsje).bind(QStringLiteral("zkd"), h.zkd);
    q.bind(QStringLiteral("zkhje"), h.zkhje).bind(QStringLiteral("fwy"), h.fwy).bind(QStringLiteral("khkh"), h.khkh);
    q.bind(QStringLiteral("btje"), h.btje).bind(QStringLiteral("cbje"), h.cbje).bind(QStringLiteral("qtje"), h.qtje);
    q.bind(QStringLiteral("lsxje"), h.lsxje).bind(QStringLiteral("zjje"), h.zjje);
    q.bind(QStringLiteral("sgsryhje"), h.sgsryhje).bind(QStringLiteral("fpje"), h.fpje);
    q.bind(QStringLiteral("jzfs"), h.jzfs).bind(QStringLiteral("jzsj"), h.jzsj).bind(QStringLiteral("jzr"), h.jzr);
    q.bind(QStringLiteral("reallsh"), h.reallsh).bind(QStringLiteral("nyf"), h.nyf);
}

void insertHeader(db::Database &db, const BillHeader &h)
{
    // The join puts ",:" between names only, so the first colon stands in the literal: fjh and
    // fjmc become "values(:fjh,:fjmc".
    Query q(db, QStringLiteral("insert into ftxhhzb(") + headerColumns().join(u',') + QStringLiteral(") values(:") +
                    headerColumns().join(QStringLiteral(",:")) + u')');
    bindHeader(q, h);
    q.exec();
}

}

void write(db::Database &db, const BillWork &work, const BillHeader &h)
{
    // The lines go in before the header, so when a duplicate header fails they are already
    // inserted and the caller's transaction has to roll them back.
    insertLines(db, work);
    insertHeader(db, h);
}

void clearWork(db::Database &db, const BillWork &work)
{
    Query(db, QStringLiteral("delete from ") + workTable(work) + QStringLiteral(" where workstation = :ws"))
        .bind(QStringLiteral("ws"), work.workstation)
        .exec();
}

void stage(db::Database &db, const BillWork &work, const QString &reallsh)
{
    // Rows left from an earlier bill would otherwise mix with this one's.
    clearWork(db, work);
    const QString cols = lineColumns().join(u',');
    // `ftxhmxb` has no workstation column, so the bound value is selected as a constant for each
    // line.
    Query(db, QStringLiteral("insert into ") + workTable(work) + u'(' + cols + QStringLiteral(",workstation) select ") +
                  cols + QStringLiteral(", :ws from ftxhmxb where reallsh = :n order by iid"))
        .bind(QStringLiteral("ws"), work.workstation)
        .bind(QStringLiteral("n"), reallsh)
        .exec();
}

// The work rows must be in place before the call, as they become the bill's only lines. They are
// stored with the `reallsh` they carry themselves, which has to be the number given here.
void rewriteLines(db::Database &db, const BillWork &work, const QString &reallsh)
{
    Query(db, QStringLiteral("delete from ftxhmxb where reallsh = :n")).bind(QStringLiteral("n"), reallsh).exec();
    insertLines(db, work);
}

void rewriteHeader(db::Database &db, const BillHeader &h)
{
    // In place: a reopening waiting on the header's lock then finds the bill
    // changed instead of gone.
    QStringList set;
    // `reallsh` finds the row and so is not set. Every other listed column is overwritten, so the
    // caller must pass a complete header.
    for (const QString &c : headerColumns())
        if (c != QLatin1String("reallsh")) set << c + QStringLiteral(" = :") + c;
    Query q(db, QStringLiteral("update ftxhhzb set ") + set.join(u',') +
                    QStringLiteral(", sfybz = :yes where reallsh = :reallsh"));
    bindHeader(q, h);
    q.bind(QStringLiteral("yes"), QStringLiteral("是")).exec();
    // The unique key on `reallsh` allows one match at most, so anything but 1 means that no header
    // was updated.
    if (q.rowsAffected() != 1) throw db::DbError(QStringLiteral("the bill's header is gone: ") + h.reallsh);
}

}
