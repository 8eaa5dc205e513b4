/*
 * Stores stock documents on the server and keeps the branch stock in dd_kcb in step with them.
 * Replacing a document is taking the old one back and writing the new one: takeBack() undoes the
 * stock moves and deletes the rows, then the write step in save() inserts lines and header and
 * moves stock again. remove() uses the first half alone. What the lines and dd_ckkcyd recorded at
 * saving is what a later undo relies on, so moves and records must change together, inside the
 * caller's transaction. The local work table is updated only after the server has committed.
 */
#include "inventory/StockDocSave.h"

#include "core/DocumentNumbers.h"
#include "core/Pinyin.h"
#include "core/StaleSave.h"
#include "core/TwoDatabaseSave.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

using db::Query;

namespace {

// Stored in the lines' sfkc column and compared when they are read back. With another text here,
// lines already stored would no longer count as having moved stock, and taking them back would
// leave the stock as it is.
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

// What a stored line needs in order to be undone: the code, the quantity, the branch (filled for a
// stock-in only) and whether its stock moved.
struct StoredLine {
    QString spbh;
    QString fdmc;
    double sl = 0;
    bool movedStock = false;
};

// Read under lock: another workstation's save of the same document waits
// rather than taking back the same lines a second time.
QList<StoredLine> storedLines(db::Database &server, StockDocKind kind, const QString &number)
{
    const bool in = kind == StockDocKind::In;
    Query q(server, (in ? QStringLiteral("select spbh, sl, fdmc, sfkc from dd_rkmxb where ddbh = :n order by iid")
                        : QStringLiteral("select spbh, sl, sfkc from dd_ckmxb where xsdh = :n order by iid")) +
                        server.dialect().forUpdate());
    q.bind(QStringLiteral("n"), number).exec();
    QList<StoredLine> out;
    while (q.next())
        out.append({q.text(QStringLiteral("spbh")), in ? q.text(QStringLiteral("fdmc")) : QString(),
                    q.real(QStringLiteral("sl")), q.text(QStringLiteral("sfkc")) == Yes});
    return out;
}

// Relative change of a code's stock: in one branch, or in every branch when
// `branch` is null (a stock-out stored before it kept the rows it moved).
// Whether any stock row was there to change.
bool moveStock(db::Database &server, const QString &spbh, const QString *branch, double delta)
{
    // The database does the addition on the row's current value, so a change made by another
    // workstation in between is not overwritten by a figure read earlier.
    Query q(server, QStringLiteral("update dd_kcb set kcsl = kcsl + :d where spbh = :spbh") +
                        (branch ? QStringLiteral(" and fdmc = :fdmc") : QString()));
    q.bind(QStringLiteral("d"), delta).bind(QStringLiteral("spbh"), spbh);
    if (branch) q.bind(QStringLiteral("fdmc"), *branch);
    q.exec();
    return q.rowsAffected() > 0;
}

// A stock-out's line lowers every branch's row of its code; the rows it
// lowered are kept with the document. Whether any row was there to lower.
bool takeOut(db::Database &server, const QString &number, const QString &spbh, double sl)
{
    // Every row of the code loses the full quantity. For a line of 5 and a code with rows in three
    // branches, each row drops by 5, and returning iid yields three rows to record below, each
    // with sl 5.
    Query q(server, QStringLiteral("update dd_kcb set kcsl = kcsl - :d where spbh = :spbh returning iid"));
    q.bind(QStringLiteral("d"), sl).bind(QStringLiteral("spbh"), spbh).exec();
    QList<qint64> rows;
    while (q.next()) rows << q.integer(QStringLiteral("iid"));
    Query keep(server, QStringLiteral("insert into dd_ckkcyd(xsdh, spbh, kciid, sl) values(:n, :spbh, :kciid, :sl)"));
    for (qint64 row : rows)
        keep.bind(QStringLiteral("n"), number).bind(QStringLiteral("spbh"), spbh).bind(QStringLiteral("kciid"), row)
            .bind(QStringLiteral("sl"), sl)
            .exec();
    return !rows.isEmpty();
}

// Gives back to the rows a stock-out lowered; false for a document stored
// before they were kept.
bool giveBackKeptMoves(db::Database &server, const QString &number)
{
    // Read completely before the first update, so that false is returned with nothing changed and
    // the caller can fall back on the lines.
    QList<std::pair<qint64, double>> moves;
    Query q(server, QStringLiteral("select kciid, sl from dd_ckkcyd where xsdh = :n order by iid"));
    q.bind(QStringLiteral("n"), number).exec();
    while (q.next()) moves.append({q.integer(QStringLiteral("kciid")), q.real(QStringLiteral("sl"))});
    if (moves.isEmpty()) return false;
    Query back(server, QStringLiteral("update dd_kcb set kcsl = kcsl + :d where iid = :iid"));
    for (const auto &[row, sl] : moves) back.bind(QStringLiteral("d"), sl).bind(QStringLiteral("iid"), row).exec();
    // The records go once they are used up. A replaced document is stored under the same number
    // and adds its own; old ones left here would be given back a second time.
    Query(server, QStringLiteral("delete from dd_ckkcyd where xsdh = :n")).bind(QStringLiteral("n"), number).exec();
    return true;
}

void takeBack(db::Database &server, StockDocKind kind, const QString &number)
{
    const bool in = kind == StockDocKind::In;
    // Each line undoes what it did, whatever its goods' flag says now.
    const QList<StoredLine> lines = storedLines(server, kind, number);
    // For a stock-in the kept moves are not consulted: its lines name the branch, and a line of 5
    // gives -5. For a stock-out the lines are used only when no moves were kept, raising every
    // branch's row. A document whose lines moved nothing also gets there, and movedStock then
    // skips each line.
    if (in || !giveBackKeptMoves(server, number))
        for (const StoredLine &l : lines)
            if (l.movedStock) moveStock(server, l.spbh, in ? &l.fdmc : nullptr, in ? -l.sl : l.sl);
    // The rows are deleted only after their effect has been undone, since the undo reads its
    // quantities from them.
    if (in) {
        Query(server, QStringLiteral("delete from dd_rkmxb where ddbh = :n")).bind(QStringLiteral("n"), number).exec();
        Query(server, QStringLiteral("delete from dd_rkhzb where ddbh = :n")).bind(QStringLiteral("n"), number).exec();
    } else {
        Query(server, QStringLiteral("delete from dd_ckmxb where xsdh = :n")).bind(QStringLiteral("n"), number).exec();
        Query(server, QStringLiteral("delete from dd_ckhzb where xsdh = :n")).bind(QStringLiteral("n"), number).exec();
    }
}

QString headerTable(StockDocKind kind)
{
    return kind == StockDocKind::In ? QStringLiteral("dd_rkhzb") : QStringLiteral("dd_ckhzb");
}

// The column with the document's own number. The stock-out tables have a ddbh column too, but it
// holds the order number there, so searching it for a stock-out's number would find the wrong
// rows.
QString numberColumn(StockDocKind kind)
{
    return kind == StockDocKind::In ? QStringLiteral("ddbh") : QStringLiteral("xsdh");
}

qint64 lockedHeader(db::Database &server, db::Transaction &t, StockDocKind kind, const QString &number)
{
    return StaleSave::lockedIid(server, t, headerTable(kind), numberColumn(kind), number);
}

QString staleDelete(qint64 storedIid, const QString &number)
{
    // An iid of 0 stands for no header row under this number; any other iid that differs from the
    // listed one means the document was stored anew.
    if (storedIid == 0) return QStringLiteral("单据%1已被其他工作站删除！").arg(number);
    return QStringLiteral("单据%1已被其他工作站修改，不能删除！请重新查询后再删除。").arg(number);
}

QString firstState(db::Database &local, const QString &table)
{
    // The first work line's state speaks for the whole document: save() writes it to the header
    // and to every line. Without a line it is empty.
    Query q(local, QStringLiteral("select ddzt from ") + table + QStringLiteral(" order by iid"));
    q.exec();
    return q.next() ? q.text(QStringLiteral("ddzt")) : QString();
}

} // namespace

