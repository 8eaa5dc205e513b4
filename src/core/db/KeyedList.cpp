#include "core/db/KeyedList.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"

#include <stdexcept>

namespace db {

KeyedList::KeyedList(Database &db, QStringList parts, QList<Key> keys, Binder bind)
    : db_(&db), parts_(std::move(parts)), keys_(std::move(keys)), bind_(std::move(bind))
{
    if (parts_.isEmpty() || keys_.isEmpty()) throw std::logic_error("a keyed list needs a statement and an order");
}

QStringList KeyedList::byDay(const QString &select, const QString &column, const QDate &from, const QDate &to)
{
    const qint64 days = from.daysTo(to) + 1;
    if (days < 1 || days > MergedDays) return {select};
    QStringList parts;
    for (QDate d = from; d <= to; d = d.addDays(1))
        parts << select + QStringLiteral(" and %1 = '%2'").arg(column, d.toString(Qt::ISODate));
    return parts;
}

QString KeyedList::orderBy(bool byField) const
{
    QStringList terms;
    for (const Key &k : keys_) {
        const QString e = byField ? k.field : k.code ? db_->dialect().orderByCode(k.column) : k.column;
        terms << (k.descending ? e + QStringLiteral(" desc") : e);
    }
    return terms.join(QStringLiteral(", "));
}

// The rows after `last` in the list's order. Keys that never hold null and
// share one direction compare as one row value, which both engines walk an
// index by; otherwise key by key, null where each engine sorts it.
QString KeyedList::afterCondition(const Row &last, QList<QPair<QString, QString>> &values) const
{
    const Dialect &d = db_->dialect();
    auto value = [&](const Key &k) {
        const QString name = QStringLiteral("after%1").arg(values.size());
        values.append({name, last.value(k.field)});
        const QString p = u':' + name;
        return k.code ? d.orderByCode(p) : p;
    };
    auto expression = [&](const Key &k) { return k.code ? d.orderByCode(k.column) : k.column; };

    bool oneRow = true;
    for (const Key &k : keys_) oneRow = oneRow && !k.nullable && k.descending == keys_.first().descending;
    if (oneRow) {
        QStringList columns, given;
        for (const Key &k : keys_) {
            columns << expression(k);
            given << value(k);
        }
        const QString op = keys_.first().descending ? QStringLiteral(" < ") : QStringLiteral(" > ");
        if (keys_.size() == 1) return columns.first() + op + given.first();
        return u'(' + columns.join(QStringLiteral(", ")) + u')' + op + u'(' + given.join(QStringLiteral(", ")) + u')';
    }

    QStringList alternatives, equal;
    for (const Key &k : keys_) {
        const QString e = expression(k);
        const bool null = last.isNull(k.field);
        // Null comes after every value when it sorts first in a descending
        // order or last in an ascending one.
        const bool nullAfterValues = d.nullsSortFirst() == k.descending;
        QString beyond;
        if (null) beyond = nullAfterValues ? QString() : e + QStringLiteral(" is not null");
        else {
            beyond = e + (k.descending ? QStringLiteral(" < ") : QStringLiteral(" > ")) + value(k);
            if (k.nullable && nullAfterValues) beyond = u'(' + beyond + QStringLiteral(" or ") + e + QStringLiteral(" is null)");
        }
        if (!beyond.isEmpty()) {
            QStringList terms = equal;
            terms << beyond;
            alternatives << u'(' + terms.join(QStringLiteral(" and ")) + u')';
        }
        equal << (null ? e + QStringLiteral(" is null") : e + QStringLiteral(" = ") + value(k));
    }
    if (alternatives.isEmpty()) return QStringLiteral("1 = 0");
    QString condition = u'(' + alternatives.join(QStringLiteral(" or ")) + u')';
    // The first key bounded on its own, where an index walk starts; not when
    // the rows after hold nulls there.
    const Key &first = keys_.first();
    if (!last.isNull(first.field) && (!first.nullable || d.nullsSortFirst() != first.descending))
        condition = expression(first) + (first.descending ? QStringLiteral(" <= ") : QStringLiteral(" >= ")) + value(first)
                    + QStringLiteral(" and ") + condition;
    return condition;
}

std::unique_ptr<Query> KeyedList::after(const Row &last, int limit) const
{
    QList<QPair<QString, QString>> values;
    const QString after = last.isEmpty() ? QString() : QStringLiteral(" and ") + afterCondition(last, values);
    const QString inner = QStringLiteral(" order by ") + orderBy(false);
    QString sql;
    if (parts_.size() == 1) {
        sql = parts_.first() + after + inner;
    } else {
        // Each part in order, merged: the engines then merge the parts'
        // index walks instead of sorting them all.
        QStringList each;
        for (const QString &part : parts_)
            each << QStringLiteral("select * from (%1%2%3) part%4").arg(part, after, inner).arg(each.size());
        sql = QStringLiteral("select * from (") + each.join(QStringLiteral(" union all ")) + QStringLiteral(") parts order by ")
              + orderBy(true);
    }
    if (limit >= 0) sql += QStringLiteral(" limit %1").arg(limit);
    auto q = std::make_unique<Query>(*db_, sql);
    if (bind_) bind_(*q);
    for (const auto &[name, v] : values) q->bind(name, v);
    q->exec();
    return q;
}

Rows KeyedList::rest(const Row &last) const
{
    const auto q = after(last, -1);
    return fetchRows(*q);
}

}
