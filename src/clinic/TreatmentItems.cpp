/*
 * Keeps the drug and treatment items of y_ypb and serves their look-up and the add and modify
 * dialogs. What a dialog sends goes through check(), which reads the typed price into Money or
 * gives a refusal text, and only then reaches insert(). Adding refuses a name already stored,
 * while modifying deletes the rows of that name and inserts the item anew. Names are stored
 * trimmed and counted trimmed, so both sides compare the same spelling.
 */
#include "clinic/TreatmentItems.h"

#include "core/Money.h"
#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <optional>

using db::Query;

namespace TreatmentItems {

namespace {

// The checks both dialogs share; on success `price` holds the price.
QString check(const TreatmentItem &item, Money &price)
{
    if (item.lb.trimmed().isEmpty()) return QStringLiteral("类别不能为空！");
    if (item.sfdz.trimmed().isEmpty()) return QStringLiteral("是否打折不能为空！");
    if (item.ypmc.trimmed().isEmpty()) return QStringLiteral("药品名称不能为空！");
    const QString sfdz = item.sfdz.trimmed();
    if (sfdz != QStringLiteral("是") && sfdz != QStringLiteral("否")) return QStringLiteral("是否打折只能填是或否！");
    // A blank price box becomes "0" here, so the check and the reading below work on the same
    // text.
    const QString text = item.dj.trimmed().isEmpty() ? QStringLiteral("0") : item.dj.trimmed();
    if (const QString why = TypedNumber::refusal(TypedNumber::Kind::UnitPrice, text, QStringLiteral("单价")); !why.isEmpty())
        return why;
    // Dereferencing relies on refusal() having just accepted this very text; both calls must keep
    // using the same string and kind of number.
    price = *TypedNumber::readMoney(text);
    return QString();
}

void insert(db::Database &db, const TreatmentItem &item, Money price)
{
    Query(db, QStringLiteral("insert into y_ypb(lb, ypmc, yfyl, pyzjh, sfdz, dj) values(:lb, :ypmc, :yfyl, :pyzjh, :sfdz, :dj)"))
        .bind(QStringLiteral("lb"), item.lb.trimmed())
        .bind(QStringLiteral("ypmc"), item.ypmc.trimmed())
        .bind(QStringLiteral("yfyl"), item.yfyl.trimmed())
        .bind(QStringLiteral("pyzjh"), item.pyzjh.trimmed())
        .bind(QStringLiteral("sfdz"), item.sfdz.trimmed())
        .bind(QStringLiteral("dj"), price)
        .exec();
}

qint64 countByName(db::Database &db, const QString &ypmc)
{
    Query q(db, QStringLiteral("select count(*) as expr1001 from y_ypb where ypmc = :ypmc"));
    q.bind(QStringLiteral("ypmc"), ypmc.trimmed()).exec();
    return db::scalarInt(q);
}

} // namespace

Rows list(db::Database &db, const QString &typed)
{
    // An escape clause covers one like only, so it is appended after each of the two patterns.
    const QString like = db::Dialect::likeEscape();
    Query q(db, QStringLiteral("select * from y_ypb where ypmc like :ypmc") + like + QStringLiteral(" or pyzjh like :pyzjh") +
                    like + QStringLiteral(" order by lb, iid"));
    const QString p = db::likePrefix(typed.trimmed());
    q.bind(QStringLiteral("ypmc"), p).bind(QStringLiteral("pyzjh"), p).exec();
    Rows rows = fetchRows(q);
    rewriteColumn(rows, QStringLiteral("dj"), [](const QString &dj) { return Money::fromDbText(dj).toPlainString(); });
    return rows;
}

QStringList categories(db::Database &db)
{
    Query q(db, QStringLiteral("select distinct lb from y_ypb where lb is not null order by lb"));
    q.exec();
    QStringList out;
    while (q.next()) out << q.text(QStringLiteral("lb"));
    return out;
}

QString add(db::Database &db, const TreatmentItem &item)
{
    Money price;
    const QString refusal = check(item, price);
    if (!refusal.isEmpty()) return refusal;
    if (countByName(db, item.ypmc) > 0) return QStringLiteral("存在相同的药品名称，不能再保存！");
    insert(db, item, price);
    return QString();
}

QString modify(db::Database &db, const TreatmentItem &item)
{
    Money price;
    const QString refusal = check(item, price);
    if (!refusal.isEmpty()) return refusal;
    // Delete and insert share one transaction, so that a failed insert does not cost the stored
    // item. A name that no row has yet skips the delete and is simply inserted.
    db::Transaction tx(db);
    if (countByName(db, item.ypmc) > 0)
        Query(db, QStringLiteral("delete from y_ypb where ypmc = :ypmc")).bind(QStringLiteral("ypmc"), item.ypmc.trimmed()).exec();
    insert(db, item, price);
    tx.commit();
    return QString();
}

void remove(db::Database &db, const QString &ypmc)
{
    // Matches the name as passed, untrimmed, and deletes every row that carries it.
    Query(db, QStringLiteral("delete from y_ypb where ypmc = :ypmc")).bind(QStringLiteral("ypmc"), ypmc).exec();
}

}
