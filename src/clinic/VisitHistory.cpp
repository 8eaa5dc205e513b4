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

QDate dateOf(const QString &text)
{
    const QDate d = Dates::parse(text.trimmed());
    if (!d.isValid()) throw RecordError(QStringLiteral("“%1”不是有效的日期").arg(text));
    return d;
}

} // namespace

Lines visits(db::Database &db, const QString &recordNumber, const QString &card, const QString &from,
             const QString &to)
{
    QString where = QStringLiteral(" where (khkh = :t0 or khkh = :t1)");
    QDate d0, d1;
    if (!from.isEmpty()) {
        d0 = dateOf(from);
        where += QStringLiteral(" and dxhrq >= :rq0");
    }
    if (!to.isEmpty()) {
        d1 = dateOf(to);
        where += QStringLiteral(" and dxhrq <= :rq1");
    }
    auto bind = [&](Query &q) {
        q.bind(QStringLiteral("t0"), recordNumber).bind(QStringLiteral("t1"), card);
        if (d0.isValid()) q.bind(QStringLiteral("rq0"), d0);
        if (d1.isValid()) q.bind(QStringLiteral("rq1"), d1);
    };
    Lines out;
    Query q(db, QStringLiteral("select * from xhpzh") + where + QStringLiteral(" order by xhpzhid"));
    bind(q);
    q.exec();
    out.rows = readRecordRows(q);
    const db::Dialect &d = db.dialect();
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

std::shared_ptr<const db::KeyedList> openHistory(db::Database &db, const QString &card, const QString &from,
                                                 const QString &to)
{
    if (from.isEmpty() || to.isEmpty()) throw RecordError(QStringLiteral("日期不能为空！"));
    const QDate d0 = dateOf(from), d1 = dateOf(to);
    // What the history shows, not every column of a charge line: a year of a
    // regular's lines is read whole.
    QString sql = QStringLiteral("select xhpzhid, khkh, khmc, xmmc, cpbz, sl, dj, xhje, yhje, yhhje, kzk, xhrq, dxhrq from xhpzh "
                                 "where dxhrq >= :rq0 and dxhrq <= :rq1");
    if (!card.isEmpty()) sql += QStringLiteral(" and khkh = :khkh");
    return std::make_shared<db::KeyedList>(
        db, QStringList{sql},
        QList<db::KeyedList::Key>{{.column = QStringLiteral("xhrq"), .field = QStringLiteral("xhrq"), .nullable = true},
                                  {.column = QStringLiteral("xhpzhid"), .field = QStringLiteral("xhpzhid")}},
        [d0, d1, card](Query &q) {
            q.bind(QStringLiteral("rq0"), d0).bind(QStringLiteral("rq1"), d1);
            if (!card.isEmpty()) q.bind(QStringLiteral("khkh"), card);
        });
}

QList<QVariantMap> history(db::Database &db, const QString &card, const QString &from, const QString &to)
{
    return readRecordRows(*openHistory(db, card, from, to)->after(Row(), -1));
}

} // namespace VisitHistory