namespace StockDocSave {

Result save(db::Database &server, db::Database &local, const StockDocHeader &header, qint64 openedIid,
            const QString &operatorName, const QString &operatorId)
{
    Result r;
    const bool in = header.kind == StockDocKind::In;
    StockWorkTable work(local, header.kind);
    // Returns with saved false and no refusal text, so the caller can tell an empty document from
    // a refused one.
    if (work.isEmpty()) return r;
    // The date is checked before anything is written.
    const QDate day = stockDocDate(header.date);

    const QString state = firstState(local, work.table());
    const QList<StockDocLine> lines = work.lines();
    // What the editor showed is what is stored, or nothing is.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const StockDocLine &l = lines.at(i);
        const QString why = StockDocs::lineRefusal(l.sl, l.dj, l.je);
        if (!why.isEmpty()) {
            // The code and the reason are filled in by one arg() call, so a percent sign with a
            // digit inside the code is not taken for the next placeholder.
            r.refusal = QStringLiteral("第%1行（%2）：%3").arg(i + 1).arg(l.spbh, why);
            return r;
        }
    }
    const StockTotals totals = work.totals();
    // Identifies this set of work lines. It is stored in the header's savekey below, and finding
    // it there again is how a repeated save is recognised, even though the first one may have
    // received another number.
    const QString key = TwoDatabaseSave::pendingKey(local, work.table());
    const auto kind = in ? DocumentNumbers::Kind::StockIn : DocumentNumbers::Kind::StockOut;

