/*
 * Reads what was charged from the table xhpzh, in two ways. visits collects the lines of a record
 * number or a card and adds their sums, with either end of the date range optional. openHistory
 * needs both dates and describes the query as a keyed list, which history reads out into rows. The
 * overloads that take a typed card number first turn it into a holder through CardHistory.
 */
#include "clinic/VisitHistory.h"

#include "clinic/MedicalRecord.h"
#include "clinic/RecordRows.h"
#include "core/Dates.h"
#include "core/db/Database.h"
#include "core/db/KeyedList.h"
#include "core/db/Query.h"

using db::Query;

namespace VisitHistory {

namespace {

// Callers deal with empty text themselves, so what arrives here must be a date or the whole read
// stops with an error.
QDate dateOf(const QString &text)
{
    const QDate d = Dates::parse(text.trimmed());
    if (!d.isValid()) throw RecordError(QStringLiteral("“%1”不是有效的日期").arg(text));
    return d;
}

} // namespace

Lines visits(db::Database &db, const QString &recordNumber, const QString &card, const QString &from, const QString &to)
{
    return visits(db, recordNumber, CardHistory::ofNumber(db, card), from, to);
}

Lines visits(db::Database &db, const QString &recordNumber, const CardHistory::Holder &card, const QString &from,
             const QString &to)
{
    // A line charged to the record number is a walk-in's: it names no card.
    const CardHistory::Condition cards = CardHistory::rowsOf(db, card, QStringLiteral("khkh"));
    // The outer brackets keep the two alternatives together, so the date limits appended below
    // apply to both. Without them "and" would bind to the second alternative alone.
    QString where = QStringLiteral(" where ((khkh = :t0 and %1 is null) or %2)").arg(CardHistory::keyColumn(), cards.sql);
    QDate d0, d1;
    if (!from.isEmpty()) {
        d0 = dateOf(from);
        where += QStringLiteral(" and dxhrq >= :rq0");
    }
    if (!to.isEmpty()) {
        d1 = dateOf(to);
        where += QStringLiteral(" and dxhrq <= :rq1");
    }
    // Both queries share one where clause and so one set of values. A date is bound only if its
    // condition was appended: dateOf never returns an invalid date, so a valid one means just
    // that.
    auto bind = [&](Query &q) {
        q.bind(QStringLiteral("t0"), recordNumber);
        cards.bind(q);
        if (d0.isValid()) q.bind(QStringLiteral("rq0"), d0);
        if (d1.isValid()) q.bind(QStringLiteral("rq1"), d1);
    };
    Lines out;
    Query q(db, QStringLiteral("select * from xhpzh") + where + QStringLiteral(" order by xhpzhid"));
    bind(q);
    q.exec();
    out.rows = readRecordRows(q);
    const db::Dialect &d = db.dialect();
    // The database adds up the sums over the same conditions as the rows, so totals and list cover
    // the same lines.
    Query s(db, QStringLiteral("select ") + d.moneySum(QStringLiteral("xhje")) + QStringLiteral(" as a, ")
                    + d.moneySum(QStringLiteral("yhhje")) + QStringLiteral(" as b from xhpzh") + where);
    bind(s);
    s.exec();
    if (s.next()) {
        out.gross = s.money(QStringLiteral("a"));
        out.net = s.money(QStringLiteral("b"));
    }
    return out;
}

std::shared_ptr<const db::KeyedList> openHistory(db::Database &db, const CardHistory::Holder &card, const QString &from,
                                                 const QString &to)
{
    if (from.isEmpty() || to.isEmpty()) throw RecordError(QStringLiteral("日期不能为空！"));
    const QDate d0 = dateOf(from), d1 = dateOf(to);
    // What the history shows, not every column of a charge line: a year of a
    // regular's lines is read whole.
    QString sql = QStringLiteral("select xhpzhid, khkh, khmc, xmmc, cpbz, sl, dj, xhje, yhje, yhhje, kzk, xhrq, dxhrq from xhpzh "
                                 "where dxhrq >= :rq0 and dxhrq <= :rq1");
    // Stays empty when no card is asked for, and the list then covers every card. A holder with a
    // key but no number still narrows it.
    std::optional<CardHistory::Condition> mine;
    if (!card.number.isEmpty() || card.key) {
        mine = CardHistory::rowsOf(db, card, QStringLiteral("khkh"));
        sql += QStringLiteral(" and ") + mine->sql;
    }
    // Sorted by charge time, then by xhpzhid, which gives lines with the same time or none a fixed
    // order.
    return std::make_shared<db::KeyedList>(
        db, QStringList{sql},
        QList<db::KeyedList::Key>{{.column = QStringLiteral("xhrq"), .field = QStringLiteral("xhrq"), .nullable = true},
                                  {.column = QStringLiteral("xhpzhid"), .field = QStringLiteral("xhpzhid")}},
        [d0, d1, mine](Query &q) {
            // The dates and the card condition are captured as copies, since the list outlives
            // this call.
            q.bind(QStringLiteral("rq0"), d0).bind(QStringLiteral("rq1"), d1);
            if (mine) mine->bind(q);
        });
}

QList<QVariantMap> history(db::Database &db, const CardHistory::Holder &card, const QString &from, const QString &to)
{
    return readRecordRows(*openHistory(db, card, from, to)->after(Row(), -1));
}

QList<QVariantMap> history(db::Database &db, const QString &card, const QString &from, const QString &to)
{
    // An empty text must not be looked up as a card: the blank holder is what asks for every card.
    return history(db, card.isEmpty() ? CardHistory::Holder{} : CardHistory::ofNumber(db, card), from, to);
}

} // namespace VisitHistory
