#include "clinic/Appointments.h"

#include "clinic/DayText.h"
#include "core/DocumentNumbers.h"
#include "core/StaleSave.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/MemberTypes.h"

#include <QDateTime>

using db::Query;

namespace Appointments {

namespace {
const QString kAll = QStringLiteral("所有");

SaveResult refused(const QString &text)
{
    SaveResult r;
    r.refusal = text;
    return r;
}

// The appointments as offered for a card (`y`, its card now `f`): the card's
// own under its number now; others while no member card holds their number.
// Asked as a value rather than "not exists", which PostgreSQL answers by
// hashing every card before a page of a few rows.
const QString OfferedFrom = QStringLiteral(
    " from x_yyb y left join fkb f on f.iid = y.fkbiid where (f.iid is not null or "
    "(select 1 from fkb c where c.khkh = y.khkh and coalesce(c.klx, '') <> :walkin limit 1) is null)");
const QString OfferedColumns =
    QStringLiteral("select y.iid, y.djh, coalesce(f.khkh, y.khkh) as khkh, y.khmc, y.tell, y.addr, y.xb, y.fylx, y.yysj, "
                   "y.drq, y.jsbh, y.jsxm, y.czy, y.sfjs, y.fdmc, y.fkbiid");

// The offered appointments whose card number (the number their card holds
// now, else the number they were booked under) or `other` column begins with
// the typed text, each found through an index.
struct OfferedMatch {
    db::PrefixMatch now, booked, other;
    OfferedMatch(const QString &typed, const QString &otherColumn)
        : now(QStringLiteral("f1.khkh"), typed, QStringLiteral("pa")),
          booked(QStringLiteral("b.khkh"), typed, QStringLiteral("pb")),
          other(QStringLiteral("o.") + otherColumn, typed, QStringLiteral("pc"))
    {
    }
    // " and y.iid in (…)"; nothing for an empty box.
    QString andCondition() const
    {
        if (now.isEmpty()) return QString();
        return QStringLiteral(" and y.iid in (select y1.iid from fkb f1 join x_yyb y1 on y1.fkbiid = f1.iid where ")
             + now.condition() + QStringLiteral(" union all select b.iid from x_yyb b where ") + booked.condition()
             + QStringLiteral(" and (b.fkbiid is null or not exists (select 1 from fkb g where g.iid = b.fkbiid))"
                              " union all select o.iid from x_yyb o where ")
             + other.condition() + u')';
    }
    void bind(Query &q) const
    {
        now.bind(q);
        booked.bind(q);
        other.bind(q);
    }
};

// The row is changed in place and keeps its iid, so what it holds tells
// whether another workstation saved it since the editor read it. Who saved
// it last is no change of the appointment.
bool changedSince(db::Database &db, const Appointment &a)
{
    Query q(db, QStringLiteral("select * from x_yyb where iid = :iid"));
    q.bind(QStringLiteral("iid"), a.iid).exec();
    const Row now = fetchRows(q).value(0);
    for (const char *c : {"khkh", "khmc", "tell", "addr", "xb", "fylx", "yysj", "drq", "jsbh", "jsxm", "sfjs", "fdmc",
                          "fkbiid"}) {
        const QString column = QString::fromLatin1(c);
        if (now.value(column) != a.opened.value(column) || now.isNull(column) != a.opened.isNull(column)) return true;
    }
    return false;
}

// In the appointments' time, one without a time first; `y` names the
// register where it is joined.
QString byTime(db::Database &db, const QString &y = QString())
{
    return QStringLiteral(" order by ") + db.dialect().orderTerm(y + QStringLiteral("yysj"), false) + QStringLiteral(", ") + y
         + QStringLiteral("iid");
}

// The offered appointments with `rest` (conditions and order) added.
Rows offeredRows(db::Database &db, const QString &rest, const std::function<void(Query &)> &bind)
{
    Query q(db, OfferedColumns + OfferedFrom + rest);
    q.bind(QStringLiteral("walkin"), MemberTypes::WalkInMemberType);
    bind(q);
    q.exec();
    return fetchRows(q);
}

QString pageLimit()
{
    return QStringLiteral(" limit ") + QString::number(PickLists::PageRows);
}

// A list read by `next` (its rows after a row, the first ones after none).
PickLists::Page paged(std::function<Rows(const Row &last)> next)
{
    PickLists::Page page(next(Row()));
    if (page.size() == PickLists::PageRows) page.more = std::move(next);
    return page;
}

// The appointments of state `sfjs` in time after `last`, a page of them,
// walked along (sfjs, yysj, iid): those without a time first, as the list
// sorts them, then the timed ones.
Rows byTimeAfter(db::Database &db, const QString &sfjs, const Row &last)
{
    const bool untimed = last.isEmpty() || last.isNull(QStringLiteral("yysj"));
    Rows rows;
    if (untimed) {
        rows = offeredRows(db, QStringLiteral(" and y.sfjs = :sfjs and y.yysj is null and y.iid > :after order by y.iid") + pageLimit(),
                           [&](Query &q) {
                               q.bind(QStringLiteral("sfjs"), sfjs);
                               q.bind(QStringLiteral("after"), last.isEmpty() ? 0 : last.value(QStringLiteral("iid")).toLongLong());
                           });
        if (rows.size() == PickLists::PageRows) return rows;
    }
    const Rows timed = offeredRows(
        db,
        QStringLiteral(" and y.sfjs = :sfjs and ")
            + (untimed ? QStringLiteral("y.yysj is not null") : QStringLiteral("(y.yysj, y.iid) > (:at, :after)"))
            + QStringLiteral(" order by y.yysj, y.iid limit ") + QString::number(PickLists::PageRows - rows.size()),
        [&](Query &q) {
            q.bind(QStringLiteral("sfjs"), sfjs);
            if (!untimed) {
                QString at = last.value(QStringLiteral("yysj"));
                if (at.size() > 10 && at[10] == u' ') at[10] = u'T';
                q.bind(QStringLiteral("at"), QDateTime::fromString(at, Qt::ISODate));
                q.bind(QStringLiteral("after"), last.value(QStringLiteral("iid")).toLongLong());
            }
        });
    rows += timed;
    return rows;
}

} // namespace

Rows list(db::Database &db, const Filter &f)
{
    const auto from = DayText::optional(f.from);
    const auto to = DayText::optional(f.to);
    const QString name = f.name.trimmed();
    const QString finished = f.finished.trimmed();
    const QString branch = f.branch.trimmed();
    const db::PrefixMatch card(QStringLiteral("khkh"), f.card.trimmed()), named(QStringLiteral("khmc"), name);
    QString sql = QStringLiteral("select * from x_yyb where 1 = 1") + card.andCondition() + named.andCondition();
    if (from) sql += QStringLiteral(" and drq >= :rq0");
    if (to) sql += QStringLiteral(" and drq <= :rq1");
    if (finished != kAll) sql += QStringLiteral(" and sfjs = :sfjs");
    if (branch != kAll) sql += QStringLiteral(" and fdmc = :fdmc");
    Query q(db, sql + byTime(db));
    card.bind(q);
    named.bind(q);
    if (from) q.bind(QStringLiteral("rq0"), *from);
    if (to) q.bind(QStringLiteral("rq1"), *to);
    if (finished != kAll) q.bind(QStringLiteral("sfjs"), finished);
    if (branch != kAll) q.bind(QStringLiteral("fdmc"), branch);
    q.exec();
    return fetchRows(q);
}

qint64 offeredOn(db::Database &db, const QString &card, const QDate &day)
{
    Query q(db, QStringLiteral("select count(*) as expr1001") + OfferedFrom
                    + QStringLiteral(" and y.drq = :drq and y.sfjs = :sfjs and (f.khkh = :k or (f.iid is null and y.khkh = :k2))"));
    q.bind(QStringLiteral("walkin"), MemberTypes::WalkInMemberType).bind(QStringLiteral("drq"), day);
    q.bind(QStringLiteral("sfjs"), QStringLiteral("否")).bind(QStringLiteral("k"), card).bind(QStringLiteral("k2"), card).exec();
    return db::scalarInt(q);
}

PickLists::Page offered(db::Database &db, const QString &typed)
{
    const OfferedMatch match(typed, QStringLiteral("tell"));
    if (match.now.isEmpty())
        return paged([&db](const Row &last) {
            return offeredRows(db, QStringLiteral(" and y.sfjs = :sfjs and y.iid > :after order by y.iid") + pageLimit(),
                               [&](Query &q) {
                                   q.bind(QStringLiteral("sfjs"), QStringLiteral("否"));
                                   q.bind(QStringLiteral("after"), last.isEmpty() ? 0 : last.value(QStringLiteral("iid")).toLongLong());
                               });
        });
    return offeredRows(db, QStringLiteral(" and y.sfjs = :sfjs") + match.andCondition() + QStringLiteral(" order by y.iid"),
                       [&](Query &q) {
                           match.bind(q);
                           q.bind(QStringLiteral("sfjs"), QStringLiteral("否"));
                       });
}

PickLists::Page pickerSearch(db::Database &db, const QString &typed, const QString &from, const QString &to, bool finished)
{
    const auto d0 = DayText::optional(from);
    const auto d1 = DayText::optional(to);
    const QString state = finished ? QStringLiteral("是") : QStringLiteral("否");
    const OfferedMatch match(typed.trimmed(), QStringLiteral("khmc"));
    if (match.now.isEmpty() && !d0 && !d1) return paged([&db, state](const Row &last) { return byTimeAfter(db, state, last); });
    QString sql = match.andCondition();
    if (d0) sql += QStringLiteral(" and y.drq >= :rq0");
    if (d1) sql += QStringLiteral(" and y.drq <= :rq1");
    sql += QStringLiteral(" and y.sfjs = :sfjs") + byTime(db, QStringLiteral("y."));
    return offeredRows(db, sql, [&](Query &q) {
        match.bind(q);
        if (d0) q.bind(QStringLiteral("rq0"), *d0);
        if (d1) q.bind(QStringLiteral("rq1"), *d1);
        q.bind(QStringLiteral("sfjs"), state);
    });
}

SaveResult save(db::Database &db, const Appointment &a, const QString &operatorName, const QString &operatorId)
{
    if (a.day.trimmed().isEmpty()) return refused(QStringLiteral("预约时间不能为空！"));
    if (a.khkh.trimmed().isEmpty()) return refused(QStringLiteral("会员卡号不能为空！"));
    if (a.sfjs.trimmed().isEmpty()) return refused(QStringLiteral("是否结束不能为空！"));
    if (a.fdmc.trimmed().isEmpty()) return refused(QStringLiteral("分店名称不能为空！"));
    if (a.fdmc.trimmed() == kAll) return refused(QStringLiteral("分店名称不能为所有！"));
    // Converted before the old row is touched, so a bad day keeps it.
    const QDate day = DayText::required(a.day);
    const QDateTime when(day, QTime(a.time.hour(), a.time.minute(), a.time.second()));

    // The card it is booked for: the one the customer was taken from while
    // the box shows its number, else the card holding the typed number now.
    const CardHistory::Holder card = CardHistory::forBox(db, a.khkh.trimmed(), a.card);
    const std::pair<const char *, const QString *> texts[] = {
        {"khkh", &a.khkh}, {"khmc", &a.khmc}, {"tell", &a.tell}, {"addr", &a.addr}, {"xb", &a.xb},
        {"fylx", &a.fylx}, {"jsbh", &a.jsbh}, {"jsxm", &a.jsxm}, {"sfjs", &a.sfjs}, {"fdmc", &a.fdmc}};
    auto bindFields = [&](Query &q) {
        for (const auto &[name, value] : texts) q.bind(QString::fromLatin1(name), value->trimmed());
        q.bind(QStringLiteral("yysj"), when).bind(QStringLiteral("drq"), day).bind(QStringLiteral("czy"), operatorName);
        CardHistory::bindKey(q, QStringLiteral("fkbiid"), card);
    };

    db::Transaction tx(db);
    SaveResult out;
    if (a.iid != 0) {
        if (StaleSave::lockedRow(db, tx, QStringLiteral("x_yyb"), a.iid) == 0)
            return refused(QStringLiteral("此预约已被其他工作站删除，不能修改！"));
        if (changedSince(db, a)) return refused(StaleSave::refusal(a.iid, QStringLiteral("预约") + a.djh));
        // The row itself, not whatever now carries its number.
        Query up(db, QStringLiteral("update x_yyb set khkh = :khkh, khmc = :khmc, tell = :tell, addr = :addr, xb = :xb, "
                                    "fylx = :fylx, yysj = :yysj, drq = :drq, jsbh = :jsbh, jsxm = :jsxm, czy = :czy, "
                                    "sfjs = :sfjs, fdmc = :fdmc, fkbiid = :fkbiid where iid = :iid"));
        bindFields(up);
        up.bind(QStringLiteral("iid"), a.iid).exec();
        out.modified = true;
        out.number = a.djh;
    } else {
        out.number = DocumentNumbers::storeNew(db, DocumentNumbers::Kind::Appointment, a.djh, operatorId,
                                               [&](const QString &number) {
            Query ins(db, QStringLiteral("insert into x_yyb(djh, khkh, khmc, tell, addr, xb, fylx, yysj, drq, jsbh, "
                                         "jsxm, czy, sfjs, fdmc, fkbiid) values(:djh, :khkh, :khmc, :tell, :addr, :xb, "
                                         ":fylx, :yysj, :drq, :jsbh, :jsxm, :czy, :sfjs, :fdmc, :fkbiid)"));
            bindFields(ins);
            ins.bind(QStringLiteral("djh"), number).exec();
        });
    }
    tx.commit();
    return out;
}

void remove(db::Database &db, qint64 iid)
{
    Query(db, QStringLiteral("delete from x_yyb where iid = :iid")).bind(QStringLiteral("iid"), iid).exec();
}

Appointment fromRow(const Row &row)
{
    Appointment a;
    a.iid = row.value(QStringLiteral("iid")).toLongLong();
    a.djh = row.value(QStringLiteral("djh"));
    a.khkh = row.value(QStringLiteral("khkh"));
    a.khmc = row.value(QStringLiteral("khmc"));
    a.tell = row.value(QStringLiteral("tell"));
    a.addr = row.value(QStringLiteral("addr"));
    a.xb = row.value(QStringLiteral("xb"));
    a.fylx = row.value(QStringLiteral("fylx"));
    a.day = row.value(QStringLiteral("drq")).left(10);
    const QString when = row.value(QStringLiteral("yysj"));
    a.time = QTime::fromString(when.mid(11, 8), QStringLiteral("HH:mm:ss"));
    a.jsbh = row.value(QStringLiteral("jsbh"));
    a.jsxm = row.value(QStringLiteral("jsxm"));
    a.sfjs = row.value(QStringLiteral("sfjs"));
    a.fdmc = row.value(QStringLiteral("fdmc"));
    a.card = CardHistory::ofRow(row.toVariantMap(), QStringLiteral("khkh"));
    a.opened = row;
    return a;
}

}
