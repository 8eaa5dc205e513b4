/*
 * Keeps the technicians in x_jsb and ranks them by the sums in xhpzhhz. The list and the ranking
 * build their conditions with one function and bind the values with a second, and the two must
 * agree on which placeholders exist. A save checks its input, locks and compares the stored row,
 * then replaces it, all but the input check inside one transaction. Refusals come back in the
 * result, while a column that is not offered for choices throws.
 */
#include "clinic/Technicians.h"

#include "clinic/DayText.h"
#include "core/StaleSave.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <stdexcept>

using db::Query;

namespace Technicians {

namespace {

// The branch choice that stands for no restriction: filters skip it, and a save refuses it as a
// technician's branch.
const QString kAll = QStringLiteral("所有");

// The column name doubles as the placeholder, so like("jsbh") gives " jsbh like :jsbh" plus the
// escape clause, and the binding must use that same name. The leading space lets the pieces be
// joined directly.
QString like(const char *column)
{
    return QStringLiteral(" %1 like :%1").arg(QString::fromLatin1(column)) + db::Dialect::likeEscape();
}

// The shared conditions of the list and the ranking; `branchColumn` empty
// leaves the branch out.
struct Where {
    QString sql;
    // An unset day has neither a condition in the text nor a value to bind.
    std::optional<QDate> from, to;
};

Where where(const Filter &f, const char *dayColumn, const QString &branchColumn)
{
    Where w;
    w.from = DayText::optional(f.from);
    w.to = DayText::optional(f.to);
    // The number condition is always present, so each later one can start with "and".
    w.sql = QStringLiteral(" where") + like("jsbh");
    if (!f.name.trimmed().isEmpty()) w.sql += QStringLiteral(" and") + like("jsxm");
    if (w.from) w.sql += QStringLiteral(" and %1 >= :d0").arg(QString::fromLatin1(dayColumn));
    if (w.to) w.sql += QStringLiteral(" and %1 <= :d1").arg(QString::fromLatin1(dayColumn));
    const QString branch = f.branch.trimmed();
    if (!branchColumn.isEmpty() && !branch.isEmpty() && branch != kAll)
        w.sql += QStringLiteral(" and %1 = :fd").arg(branchColumn);
    return w;
}

// Repeats the tests of where() exactly, since a placeholder and its value must appear together.
// Pass withBranch as true only when where() was given a branch column.
void bindWhere(Query &q, const Filter &f, const Where &w, bool withBranch)
{
    q.bind(QStringLiteral("jsbh"), db::likePrefix(f.number.trimmed()));
    if (!f.name.trimmed().isEmpty()) q.bind(QStringLiteral("jsxm"), db::likePrefix(f.name.trimmed()));
    if (w.from) q.bind(QStringLiteral("d0"), *w.from);
    if (w.to) q.bind(QStringLiteral("d1"), *w.to);
    const QString branch = f.branch.trimmed();
    if (withBranch && !branch.isEmpty() && branch != kAll) q.bind(QStringLiteral("fd"), branch);
}

} // namespace

Rows list(db::Database &db, const Filter &f)
{
    // The branch box narrows the list the way it does on the appointment list.
    const Where w = where(f, "drq", QStringLiteral("fdmc"));
    Query q(db, QStringLiteral("select * from x_jsb") + w.sql + QStringLiteral(" order by jsbh, iid"));
    bindWhere(q, f, w, true);
    q.exec();
    return fetchRows(q);
}

SaveResult save(db::Database &db, const Technician &t, const QDate &today, const std::optional<Opened> &opened)
{
    SaveResult r;
    // The first failing check decides the message, and the return comes before any transaction is
    // opened.
    if (t.jsbh.trimmed().isEmpty()) r.refusal = QStringLiteral("技师编号不能为空！");
    else if (t.jsxm.trimmed().isEmpty()) r.refusal = QStringLiteral("技师姓名不能为空！");
    else if (t.fdmc.trimmed() == kAll) r.refusal = QStringLiteral("分店名称不能为所有！");
    if (!r.refusal.isEmpty()) return r;

    // Replace and insert together, so a failed insert keeps the stored row.
    db::Transaction tx(db);
    const QString number = t.jsbh.trimmed();
    // A save replaces the row, so its iid tells whether the technician opened
    // is still as it was. Under another number the save stores another
    // technician, and the opened one stays.
    const qint64 storedIid = StaleSave::lockedIid(db, tx, QStringLiteral("x_jsb"), QStringLiteral("jsbh"), number);
    // The check applies only when the number is still the opened one, ignoring case: "A01" saved
    // as "a01" is compared. If the editor opened iid 7 and the row now has iid 9, somebody saved
    // in between. With nothing opened, a row already holding the number is replaced.
    if (opened && number.compare(opened->jsbh.trimmed(), Qt::CaseInsensitive) == 0 && storedIid != opened->iid) {
        const QString what = QStringLiteral("技师") + number;
        // An iid of 0 means no row holds the number any more. Returning without a commit leaves
        // the table untouched.
        if (storedIid == 0) {
            r.refusal = StaleSave::refusal(0, what);
            r.gone = true;
            return r;
        }
        r.refusal = StaleSave::changedRowRefusal(what);
        // The row as it stands now goes back with the refusal, so the caller has the newer values
        // at hand.
        Query now(db, QStringLiteral("select * from x_jsb where iid = :iid"));
        now.bind(QStringLiteral("iid"), storedIid).exec();
        r.stored = fetchRows(now).value(0);
        return r;
    }
    const bool modified = storedIid != 0;
    if (modified)
        Query(db, QStringLiteral("delete from x_jsb where jsbh = :jsbh")).bind(QStringLiteral("jsbh"), t.jsbh.trimmed()).exec();
    Query ins(db, QStringLiteral("insert into x_jsb(jsbh, jsxm, xb, nl, tell, addr, byxx, xl, zy, xgah, jb, zw, zs, qtsm, "
                                 "rzrq, drq, fdmc) values(:jsbh, :jsxm, :xb, :nl, :tell, :addr, :byxx, :xl, :zy, :xgah, "
                                 ":jb, :zw, :zs, :qtsm, :rzrq, :drq, :fdmc)"));
    // These values are stored trimmed, the number among them, so it matches the trimmed number
    // used for the lock and the delete.
    const std::pair<const char *, const QString *> texts[] = {
        {"jsbh", &t.jsbh}, {"jsxm", &t.jsxm}, {"xb", &t.xb},     {"nl", &t.nl}, {"tell", &t.tell},
        {"addr", &t.addr}, {"byxx", &t.byxx}, {"xl", &t.xl},     {"zy", &t.zy}, {"xgah", &t.xgah},
        {"jb", &t.jb},     {"zw", &t.zw},     {"zs", &t.zs},     {"rzrq", &t.rzrq}, {"fdmc", &t.fdmc}};
    for (const auto &[name, value] : texts) ins.bind(QString::fromLatin1(name), value->trimmed());
    // The remarks are a memo: its line breaks and indentation are content.
    ins.bind(QStringLiteral("qtsm"), t.qtsm);
    // The day is that of this save, so the list's date range selects by when a technician was last
    // saved.
    ins.bind(QStringLiteral("drq"), today);
    ins.exec();
    tx.commit();
    r.modified = modified;
    return r;
}

// Since a save gives the technician a new row, an iid read before it no longer matches and nothing
// is deleted.
void remove(db::Database &db, qint64 iid)
{
    Query(db, QStringLiteral("delete from x_jsb where iid = :iid")).bind(QStringLiteral("iid"), iid).exec();
}

QStringList choices(db::Database &db, const QString &column)
{
    // A bound value cannot stand for a column name, so the name is put into the SQL text; this
    // list decides which names may get there.
    static const QStringList allowed{QStringLiteral("xl"), QStringLiteral("zy"), QStringLiteral("jb"), QStringLiteral("zw")};
    if (!allowed.contains(column)) throw std::invalid_argument("not a choice column");
    Query q(db, QStringLiteral("select distinct %1 from x_jsb where %1 is not null and %1 <> '' order by %1").arg(column));
    q.exec();
    QStringList out;
    while (q.next()) out << q.text(column);
    return out;
}

Rows byNumberOrName(db::Database &db, const QString &typed)
{
    Query q(db, QStringLiteral("select * from x_jsb where (") + like("jsbh") + QStringLiteral(" or") + like("jsxm") +
                    QStringLiteral(") order by jsbh, iid"));
    // The same text is bound twice because each column has its own placeholder; a match on either
    // is enough.
    q.bind(QStringLiteral("jsbh"), db::likePrefix(typed.trimmed())).bind(QStringLiteral("jsxm"), db::likePrefix(typed.trimmed()));
    q.exec();
    return fetchRows(q);
}

Ranking rank(db::Database &db, const Filter &f, bool byAmount)
{
    // The branch column is fd here, where the technicians' own table has fdmc.
    const Where w = where(f, "drq", QStringLiteral("fd"));
    Ranking r;
    const QString amount = db.dialect().moneySum(QStringLiteral("yhhje"));
    // Both sums are read whichever way the ranking goes; byAmount only picks the sort column. Rows
    // ascend by that sum, and equal sums fall back to number and name, which keeps their order
    // stable.
    Query q(db, QStringLiteral("select jsbh, jsxm, sum(cs) as expr1001, ") + amount + QStringLiteral(" as expr1002 from xhpzhhz") + w.sql +
                    QStringLiteral(" group by jsbh, jsxm order by ") +
                    (byAmount ? QStringLiteral("expr1002") : QStringLiteral("expr1001")) + QStringLiteral(", jsbh, jsxm"));
    bindWhere(q, f, w, true);
    q.exec();
    while (q.next()) {
        Row row;
        row.insert(QStringLiteral("jsbh"), q.text(QStringLiteral("jsbh")));
        row.insert(QStringLiteral("jsxm"), q.text(QStringLiteral("jsxm")));
        const qint64 count = q.integer(QStringLiteral("expr1001"));
        const Money m = q.money(QStringLiteral("expr1002"));
        row.insert(QStringLiteral("expr1001"), QString::number(count));
        row.insert(QStringLiteral("expr1002"), m.toPlainString());
        r.rows << row;
        // The totals add the rows as the list shows them.
        r.totalCount += count;
        // Rounding each row first keeps the total equal to the sum of two-decimal amounts: three
        // rows of 1.004 give 3.00, where the unrounded sum 3.012 would give 3.01.
        r.totalAmount += RoundToDecimals(m, 2);
    }
    return r;
}

}
