/*
 * Feeds the order-entry grid from sfxmb and changes a table's open lines in ftxhmxlsb. Adding and
 * deleting follow one path: open a transaction, let refuseUnlessOpen lock and check the table's
 * row, write, then commit; a refusal returns before the commit. The kitchen functions only flip
 * the dyf flag and skip that gate, while editLine guards itself with a fixed column list. A
 * returned text is the refusal to show, and nullopt means the call went through.
 */
#include "frontdesk/OrderEntry.h"

#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "frontdesk/LineChanges.h"
#include "frontdesk/TableBoard.h"

#include <algorithm>
#include <stdexcept>

using db::Query;

namespace OrderEntry {

namespace {

const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

}

QStringList categories(db::Database &db)
{
    QStringList out;
    Query q(db, QStringLiteral("select distinct xl from sfxmb order by ") + db.dialect().orderByText(QStringLiteral("xl")));
    q.exec();
    while (q.next()) out << q.text(QStringLiteral("xl"));
    return out;
}

// The same two tests decide whether a condition enters the SQL and whether its value is bound, so
// they must change together. With search "ab" and category "所有类别" only the pyjsm condition is
// written and only :pyjsm is bound. The iid at the end of the ordering keeps items of equal name
// in a stable order.
QList<ChargeItemChoice> items(db::Database &db, const QString &search, const QString &category)
{
    QStringList where;
    // The escape clause belongs to the pattern db::likePrefix builds for the bind below; one
    // without the other would misread wildcards typed into the search.
    if (!search.isEmpty()) where << QStringLiteral("pyjsm like :pyjsm") + db::Dialect::likeEscape();
    const bool oneClass = !category.isEmpty() && category != AllCategories;
    if (oneClass) where << QStringLiteral("xl=:xl");
    QString sql = QStringLiteral("select iid,xmmc,Pyjsm,dw,dl,xl,yhhdj from sfxmb");
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    sql += QStringLiteral(" order by ") + db.dialect().orderByText(QStringLiteral("xmmc")) + QStringLiteral(",iid");
    Query q(db, sql);
    if (!search.isEmpty()) q.bind(QStringLiteral("pyjsm"), db::likePrefix(search));
    if (oneClass) q.bind(QStringLiteral("xl"), category);
    q.exec();
    QList<ChargeItemChoice> out;
    while (q.next())
        out << ChargeItemChoice{q.integer(QStringLiteral("iid")), q.text(QStringLiteral("xmmc")),
                                q.text(QStringLiteral("Pyjsm")),  q.text(QStringLiteral("dw")),
                                q.text(QStringLiteral("dl")),     q.text(QStringLiteral("xl")),
                                q.money(QStringLiteral("yhhdj"))};
    return out;
}

QString notOccupied(const QString &fjzt)
{
    return QStringLiteral("此餐台现在是%1状态，不能修改消费数据！").arg(fjzt);
}

// Has to run first in the caller's transaction, because what the caller reads or writes afterwards
// relies on the row lock taken here.
Refusal refuseUnlessOpen(db::Database &db, db::Transaction &t, const QString &fjh)
{
    Query lock(db, t.lockForUpdate(QStringLiteral("select fjzt from ftb where fjh=:fjh order by iid")));
    lock.bind(QStringLiteral("fjh"), fjh).exec();
    if (!lock.next()) return TableGone;
    const QString fjzt = lock.text(QStringLiteral("fjzt"));
    // The status is already copied out, so the select is closed before isChosen runs its own
    // query.
    lock.raw().finish();
    // Status comes before the cashier's choice, so a table that is both freed and chosen is
    // reported by its status.
    if (fjzt != TableStatus::Occupied) return notOccupied(fjzt);
    if (TableBoard::isChosen(db, fjh)) return ChosenForCheckout;
    return std::nullopt;
}

// Blank input such as "  " gives 1.0, while text that is no number gives nullopt, so callers can
// tell a default from a typing error.
std::optional<double> quantity(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty()) return 1.0;
    return TypedNumber::read(t);
}