    db::Transaction t(server);
    Query done(server, QStringLiteral("select %1 as num from %2 where savekey = :k").arg(numberColumn(header.kind),
                                                                                         headerTable(header.kind)));
    done.bind(QStringLiteral("k"), key).exec();
    if (done.next()) {
        r.number = done.text(QStringLiteral("num"));
        r.alreadySaved = true;
        r.refusal = QStringLiteral("此单据已经保存过了（单号：%1），不能重复保存！").arg(r.number);
        return r;
    }

    // A copy, because the number finally stored can differ from the one on the screen; everything
    // after the write step reads it from h.
    StockDocHeader h = header;
    const QString pinyin = PinyinInitials(h.partnerName);
    Money profit;
    // Inserts the lines, moves their stock and then inserts the header, all under the number it is
    // given. Runs inside transaction t for new and replaced documents alike, and leaves the number
    // and the profit in the enclosing variables.
    auto write = [&](const QString &number) {
        h.number = number;
        // Starts from zero on each call, so that a repeated call under another number does not add
        // to the sum of the one before. A line of 10 sold at 12 with a purchase price of 9 adds
        // 30.
        profit = Money();
        for (const StockDocLine &l : lines) {
            // :num is the document's own number in both statements, but it goes to ddbh for a
            // stock-in and to xsdh for a stock-out, whose ddbh takes the order number.
            Query q(server, in ? QStringLiteral("insert into dd_rkmxb(ddbh,cgdh,khbh,khmc,khdz,khpyzjh,lxr,lxdh,ywy,spbh,spmc,"
                                                "xhgg,sppyzjh,dw,sl,dj,je,czy,drq,bzsm,jhdj,htbh,ddzt,fdmc,sfkc) values(:num,"
                                                ":cgdh,:khbh,:khmc,:khdz,:khpyzjh,:lxr,:lxdh,:ywy,:spbh,:spmc,:xhgg,:sppyzjh,"
                                                ":dw,:sl,:dj,:je,:czy,:drq,:bzsm,:jhdj,:htbh,:ddzt,:fdmc,:sfkc)")
                               : QStringLiteral("insert into dd_ckmxb(ddbh,xsdh,khbh,khmc,khdz,khpyzjh,lxr,lxdh,ywy,spbh,spmc,"
                                                "xhgg,sppyzjh,dw,sl,dj,je,czy,drq,bzsm,jhdj,htbh,ddzt,sfkc) values(:ddbh,:num,"
                                                ":khbh,:khmc,:khdz,:khpyzjh,:lxr,:lxdh,:ywy,:spbh,:spmc,:xhgg,:sppyzjh,:dw,"
                                                ":sl,:dj,:je,:czy,:drq,:bzsm,:jhdj,:htbh,:ddzt,:sfkc)"));
            q.bind(QStringLiteral("num"), h.number);
            if (in) {
                q.bind(QStringLiteral("cgdh"), h.purchaseOrder);
                q.bind(QStringLiteral("fdmc"), h.branch);
            } else {
                q.bind(QStringLiteral("ddbh"), h.orderNumber);
            }
            q.bind(QStringLiteral("khbh"), h.partnerCode).bind(QStringLiteral("khmc"), h.partnerName);
            q.bind(QStringLiteral("khdz"), h.address).bind(QStringLiteral("khpyzjh"), pinyin);
            q.bind(QStringLiteral("lxr"), h.contact).bind(QStringLiteral("lxdh"), h.phone);
            q.bind(QStringLiteral("ywy"), h.salesman).bind(QStringLiteral("spbh"), l.spbh);
            q.bind(QStringLiteral("spmc"), l.spmc).bind(QStringLiteral("xhgg"), l.xhgg);
            q.bind(QStringLiteral("sppyzjh"), PinyinInitials(l.spmc)).bind(QStringLiteral("dw"), l.dw);
            q.bind(QStringLiteral("sl"), l.sl).bind(QStringLiteral("dj"), l.dj).bind(QStringLiteral("je"), l.je);
            // The operator's name is written to the header only; in the lines czy stays empty.
            q.bind(QStringLiteral("czy"), QString()).bind(QStringLiteral("drq"), day);
            q.bind(QStringLiteral("bzsm"), l.bzsm).bind(QStringLiteral("jhdj"), l.jhdj);
            q.bind(QStringLiteral("htbh"), h.contract).bind(QStringLiteral("ddzt"), state);
            // The flag as it is now decides, and the line keeps whether its
            // stock moved: where no stock row was there, taking the line back
            // must not move one added since.
            const bool moved = GoodsLookup::isStockTracked(server, l.spbh) &&
                               (in ? moveStock(server, l.spbh, &h.branch, l.sl) : takeOut(server, number, l.spbh, l.sl));
            q.bind(QStringLiteral("sfkc"), moved ? Yes : No);
            q.exec();
            // The profit uses today's catalogue purchase price, not the line's.
            if (!in) profit += (l.dj - GoodsLookup::purchasePrice(server, l.spbh)).times(l.sl);
        }

        Query hq(server, in ? QStringLiteral("insert into dd_rkhzb(ddbh,cgdh,khbh,khmc,khdz,pyzjh,lxr,lxdh,ywy,sl,je,drq,czy,"
                                             "bzsm,htbh,ddzt,fdmc,savekey) values(:num,:cgdh,:khbh,:khmc,:khdz,:pyzjh,:lxr,"
                                             ":lxdh,:ywy,:sl,:je,:drq,:czy,:bzsm,:htbh,:ddzt,:fdmc,:savekey) returning iid")
                            : QStringLiteral("insert into dd_ckhzb(ddbh,xsdh,khbh,khmc,khdz,pyzjh,lxr,lxdh,ywy,sl,je,drq,czy,"
                                             "bzsm,htbh,llje,ddzt,savekey) values(:ddbh,:num,:khbh,:khmc,:khdz,:pyzjh,:lxr,"
                                             ":lxdh,:ywy,:sl,:je,:drq,:czy,:bzsm,:htbh,:llje,:ddzt,:savekey) returning iid"));
        hq.bind(QStringLiteral("num"), h.number);
        if (in) {
            hq.bind(QStringLiteral("cgdh"), h.purchaseOrder).bind(QStringLiteral("fdmc"), h.branch);
        } else {
            hq.bind(QStringLiteral("ddbh"), h.orderNumber).bind(QStringLiteral("llje"), profit);
        }
        hq.bind(QStringLiteral("khbh"), h.partnerCode).bind(QStringLiteral("khmc"), h.partnerName);
        hq.bind(QStringLiteral("khdz"), h.address).bind(QStringLiteral("pyzjh"), pinyin);
        hq.bind(QStringLiteral("lxr"), h.contact).bind(QStringLiteral("lxdh"), h.phone);
        hq.bind(QStringLiteral("ywy"), h.salesman).bind(QStringLiteral("sl"), totals.quantity);
        hq.bind(QStringLiteral("je"), totals.amount).bind(QStringLiteral("drq"), day);
        hq.bind(QStringLiteral("czy"), operatorName).bind(QStringLiteral("bzsm"), h.remark);
        hq.bind(QStringLiteral("htbh"), h.contract).bind(QStringLiteral("ddzt"), state);
        hq.bind(QStringLiteral("savekey"), key);
        hq.exec();
        // The new header's iid is what the next save of this document must pass as openedIid,
        // because the row it was opened from is gone after a replacement.
        r.headerIid = hq.next() ? hq.integer(QStringLiteral("iid")) : 0;

        // The order's fhje is worked out anew from its stock-outs instead of being raised by this
        // document's amount, so saving a document again does not count it twice. A row with je 100
        // and thje 20 adds 80; a row where either is null adds nothing.
        if (!in && !h.orderNumber.trimmed().isEmpty()) {
            Query s(server, QStringLiteral("select je, thje from dd_ckhzb where ddbh = :ddbh"));
            s.bind(QStringLiteral("ddbh"), h.orderNumber).exec();
            Money shipped;
            while (s.next())
                if (!s.isNull(QStringLiteral("je")) && !s.isNull(QStringLiteral("thje")))
                    shipped += s.money(QStringLiteral("je")) - s.money(QStringLiteral("thje"));
            Query(server, QStringLiteral("update dd_hzb set fhje = :fhje where ddbh = :ddbh"))
                .bind(QStringLiteral("fhje"), shipped)
                .bind(QStringLiteral("ddbh"), h.orderNumber)
                .exec();
        }
    };

