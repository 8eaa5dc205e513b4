/*
 * Turns one filter into a where clause on xhpzh and uses it twice: for a totals query that runs at
 * once and for a keyed list that reads its rows on demand. where() gathers the SQL and its values
 * together and bindAll() replays them, so totals and rows select by the same conditions. run() is
 * open() with the list read to its end. fillReceipt() takes another path: it reads one voucher's
 * header and lines from the server and hands them to TreatmentReceipt to fill the local database.
 */
#include "clinic/ChargeDetailQuery.h"

#include "clinic/TreatmentCharge.h"
#include "clinic/TreatmentReceipt.h"
#include "core/Dates.h"
#include "core/db/Dialect.h"
#include "core/db/KeyedList.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"

using db::Query;

namespace ChargeDetailQuery {

namespace {

// open() turns blank boxes away before this runs, so a throw here means text that Dates::parse
// cannot read. The message quotes the text untrimmed, as it was typed.
QDate dateOf(const QString &text)
{
    const QDate d = Dates::parse(text.trimmed());
    if (!d.isValid()) throw std::runtime_error(QStringLiteral("“%1”不是有效的日期").arg(text).toStdString());
    return d;
}

// The clause with everything needed to bind it. A placeholder added to sql needs its value in
// texts, technician or the two days, or the statement runs with a parameter unbound.
struct Where {
    QString sql;
    QList<QPair<QString, QString>> texts;
    db::PrefixMatch technician{QString(), QString()};
    QDate from, to;
};

// A typed card takes the place of the walk-in exclusion but not of the card-flag test: card "0000"
// with kind StoredValue gives khkh = "0000" and sfcsk = "否". Parameter names must stay distinct,
// as the values are bound by name.
Where where(const Filter &f)
{
    Where w;
    w.from = dateOf(f.from);
    w.to = dateOf(f.to);
    // Both ends are included, so the same day in both boxes selects that one day.
    w.sql = QStringLiteral(" where dxhrq >= :d0 and dxhrq <= :d1");
    const QString card = f.card.trimmed();
    if (!card.isEmpty()) {
        w.sql += QStringLiteral(" and khkh = :khkh");
        w.texts << qMakePair(QStringLiteral("khkh"), card);
    } else if (f.kind == CardKind::StoredValue) {
        // Without a card typed, the stored-value kind leaves out the lines charged under "0000",
        // which would otherwise come in wherever their flag is "否".
        w.sql += QStringLiteral(" and khkh <> :walkin");
        w.texts << qMakePair(QStringLiteral("walkin"), QStringLiteral("0000"));
    }
    w.technician = db::PrefixMatch(QStringLiteral("jsxm"), f.technician.trimmed());
    w.sql += w.technician.andCondition();
    if (f.branch.trimmed() != QStringLiteral("所有")) {
        w.sql += QStringLiteral(" and fd = :fd");
        w.texts << qMakePair(QStringLiteral("fd"), f.branch.trimmed());
    }
    if (f.state.trimmed() != QStringLiteral("所有")) {
        w.sql += QStringLiteral(" and xhzt = :xhzt");
        w.texts << qMakePair(QStringLiteral("xhzt"), f.state.trimmed());
    }
    // All and WalkIn add no flag test; WalkIn is narrowed by its card number alone.
    if (f.kind == CardKind::StoredValue || f.kind == CardKind::CountCard) {
        w.sql += QStringLiteral(" and sfcsk = :sfcsk");
        w.texts << qMakePair(QStringLiteral("sfcsk"),
                             f.kind == CardKind::CountCard ? QStringLiteral("是") : QStringLiteral("否"));
    }
    return w;
}

// Needed for every statement that ends in w.sql, whatever columns it selects.
void bindAll(Query &q, const Where &w)
{
    q.bind(QStringLiteral("d0"), w.from).bind(QStringLiteral("d1"), w.to);
    for (const auto &[name, value] : w.texts) q.bind(name, value);
    w.technician.bind(q);
}

} // namespace

Open open(db::Database &server, const Filter &given)
{
    // Checked ahead of where(), whose date conversion would answer a blank box with
    // std::runtime_error instead of ChargeRefused.
    if (given.from.trimmed().isEmpty() || given.to.trimmed().isEmpty())
        throw ChargeRefused(QStringLiteral("日期不能为空！"));
    Filter f = given;
    // Walk-ins are found by number, so this kind overrides whatever card was typed and where()
    // takes its card branch.
    if (f.kind == CardKind::WalkIn) f.card = QStringLiteral("0000");
    const Where w = where(f);

    Open r;
    // The totals of the whole list; the grid reads only the rows it shows.
    {
        const db::Dialect &d = server.dialect();
        Query s(server, QStringLiteral("select ") + d.moneySum(QStringLiteral("xhje")) + QStringLiteral(" as xhje, ")
                            + d.moneySum(QStringLiteral("yhhje")) + QStringLiteral(" as yhhje, sum(sl) as sl from xhpzh") + w.sql);
        bindAll(s, w);
        s.exec();
        if (s.next()) {
            r.totals.gross = s.money(QStringLiteral("xhje"));
            r.totals.net = s.money(QStringLiteral("yhhje"));
            // A sum over no lines is null in SQL, so an empty list shows a quantity of 0.
            r.totals.quantity = s.isNull(QStringLiteral("sl")) ? 0 : s.real(QStringLiteral("sl"));
        }
    }

    // A page of a range of days merges each day's lines as the index on
    // (day, code) keeps them, so it reads a page and not the range; a long
    // range is sorted whole, as the merge would cost more to plan than to sort.
    const QString select =
        QStringLiteral("select xhpzhid as iid, xhpzh, spbh, xmmc, xhgg, dw, sl, dj, xhje, yhje, yhhje, kzk, khkh, khmc, "
                       "dxhrq, jsr, klx, sfcsk, jsbh, jsxm, fdmc, xhzt, %1 as code from xhpzh")
            .arg(server.dialect().orderByCode(QStringLiteral("xhpzh")))
        + w.sql;
    // Several lines can share a voucher number, so xhpzhid follows it as the tie-breaker that
    // gives each line a fixed place in the order. The binder holds its own copy of w because the
    // list goes on reading after open() has returned.
    r.rows = std::make_shared<db::KeyedList>(
        server, db::KeyedList::byDay(select, QStringLiteral("dxhrq"), w.from, w.to),
        QList<db::KeyedList::Key>{{.column = QStringLiteral("xhpzh"), .field = QStringLiteral("code"), .code = true},
                                  {.column = QStringLiteral("xhpzhid"), .field = QStringLiteral("iid")}},
        [w](Query &q) { bindAll(q, w); });
    return r;
}

// Nothing has been read from the list yet, so rest() yields all of it. The totals come from their
// own query and are not added up from these rows.
Result run(db::Database &server, const Filter &f)
{
    const Open o = open(server, f);
    return {o.rows->rest(), o.totals};
}

// Only the flag "否" means stored value; any other text, an empty one included, prints the captions
// and plain counts of a count card.
void fillReceipt(db::Database &server, db::Database &local, const QString &number, const QString &lineCardFlag,
                 const ChargeContext &ctx)
{
    TreatmentReceipt::Header h;
    h.zdjh = number;
    h.gsmc = ctx.companyName;
    h.gsdh = ctx.companyPhone;
    h.gsdz = ctx.companyAddress;
    h.czy = ctx.operatorNameForRecords;
    const bool storedValue = lineCardFlag == QStringLiteral("否");
    const QString before = storedValue ? QStringLiteral("原余额:") : QStringLiteral("原余次数:");
    const QString after = storedValue ? QStringLiteral("现余额:") : QStringLiteral("现余次数:");

    // One header row is used, the one with the lowest iid. Without any, the customer fields stay
    // blank and the balances print from default Money values.
    Query v(server, QStringLiteral("select * from xhpzhhz where xhpzh = :n order by iid"));
    v.bind(QStringLiteral("n"), number).exec();
    Money yye, xye;
    if (v.next()) {
        yye = v.money(QStringLiteral("yye"));
        xye = v.money(QStringLiteral("xye"));
        h.khbh = v.text(QStringLiteral("khkh"));
        h.khmc = v.text(QStringLiteral("khmc"));
        h.drq = v.date(QStringLiteral("drq"));
        h.fkfs = v.text(QStringLiteral("klx"));
        h.bzsm = v.text(QStringLiteral("bzsm"));
    }
    // A count card's balance is a count, not an amount.
    h.yye = before + (storedValue ? yye.shown() : yye.toPlainString());
    h.xye = after + (storedValue ? xye.shown() : xye.toPlainString());

    // Lines print in the order of their ids, with the unit price from dj but the amount from
    // yhhje, the column open() totals as net.
    Query l(server, QStringLiteral("select spbh, xmmc, xhgg, dw, sl, dj, yhhje from xhpzh where xhpzh = :n order by xhpzhid"));
    l.bind(QStringLiteral("n"), number).exec();
    QList<TreatmentReceipt::Line> lines;
    while (l.next())
        lines << TreatmentReceipt::Line{l.text(QStringLiteral("spbh")),
                                        l.text(QStringLiteral("xmmc")),
                                        l.text(QStringLiteral("xhgg")),
                                        l.text(QStringLiteral("dw")),
                                        TreatmentCharge::plainNumber(l.real(QStringLiteral("sl"))),
                                        l.money(QStringLiteral("dj")).toPlainString(),
                                        l.money(QStringLiteral("yhhje"))};
    TreatmentReceipt::fill(local, h, lines);
}

}