Refusal addLine(db::Database &db, const QString &fjh, const QString &label, const ChargeItemChoice &item,
                double quantity, const LineAuthor &who, qint64 *iid)
{
    db::Transaction t(db);
    if (Refusal r = refuseUnlessOpen(db, t, fjh)) return r;
    // Read after the lock, so the bill number, guests and waiter copied to the line belong to the
    // table as just checked.
    const std::optional<TableRow> table = TableBoard::table(db, fjh);
    ConsumptionLine l;
    l.Fjh = fjh;
    l.Fjmc = label;
    if (table) {
        l.Zdlsh = l.reallsh = table->zdlsh;
        l.Sgdh = table->sgdh;
        l.Rs = table->xhrs;
        l.Fwy = table->fwy;
    }
    l.Djsj = who.now;
    l.Djrq = who.now.date();
    l.Czy = who.operatorName;
    // Both names start equal; editLine can change only xmmcbz, so Xmmc still tells which charge
    // item was ordered.
    l.Xmmc = l.xmmcbz = item.xmmc;
    l.Pyjsm = item.Pyjsm;
    l.dw = item.dw;
    l.dl = item.dl;
    l.xl = item.xl;
    l.Sl = quantity;
    l.Yfhdj = item.yhhdj;
    // Both amounts start as price times quantity: 3 at 12.50 puts 37.50 in each.
    l.Xsje = l.Zkhje = item.yhhdj.times(quantity);
    l.Zkd = 10;
    l.zkdj = item.yhhdj;
    // Makes the new line count as unsent; sendToKitchen looks for this value on lines of class
    // Kitchen.
    l.Dyf = No;
    const qint64 id = OpenLines::append(db, l);
    t.commit();
    // Set only after the commit, so the caller's variable stays untouched when the line is
    // refused.
    if (iid) *iid = id;
    return std::nullopt;
}

Refusal deleteLine(db::Database &db, const QString &fjh, qint64 iid)
{
    db::Transaction t(db);
    if (Refusal r = refuseUnlessOpen(db, t, fjh)) return r;
    // A line that is gone or sits on another table skips this check. The delete below then matches
    // nothing because it also asks for fjh, and the call still ends as a success.
    if (const std::optional<ConsumptionLine> line = OpenLines::byIid(db, iid); line && line->Fjh == fjh)
        if (Refusal r = LineChanges::refuseDeletingReturned(db, *line)) return r;
    Query(db, QStringLiteral("delete from ftxhmxlsb where iid=:iid and fjh=:fjh"))
        .bind(QStringLiteral("iid"), iid)
        .bind(QStringLiteral("fjh"), fjh)
        .exec();
    // Runs before the commit, so the deletion and the new numbering take effect together.
    OpenLines::renumber(db, fjh);
    t.commit();
    return std::nullopt;
}

// The count looks at unsent kitchen lines only, but the update covers the whole table. With one
// unsent dish and two drinks, all three lines become "是". A second call is then refused until a
// new kitchen line arrives or allowKitchenReprint resets the flags.
Refusal sendToKitchen(db::Database &db, const QString &fjh)
{
    Query q(db, QStringLiteral("select count(*) as n from ftxhmxlsb where fjh=:fjh and dl=:dl and dyf=:dyf"));
    q.bind(QStringLiteral("fjh"), fjh).bind(QStringLiteral("dl"), Kitchen).bind(QStringLiteral("dyf"), No).exec();
    if (db::scalarInt(q) == 0) return NothingToPrint;
    Query(db, QStringLiteral("update ftxhmxlsb set dyf=:dyf where fjh=:fjh"))
        .bind(QStringLiteral("dyf"), Yes)
        .bind(QStringLiteral("fjh"), fjh)
        .exec();
    return std::nullopt;
}

