/*
 * Lists the card-consumption ledger for a span of days and whatever other conditions are filled
 * in, and adds up its gross and discounted amounts. The query method turns the filter into a where
 * clause and binds the same conditions a second time by name, so the two passes must stay in step.
 * Dates are checked before any SQL runs. A voucher number from the listed rows is what leads to
 * its bill lines, and the walk-in correction is a separate write that the listing does not start.
 */
#include "settlement/BusinessQuery.h"

#include "core/Dates.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"

#include <QDate>

namespace BusinessQuery {

namespace {

QDate dateOf(const QString &text)
{
    const QDate d = Dates::parse(text.trimmed());
    if (!d.isValid()) throw Refused(QStringLiteral("'%1' 不是有效的日期").arg(text));
    return d;
}

}

QString walkInCard()
{
    return QStringLiteral("0000");
}

void correctWalkInRows(db::Database &server)
{
    // Only xye decides which rows are touched: a row whose xye is already 0 keeps its yye,
    // whatever that holds.
    db::Query(server, QStringLiteral("update xhpzhhz set xye = 0, yye = 0 where khkh = :khkh and xye <> 0"))
        .bind(QStringLiteral("khkh"), walkInCard())
        .exec();
}

Result query(db::Database &server, Filter f)
{
    if (f.from.trimmed().isEmpty() || f.to.trimmed().isEmpty()) throw Refused(QStringLiteral("日期不能为空！"));
    const QDate from = dateOf(f.from), to = dateOf(f.to);
    // The filter is a copy, so this replaces a typed card for this query alone. The card is then
    // not empty and the plain khkh condition below applies.
    if (f.kind == CardKind::WalkIn) f.card = walkInCard();
    const QString card = f.card.trimmed();

    // Both end days are included. A start later than the end is not refused and simply finds
    // nothing.
    QString where = QStringLiteral(" where drq >= :d1 and drq <= :d2");
    // A typed card wins over the walk-in exclusion, so the two khkh conditions never occur
    // together.
    if (!card.isEmpty()) where += QStringLiteral(" and khkh = :khkh");
    else if (f.kind == CardKind::StoredValue) where += QStringLiteral(" and khkh <> :walkin");
    if (f.kind == CardKind::StoredValue) where += QStringLiteral(" and sfcsk = :no");
    if (f.kind == CardKind::CountCard) where += QStringLiteral(" and sfcsk = :yes");
    const db::PrefixMatch technician(QStringLiteral("jsxm"), f.technician.trimmed());
    where += technician.andCondition();
    const QString all = QStringLiteral("所有");
    if (f.branch != all) where += QStringLiteral(" and fd = :fd");

    // Each test here repeats one made while building the clause. A condition added above needs its
    // binding here under the same test, or the SQL and its values no longer match.
    auto bindAll = [&](db::Query &q) {
        q.bind(QStringLiteral("d1"), from).bind(QStringLiteral("d2"), to);
        if (!card.isEmpty()) q.bind(QStringLiteral("khkh"), card);
        else if (f.kind == CardKind::StoredValue) q.bind(QStringLiteral("walkin"), walkInCard());
        if (f.kind == CardKind::StoredValue) q.bind(QStringLiteral("no"), QStringLiteral("否"));
        if (f.kind == CardKind::CountCard) q.bind(QStringLiteral("yes"), QStringLiteral("是"));
        technician.bind(q);
        if (f.branch != all) q.bind(QStringLiteral("fd"), f.branch);
    };

    Result r;
    // The operator of a voucher is stored in jsr; czy is left empty by every writer.
    db::Query list(server, QStringLiteral("select iid, xhpzh, khkh, khmc, xhje, kzk, yhhje, yye, xye, sfcsk, drq, "
                                          "jsr as czy from xhpzhhz") +
                               where + QStringLiteral(" order by xhpzh, iid"));
    bindAll(list);
    list.exec();
    r.rows = std::make_shared<report::RecordRows>(report::RecordRows::fromQuery(list));

    // The totals add the figures the list shows, each to the fen.
    const int gross = r.rows->column(QStringLiteral("xhje")), discounted = r.rows->column(QStringLiteral("yhhje"));
    for (int i = 0; i < r.rows->rowCount(); ++i) {
        // Rounding comes before adding: two rows of 1.004 total 2.00, where rounding their sum
        // would give 2.01.
        r.gross += RoundToDecimals(Money::fromDbText(r.rows->at(i, gross).toString()), 2);
        r.discounted += RoundToDecimals(Money::fromDbText(r.rows->at(i, discounted).toString()), 2);
    }
    return r;
}

std::shared_ptr<report::RecordRows> details(db::Database &server, const QString &voucher)
{
    db::Query q(server, QStringLiteral("select bz, xmmcbz, dw, zkd, sl, yfhdj, zkhje, khkh, jzsj, jzr "
                                       "from ftxhmxb where reallsh = :lsh order by iid"));
    q.bind(QStringLiteral("lsh"), voucher).exec();
    return std::make_shared<report::RecordRows>(report::RecordRows::fromQuery(q));
}

}
