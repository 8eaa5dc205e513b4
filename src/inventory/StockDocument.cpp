/*
 * Holds the lines of one stock-in or stock-out document in a local work table, with the look-ups,
 * totals and checks that go with it. The kind given to StockWorkTable decides the table and the
 * number column its SQL works on. Lines enter through addLine or loadStored, are changed by iid,
 * and take partner and contract values from copyHeader. splitPages builds its keys from the number
 * already in the lines, so that number has to be there first. The StockDocs functions read a
 * stored header and return refusals as messages; only the date parsing here throws for bad input.
 */
#include "inventory/StockDocument.h"

#include "core/Dates.h"
#include "core/Pinyin.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/report/RowSource.h"

#include <QLocale>
#include <stdexcept>

using db::Query;

QString quantityText(double v)
{
    // Catches negative zero as well, which compares equal to 0 but would otherwise print as "-0".
    if (v == 0) return QStringLiteral("0");
    // The shortest digits that read back as the same double, without an exponent: 12.5 gives
    // "12.5" and 3.0 gives "3".
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

QDate stockDocDate(const QString &text)
{
    // Blanks around the date are accepted, but the error message quotes the text exactly as it was
    // typed.
    const QDate d = Dates::parse(text.trimmed());
    if (!d.isValid()) throw std::runtime_error(QStringLiteral("'%1' 不是有效的日期").arg(text).toStdString());
    return d;
}

namespace GoodsLookup {

// The lowest iid wins when several goods rows share the code. An unknown code gives a default
// Money, so a caller cannot tell it from a goods row that holds that same price.
Money purchasePrice(db::Database &server, const QString &spbh)
{
    Query q(server, QStringLiteral("select jhdj from dd_spmcb where spbh = :spbh order by iid"));
    q.bind(QStringLiteral("spbh"), spbh).exec();
    return q.next() ? q.money(QStringLiteral("jhdj")) : Money();
}

// Uses the same first row as purchasePrice. An unknown code, or any flag other than exactly 是,
// counts as not tracked.
bool isStockTracked(db::Database &server, const QString &spbh)
{
    Query q(server, QStringLiteral("select sfkc from dd_spmcb where spbh = :spbh order by iid"));
    q.bind(QStringLiteral("spbh"), spbh).exec();
    return q.next() && q.text(QStringLiteral("sfkc")) == QStringLiteral("是");
}

} // namespace GoodsLookup

QList<QVariantMap> readRows(db::Query &q)
{
    // The whole result is taken into maps first, and date values are then replaced by text in
    // place. A plain date and a date with time are separate types, and each needs its own
    // formatter.
    QList<QVariantMap> rows = report::RecordRows::fromQuery(q).maps();
    for (QVariantMap &r : rows)
        for (auto it = r.begin(); it != r.end(); ++it) {
            if (it->typeId() == QMetaType::QDate) *it = Dates::dateText(it->toDate());
            else if (it->typeId() == QMetaType::QDateTime) *it = Query::dateTimeText(it->toDateTime());
        }
    return rows;
}

StockWorkTable::StockWorkTable(db::Database &local, StockDocKind kind) : local_(local), kind_(kind) {}

QString StockWorkTable::table() const
{
    return kind_ == StockDocKind::In ? QStringLiteral("dd_rkmxbls") : QStringLiteral("dd_ckmxbls");
}

QString StockWorkTable::numberColumn() const
{
    return kind_ == StockDocKind::In ? QStringLiteral("ddbh") : QStringLiteral("xsdh");
}

void StockWorkTable::clear()
{
    Query(local_, QStringLiteral("delete from ") + table()).exec();
}

// Returns a finished list in iid order, not an open cursor, so a caller such as recomputeAmounts
// can update the table while walking through it. splitPages uses the same order, which keeps pages
// and lines in step.
QList<StockDocLine> StockWorkTable::lines() const
{
    Query q(local_, QStringLiteral("select * from ") + table() + QStringLiteral(" order by iid"));
    q.exec();
    QList<StockDocLine> out;
    while (q.next()) {
        StockDocLine l;
        l.iid = q.integer(QStringLiteral("iid"));
        l.spbh = q.text(QStringLiteral("spbh"));
        l.spmc = q.text(QStringLiteral("spmc"));
        l.xhgg = q.text(QStringLiteral("xhgg"));
        l.dw = q.text(QStringLiteral("dw"));
        l.bzsm = q.text(QStringLiteral("bzsm"));
        l.zdjh = q.text(QStringLiteral("zdjh"));
        l.sl = q.real(QStringLiteral("sl"));
        l.dj = q.money(QStringLiteral("dj"));
        l.je = q.money(QStringLiteral("je"));
        l.jhdj = q.money(QStringLiteral("jhdj"));
        out.append(l);
    }
    return out;
}

void StockTotals::add(double sl, const Money &je)
{
    // The quantity as its decimal text adds up, not a float's last bits.
    quantity = QString::number(quantity + sl, 'f', 6).toDouble();
    // The exact sum and the shown sum can differ: two lines of 0.004 make an amount of 0.008,
    // while shown adds 0.00 twice and stays 0.00.
    amount += je;
    shown += shownLine(je);
}

StockTotals StockWorkTable::totals() const
{
    // Summed here rather than in SQL so that money never passes through a double.
    StockTotals t;
    for (const StockDocLine &l : lines()) t.add(l.sl, l.je);
    return t;
}

bool StockWorkTable::isEmpty() const
{
    Query q(local_, QStringLiteral("select count(*) from ") + table());
    q.exec();
    return db::scalarInt(q) == 0;
}

// The amount is stored as the caller gives it and is not checked against quantity times price
// here; lineRefusal does that check and recomputeAmounts restores the product.
void StockWorkTable::addLine(const StockDocHeader &h, const NewLine &line, const QString &operatorName)
{
    // Parsed before the statement is built, so a bad date throws without adding a line.
    const QDate day = stockDocDate(h.date);
    const bool in = kind_ == StockDocKind::In;
    Query q(local_, QStringLiteral("insert into ") + table() +
                        (in ? QStringLiteral("(ddbh,cgdh,") : QStringLiteral("(ddbh,xsdh,")) +
                        QStringLiteral("spbh,spmc,xhgg,sppyzjh,dw,sl,dj,je,czy,drq,bzsm,jhdj) values(:ddbh,:second,"
                                       ":spbh,:spmc,:xhgg,:sppyzjh,:dw,:sl,:dj,:je,:czy,:drq,:bzsm,:jhdj)"));
    // For stock-out, ddbh is the order number, not the document number. It stays empty here until
    // copyHeader fills it from the header.
    q.bind(QStringLiteral("ddbh"), in ? h.number : QString());
    // One placeholder serves two columns: cgdh with the purchase order for stock-in, xsdh with the
    // document number for stock-out.
    q.bind(QStringLiteral("second"), in ? h.purchaseOrder : h.number);
    q.bind(QStringLiteral("spbh"), line.spbh.trimmed());
    q.bind(QStringLiteral("spmc"), line.spmc.trimmed());
    q.bind(QStringLiteral("xhgg"), line.xhgg.trimmed());
    q.bind(QStringLiteral("sppyzjh"), PinyinInitials(line.spmc.trimmed()));
    q.bind(QStringLiteral("dw"), line.dw.trimmed());
    q.bind(QStringLiteral("sl"), line.sl);
    q.bind(QStringLiteral("dj"), line.dj);
    q.bind(QStringLiteral("je"), line.je);
    q.bind(QStringLiteral("czy"), operatorName);
    q.bind(QStringLiteral("drq"), day);
    q.bind(QStringLiteral("bzsm"), line.bzsm);
    q.bind(QStringLiteral("jhdj"), line.jhdj);
    q.exec();
}

// Replaces just these four values; goods, purchase price and header columns stay. The amount is
// not derived from the new quantity and price, so the caller has to pass one that matches. An iid
// that is not in the table changes nothing.
void StockWorkTable::updateLine(qint64 iid, double sl, Money dj, Money je, const QString &bzsm)
{
    Query q(local_, QStringLiteral("update ") + table() +
                        QStringLiteral(" set sl = :sl, dj = :dj, je = :je, bzsm = :bzsm where iid = :iid"));
    q.bind(QStringLiteral("sl"), sl).bind(QStringLiteral("dj"), dj).bind(QStringLiteral("je"), je);
    q.bind(QStringLiteral("bzsm"), bzsm).bind(QStringLiteral("iid"), iid).exec();
}

void StockWorkTable::deleteLine(qint64 iid)
{
    Query(local_, QStringLiteral("delete from ") + table() + QStringLiteral(" where iid = :iid"))
        .bind(QStringLiteral("iid"), iid)
        .exec();
}

void StockWorkTable::recomputeAmounts()
{
    for (const StockDocLine &l : lines()) {
        const Money je = l.dj.times(l.sl);
        // Lines that already hold the product are not written again. With quantity 2.5 and price
        // 4, a stored 9 becomes 10, and a stored 10 is skipped.
        if (je == l.je) continue;
        Query(local_, QStringLiteral("update ") + table() + QStringLiteral(" set je = :je where iid = :iid"))
            .bind(QStringLiteral("je"), je)
            .bind(QStringLiteral("iid"), l.iid)
            .exec();
    }
}

// There is no where clause, so all lines of the table get the same header values, including the
// date, which replaces the one they were added with. Stock-out lines receive their number on a
// print too, stock-in lines only on a save.
void StockWorkTable::copyHeader(const StockDocHeader &h, bool forSave)
{
    const QDate day = stockDocDate(h.date);
    const bool in = kind_ == StockDocKind::In;
    QString sql = QStringLiteral("update ") + table() +
                  QStringLiteral(" set khbh = :khbh, khmc = :khmc, khdz = :khdz, khpyzjh = :khpyzjh, lxr = :lxr, "
                                 "lxdh = :lxdh, ywy = :ywy, htbh = :htbh, drq = :drq");
    // The columns added here and the values bound further down follow the same two conditions. A
    // column added in one place needs its bind in the matching branch of the other.
    if (in) {
        sql += QStringLiteral(", cgdh = :cgdh");
        if (forSave) sql += QStringLiteral(", ddbh = :num, czy = :czy, fdmc = :fdmc");
    } else {
        sql += QStringLiteral(", xsdh = :num, ddbh = :ddbh");
        if (forSave) sql += QStringLiteral(", czy = :czy");
    }
    Query q(local_, sql);
    q.bind(QStringLiteral("khbh"), h.partnerCode);
    q.bind(QStringLiteral("khmc"), h.partnerName);
    q.bind(QStringLiteral("khdz"), h.address);
    // The initials are derived from the name each time, so they cannot drift from khmc.
    q.bind(QStringLiteral("khpyzjh"), PinyinInitials(h.partnerName));
    q.bind(QStringLiteral("lxr"), h.contact);
    q.bind(QStringLiteral("lxdh"), h.phone);
    q.bind(QStringLiteral("ywy"), h.salesman);
    q.bind(QStringLiteral("htbh"), h.contract);
    q.bind(QStringLiteral("drq"), day);
    if (in) {
        q.bind(QStringLiteral("cgdh"), h.purchaseOrder);
        if (forSave) {
            q.bind(QStringLiteral("num"), h.number);
            // Lines carry no operator name of their own; the header has it.
            q.bind(QStringLiteral("czy"), QString());
            q.bind(QStringLiteral("fdmc"), h.branch);
        }
    } else {
        q.bind(QStringLiteral("num"), h.number);
        q.bind(QStringLiteral("ddbh"), h.orderNumber);
        if (forSave) q.bind(QStringLiteral("czy"), QString());
    }
    q.exec();
}

qint64 StockWorkTable::loadStored(db::Database &server, const QString &number)
{
    // The old lines go before anything is looked up, so a number without stored lines leaves an
    // empty table.
    clear();
    const bool in = kind_ == StockDocKind::In;
    // Read first: a save between this and the lines leaves it stale, which
    // refuses the later save rather than letting it undo lines it never saw.
    Query head(server, in ? QStringLiteral("select iid from dd_rkhzb where ddbh = :n")
                          : QStringLiteral("select iid from dd_ckhzb where xsdh = :n"));
    head.bind(QStringLiteral("n"), number).exec();
    const qint64 headerIid = head.next() ? head.integer(QStringLiteral("iid")) : 0;
    // One list of names builds the select, the insert and the binds, so each column has to exist
    // under the same name in both the server and the local table. The server's sfkc flag is not in
    // the list and does not travel with the lines.
    QStringList cols{QStringLiteral("ddbh")};
    cols << (in ? QStringLiteral("cgdh") : QStringLiteral("xsdh"));
    cols << QStringList{"khbh", "khmc", "khdz", "khpyzjh", "lxr", "lxdh", "ywy", "spbh", "spmc", "xhgg", "sppyzjh",
                        "dw", "sl", "dj", "je", "czy", "drq", "bzsm", "jhdj", "htbh", "ddzt"};
    if (in) cols << QStringLiteral("fdmc");
    Query read(server, QStringLiteral("select ") + cols.join(u',') + QStringLiteral(" from ") +
                           (in ? QStringLiteral("dd_rkmxb") : QStringLiteral("dd_ckmxb")) + QStringLiteral(" where ") +
                           numberColumn() + QStringLiteral(" = :n order by iid"));
    read.bind(QStringLiteral("n"), number).exec();
    QStringList params;
    for (const QString &c : cols) params << u':' + c;
    const QString insert = QStringLiteral("insert into ") + table() + u'(' + cols.join(u',') + QStringLiteral(") values(") +
                           params.join(u',') + u')';
    while (read.next()) {
        Query w(local_, insert);
        for (const QString &c : cols) {
            // Each column is read and bound by its own type: the quantity as a double, the prices
            // and the amount as Money. A new numeric or date column needs a case here, or it would
            // be copied as text.
            if (c == u"sl") w.bind(c, read.real(c));
            else if (c == u"dj" || c == u"je" || c == u"jhdj") w.bind(c, read.money(c));
            else if (c == u"drq") {
                // A missing date stays null in the copy and is not turned into a date value.
                if (read.isNull(c)) w.bindNull(c);
                else w.bind(c, read.date(c));
            } else w.bind(c, read.text(c));
        }
        w.exec();
    }
    return headerIid;
}

void StockWorkTable::splitPages(int linesPerPage)
{
    // A page holds at least one line, so zero or a negative setting gives one line a page.
    if (linesPerPage < 1) linesPerPage = 1;
    Query(local_, QStringLiteral("update ") + table() + QStringLiteral(" set zdjh = ''")).exec();
    Query q(local_, QStringLiteral("select iid, ") + numberColumn() + QStringLiteral(" as num from ") + table() +
                        QStringLiteral(" order by iid"));
    q.exec();
    // The keys are collected first and written after the read loop, so no row is updated while the
    // query over the same table is still being stepped.
    QList<QPair<qint64, QString>> keys;
    int count = 0, page = 1;
    while (q.next()) {
        keys.append({q.integer(QStringLiteral("iid")), q.text(QStringLiteral("num")) + u'_' + QString::number(page)});
        // The page moves on once it is full. With 3 lines a page, 7 lines numbered R1 get R1_1
        // three times, R1_2 three times and R1_3 once; 6 lines end with R1_2.
        if (++count >= linesPerPage) {
            count = 0;
            ++page;
        }
    }
    for (const auto &k : keys)
        Query(local_, QStringLiteral("update ") + table() + QStringLiteral(" set zdjh = :k where iid = :iid"))
            .bind(QStringLiteral("k"), k.second)
            .bind(QStringLiteral("iid"), k.first)
            .exec();
}

namespace StockDocs {

std::optional<StockDocHeader> storedHeader(db::Database &server, StockDocKind kind, const QString &number)
{
    const bool in = kind == StockDocKind::In;
    Query q(server, in ? QStringLiteral("select * from dd_rkhzb where ddbh = :n")
                       : QStringLiteral("select * from dd_ckhzb where xsdh = :n"));
    q.bind(QStringLiteral("n"), number).exec();
    if (!q.next()) return std::nullopt;
    StockDocHeader h;
    h.kind = kind;
    h.number = number;
    // A null date becomes empty text, which refusal then reports as a missing date.
    h.date = q.isNull(QStringLiteral("drq")) ? QString() : Dates::dateText(q.date(QStringLiteral("drq")));
    h.partnerCode = q.text(QStringLiteral("khbh"));
    h.partnerName = q.text(QStringLiteral("khmc"));
    h.contact = q.text(QStringLiteral("lxr"));
    h.phone = q.text(QStringLiteral("lxdh"));
    h.address = q.text(QStringLiteral("khdz"));
    h.remark = q.text(QStringLiteral("bzsm"));
    h.contract = q.text(QStringLiteral("htbh"));
    h.salesman = q.text(QStringLiteral("ywy"));
    // The two header tables differ: the stock-out one has no fdmc or cgdh, and its ddbh holds the
    // order, while ddbh in the stock-in table is the document number itself.
    if (in) {
        h.branch = q.text(QStringLiteral("fdmc"));
        h.purchaseOrder = q.text(QStringLiteral("cgdh"));
    } else {
        h.orderNumber = q.text(QStringLiteral("ddbh"));
    }
    return h;
}

// The comparison is exact, with no tolerance for rounding. For quantity 3 at 2.5 the amount must
// be 7.5, and 7 is refused; for quantity -2 at 5 it must be -10. A price of 0 passes with an
// amount of 0.
QString lineRefusal(double sl, const Money &dj, const Money &je)
{
    if (dj.isNegative()) return QStringLiteral("单价不能为负数！");
    const Money due = dj.times(sl);
    if (je != due)
        return QStringLiteral("金额%1不等于数量×单价（%2），请重新输入金额！").arg(je.shown(), due.shown());
    return QString();
}

// The first failing check returns, so the order of the checks decides which box gets the focus
// when several are wrong. Text of blanks alone counts as empty.
Refusal refusal(const StockDocHeader &h, Action action, const QString &spbh, const QString &spmc)
{
    const bool in = h.kind == StockDocKind::In;
    auto empty = [](const QString &s) { return s.trimmed().isEmpty(); };
    auto at = [](Box box, const QString &message) { return Refusal{message, box}; };
    if (empty(h.date)) return at(Box::Date, QStringLiteral("日期不能为空！"));
    // A number is demanded just for preview and print; adding a line or saving passes without one.
    const bool printing = action == Action::Preview || action == Action::Print;
    if (printing && empty(h.number))
        return at(Box::Number, in ? QStringLiteral("入库单号不能为空！") : QStringLiteral("订单号不能为空！"));
    if (in) {
        if (empty(h.partnerCode))
            return at(Box::PartnerCode, printing ? QStringLiteral("供商商编号不能为空！") : QStringLiteral("供货商编号不能为空！"));
        if (empty(h.partnerName))
            return at(Box::PartnerName, printing ? QStringLiteral("供商商名称不能为空！") : QStringLiteral("供货商名称不能为空！"));
    } else {
        if (empty(h.partnerCode)) return at(Box::PartnerCode, QStringLiteral("客户编号不能为空！"));
        if (empty(h.partnerName)) return at(Box::PartnerName, QStringLiteral("客户名称不能为空！"));
    }
    if (action == Action::AddLine) {
        if (empty(spbh)) return at(Box::GoodsCode, QStringLiteral("商品编号不能为空！"));
        if (empty(spmc)) return at(Box::GoodsName, QStringLiteral("商品名称不能为空！"));
    }
    // Preview asks for the branch but print does not. The name 所有, meaning all, is refused because
    // stock-in needs one particular branch.
    if (in && action != Action::Print) {
        if (empty(h.branch)) return at(Box::Branch, QStringLiteral("分店名称不能为空！"));
        if (h.branch.trimmed() == QStringLiteral("所有")) return at(Box::Branch, QStringLiteral("分店名称不能为“所有”！"));
    }
    // An empty message with Box::None means that nothing was refused.
    return {};
}

} // namespace StockDocs