// Goes by the class in the caller's copy of the line and does not look at Dyf, so a line already
// sent passes again.
Refusal sendLineToKitchen(db::Database &db, const ConsumptionLine &line)
{
    if (line.dl != Kitchen) return NothingToPrint;
    Query(db, QStringLiteral("update ftxhmxlsb set dyf=:dyf where iid=:iid"))
        .bind(QStringLiteral("dyf"), Yes)
        .bind(QStringLiteral("iid"), line.iid)
        .exec();
    return std::nullopt;
}

void allowKitchenReprint(db::Database &db, const QString &fjh)
{
    Query(db, QStringLiteral("update ftxhmxlsb set dyf=:dyf where fjh=:fjh"))
        .bind(QStringLiteral("dyf"), No)
        .bind(QStringLiteral("fjh"), fjh)
        .exec();
}

namespace {

struct EditableColumn {
    QString column, caption;
    int width;
};

// Being listed here is what makes a column writable, since editLine puts the name into its SQL.
// Names compare case-sensitively: "Dyf" is found, "dyf" is not.
const QList<EditableColumn> &editableColumns()
{
    static const QList<EditableColumn> list{{QStringLiteral("xmmcbz"), QStringLiteral("项目名称"), 120},
                                            {QStringLiteral("dw"), QStringLiteral("单位"), 20},
                                            {QStringLiteral("Czy"), QStringLiteral("操作员"), 20},
                                            {QStringLiteral("Dyf"), QStringLiteral("打印否"), 4},
                                            {QStringLiteral("Kwsm"), QStringLiteral("口味说明"), 60},
                                            {QStringLiteral("Fwy"), QStringLiteral("服务员"), 40}};
    return list;
}

}

bool isEditableColumn(const QString &column)
{
    return std::any_of(editableColumns().begin(), editableColumns().end(),
                       [&](const EditableColumn &c) { return c.column == column; });
}

Refusal editLine(db::Database &db, qint64 iid, const QString &column, const QString &value)
{
    // The column comes from the fixed list above, never from typed text.
    const auto c = std::find_if(editableColumns().begin(), editableColumns().end(),
                                [&](const EditableColumn &e) { return e.column == column; });
    // An unknown column is a mistake in the calling code, not in the typing, hence an exception
    // instead of a refusal.
    if (c == editableColumns().end()) throw std::invalid_argument("not an editable line column");
    const QString v = value.trimmed();
    if (column == QStringLiteral("Dyf") && v != Yes && v != No)
        return QStringLiteral("%1只能填“是”或“否”！").arg(c->caption);
    // Measured on the trimmed text, in QString units: a dw of 20 passes, 21 is refused.
    if (v.size() > c->width) return QStringLiteral("%1不能超过%2个字！").arg(c->caption).arg(c->width);
    db::Transaction t(db);
    if (column == QStringLiteral("xmmcbz")) {
        // The returns log and the gift query find their lines by the marker.
        Query q(db, t.lockForUpdate(QStringLiteral("select xmmcbz from ftxhmxlsb where iid=:iid")));
        q.bind(QStringLiteral("iid"), iid).exec();
        // Only xmmcbz is filled, so isReturn and isGift have to decide by the stored name alone.
        // The name is read from the database under a lock because the grid's copy may be out of
        // date.
        ConsumptionLine stored;
        if (q.next()) stored.xmmcbz = q.text(QStringLiteral("xmmcbz"));
        if (LineChanges::isReturn(stored) || LineChanges::isGift(stored))
            return QStringLiteral("退单或赠送的项目名称不能修改！");
        if (LineChanges::namesReturnOrGift(v)) return LineChanges::TypedMarkerRefusal;
    }
    // A column name cannot be bound as a parameter, so it is placed in the text; the value and the
    // key stay bound.
    Query(db, QStringLiteral("update ftxhmxlsb set %1=:v where iid=:iid").arg(column))
        .bind(QStringLiteral("v"), v)
        .bind(QStringLiteral("iid"), iid)
        .exec();
    t.commit();
    return std::nullopt;
}

}