    if (openedIid != 0) {
        // Each save inserts a new header row, so an iid other than the opened one shows that the
        // document was saved again or deleted since. The header is locked before anything is taken
        // back, and a refusal returns with nothing written.
        const qint64 stored = lockedHeader(server, t, h.kind, h.number);
        if (stored != openedIid) {
            r.refusal = StaleSave::refusal(stored, QStringLiteral("单据") + h.number);
            return r;
        }
        // The old document goes first: its number is used again, and undoing afterwards would read
        // the new lines along with the old ones.
        takeBack(server, h.kind, h.number);
        write(h.number);
    } else {
        // A new document has nothing to take back. The write step receives its number from
        // storeNew and puts it into h.number, which the result and the notice use.
        DocumentNumbers::storeNew(server, kind, h.number, operatorId, write);
    }
    // From here on the document stands. A failure of the local step below cannot undo it and is
    // reported in the notice, with saved still true.
    t.commit();
    r.saved = true;
    r.number = h.number;
    r.profit = profit;

    // The work table follows the stored document, as the print would read it.
    r.notice = TwoDatabaseSave::afterCommit(QStringLiteral("单据已保存（单号：%1）").arg(h.number),
                                            [&] { work.copyHeader(h, true); });
    return r;
}

QString remove(db::Database &server, StockDocKind kind, const QString &number, qint64 listedIid)
{
    db::Transaction t(server);
    const qint64 stored = lockedHeader(server, t, kind, number);
    // Leaves before the commit and before any delete, so the document and its stock stay as the
    // other workstation left them.
    if (stored != listedIid) return staleDelete(stored, number);
    // Rows of dd_hkb that refer to a stock-out go with it when it is deleted. Replacing a document
    // in save() does not touch them, which is why this is not part of takeBack().
    if (kind == StockDocKind::Out)
        Query(server, QStringLiteral("delete from dd_hkb where qkdh = :n")).bind(QStringLiteral("n"), number).exec();
    takeBack(server, kind, number);
    t.commit();
    return QString();
}

} // namespace StockDocSave
