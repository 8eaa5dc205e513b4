#include "core/db/KeyedList.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QHash>

#include <algorithm>

#include <stdexcept>
#include <vector>

namespace db {

namespace {
// The integers of an engine's array text ("{7,-3}"), in order.
QList<qint64> integersOf(const QString &text)
{
    QList<qint64> out;
    out.reserve(text.size() / 4);
    qint64 value = 0;
    bool in = false, negative = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            value = value * 10 + (u - u'0');
            in = true;
        } else {
            if (in) out.append(negative ? -value : value);
            negative = u == u'-';
            value = 0;
            in = false;
        }
    }
    if (in) out.append(negative ? -value : value);
    return out;
}

// The same of an array that may hold nulls ("{7,NULL,-3}"), each null as
// `null`, which `nulls` marks.
QList<qint64> integersOf(const QString &text, std::vector<bool> &nulls)
{
    QList<qint64> out;
    out.reserve(text.size() / 4);
    nulls.clear();
    qint64 value = 0;
    bool in = false, negative = false, null = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            value = value * 10 + (u - u'0');
            in = true;
        } else if (u == u'N') {
            null = in = true;
        } else if (u == u',' || u == u'}') {
            if (in) {
                out.append(null ? 0 : negative ? -value : value);
                nulls.push_back(null);
            }
            value = 0;
            in = negative = null = false;
        } else if (u == u'-') {
            negative = true;
        }
    }
    return out;
}
} // namespace

KeyedList::KeyedList(Database &db, QStringList parts, QList<Key> keys, Binder bind, QStringList sums)
    : db_(&db), parts_(std::move(parts)), keys_(std::move(keys)), bind_(std::move(bind))
{
    if (parts_.isEmpty() || keys_.isEmpty()) throw std::logic_error("a keyed list needs a statement and an order");
    bool changes = false;
    for (const Key &k : keys_) changes = changes || k.changes;
    if (changes) readOrder(sums);
    else if (!sums.isEmpty()) readSums(sums);
}

QString KeyedList::allParts() const
{
    if (parts_.size() == 1) return parts_.first();
    QStringList each;
    for (const QString &part : parts_) each << QStringLiteral("select * from (%1) part%2").arg(part).arg(each.size());
    return each.join(QStringLiteral(" union all "));
}

// The ids in the list's order and the sums, of one moment of the rows. Every
// row passes here, through a sort of them all: it carries the ids alone, the
// amounts summed beside it (carried along, they would double the sort). Where
// the driver makes each row of a long read apart, the ids come as one value,
// and the sums with them from the same pass over the rows.
void KeyedList::readOrder(const QStringList &sums)
{
    Transaction together(*db_, Transaction::Kind::Reading);
    auto ids = std::make_shared<QList<qint64>>();
    const QString aggregate = db_->dialect().idsAggregate(QStringLiteral("s.iid"), orderBy(true));
    if (std::optional<QList<qint64>> sorted = sortedHere(sums)) {
        *ids = std::move(*sorted);
    } else if (aggregate.isEmpty()) {
        if (!sums.isEmpty()) readSums(sums);
        Query q(*db_, QStringLiteral("select s.iid from (%1) s order by %2").arg(allParts(), orderBy(true)));
        if (bind_) bind_(q);
        q.exec();
        while (q.next()) ids->append(q.integer(0));
    } else {
        const QVariant all = readSums(sums, {aggregate}).value(0);
        if (!all.isNull()) *ids = integersOf(all.toString());
    }
    together.commit();
    order_ = std::move(ids);
}

QVariantList KeyedList::readSums(const QStringList &sums, const QStringList &first)
{
    QStringList each = first;
    for (const QString &c : sums) each << db_->dialect().moneySum(QStringLiteral("s.") + c);
    Query q(*db_, QStringLiteral("select %1 from (%2) s").arg(each.join(QStringLiteral(", ")), allParts()));
    if (bind_) bind_(q);
    q.exec();
    totals_ = QList<Money>(sums.size());
    if (!q.next()) return QVariantList(first.size());
    const int from = int(first.size());
    for (int i = 0; i < sums.size(); ++i)
        if (!q.isNull(from + i)) totals_[i] = q.money(from + i);
    QVariantList firsts;
    for (int i = 0; i < from; ++i) firsts << q.value(i);
    return firsts;
}

// An order by an amount, then the rows' ids: the engine sends the ids
// and the amounts as whole numbers in the rows' own order, and they are
// sorted here. Its ordered aggregate sorts them at several times the cost of
// reading them (a fifth of a second for 200,000 cards), and an index of the
// amounts would cost every charge and top-up a new entry in each index of
// the row.
std::optional<QList<qint64>> KeyedList::sortedHere(const QStringList &sums)
{
    const Dialect &d = db_->dialect();
    if (keys_.size() != 2 || !keys_.first().amount || keys_.last().field != u"iid" || keys_.last().descending
        || d.idsAggregate(QStringLiteral("s.iid"), QString()).isEmpty())
        return std::nullopt;
    const Key &amount = keys_.first();
    // Rounded: SQLite keeps an amount as a double, where 0.57 * 10000 is
    // 5699.99...
    const QVariantList read = readSums(
        sums, {d.idsAggregate(QStringLiteral("s.iid"), QString()),
               d.idsAggregate(QStringLiteral("cast(round(s.%1 * %2) as bigint)").arg(amount.field).arg(Money::Scale), QString())});
    QList<qint64> sorted;
    if (read.value(0).isNull()) return sorted;
    const QList<qint64> ids = integersOf(read.value(0).toString());
    std::vector<bool> nulls;
    const QList<qint64> values = integersOf(read.value(1).toString(), nulls);
    if (values.size() != ids.size()) throw std::runtime_error("a list's order came with amounts missing");
    struct Entry {
        qint64 value;
        bool null;
        qint64 id;
    };
    std::vector<Entry> entries;
    entries.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) entries.push_back({values[i], nulls[size_t(i)], ids[i]});
    // Null is the smallest amount (Dialect::orderTerm); ties go by the id.
    const bool descending = amount.descending;
    std::sort(entries.begin(), entries.end(), [descending](const Entry &x, const Entry &y) {
        if (x.null != y.null || x.value != y.value) {
            const bool less = x.null != y.null ? x.null : x.value < y.value;
            return descending ? !less : less;
        }
        return x.id < y.id;
    });
    sorted.reserve(ids.size());
    for (const Entry &e : entries) sorted.append(e.id);
    return sorted;
}

// Pages are read by place (at()); a search of the ids is rare enough to be a scan.
qsizetype KeyedList::placeAfter(const Row &last) const
{
    if (last.isEmpty()) return 0;
    const qsizetype found = order_->indexOf(last.value(QStringLiteral("iid")).toLongLong());
    return found < 0 ? order_->size() : found + 1;
}

qsizetype KeyedList::size() const
{
    return order_ ? order_->size() : -1;
}

// The rows of the ids from `place` on, in the order read; a row deleted since,
// or no longer in the list, is left out.
std::unique_ptr<Query> KeyedList::at(qsizetype place, int limit) const
{
    if (!order_) throw std::logic_error("a list read by its keys has no places");
    const qsizetype from = qBound<qsizetype>(0, place, order_->size());
    const qsizetype to = limit < 0 ? order_->size() : qMin<qsizetype>(order_->size(), from + limit);
    QString ids = QStringLiteral("[");
    for (qsizetype i = from; i < to; ++i) {
        if (i > from) ids += u',';
        ids += QString::number(order_->at(i));
    }
    ids += u']';
    // The ids drive the join: each finds its row by the table's key.
    auto q = std::make_unique<Query>(*db_, QStringLiteral("select s.* from %1 o cross join (%2) s where s.iid = o.k order by o.n")
                                               .arg(db_->dialect().idsInOrder(QStringLiteral(":keyedids")), allParts()));
    if (bind_) bind_(*q);
    q->bind(QStringLiteral("keyedids"), ids);
    q->exec();
    return q;
}

std::vector<int> KeyedList::readFrom(qsizetype place, std::shared_ptr<RowTable> &into) const
{
    if (!order_) throw std::logic_error("a list read by its keys has no places");
    const qsizetype from = qBound<qsizetype>(0, place, order_->size());
    // Each id's place, in an array over the ids' range when they are dense
    // (a table's own keys mostly are), else by a hash.
    qint64 low = 0, high = -1;
    for (qsizetype i = from; i < order_->size(); ++i) {
        const qint64 id = order_->at(i);
        if (i == from || id < low) low = id;
        if (i == from || id > high) high = id;
    }
    const qsizetype count = order_->size() - from;
    const bool dense = count > 0 && high - low < 4 * qint64(count) + 64;
    std::vector<int> byId(dense ? size_t(high - low + 1) : 0, -1);
    QHash<qint64, int> byHash;
    for (qsizetype i = from; i < order_->size(); ++i) {
        if (dense) byId[size_t(order_->at(i) - low)] = int(i - from);
        else byHash.insert(order_->at(i), int(i - from));
    }
    const auto placeOf = [&](qint64 id) {
        if (dense) return id < low || id > high ? -1 : byId[size_t(id - low)];
        return byHash.value(id, -1);
    };

    Query q(*db_, QStringLiteral("select s.* from (%1) s").arg(allParts()));
    if (bind_) bind_(q);
    q.exec();
    if (!into) into = std::make_shared<RowTable>(RowTable::columnsOf(q));
    const int idColumn = into->columns().indexOf(QStringLiteral("iid"));
    if (idColumn < 0) throw std::logic_error("a list read by its keys has no iid");
    // Each row is kept as it comes and found by the id it holds; one added
    // since, or before `place`, has no place and is not shown.
    std::vector<int> rowAt(size_t(count), -1);
    while (q.next()) {
        const int row = into->rowCount();
        into->appendRow(q);
        bool ok = false;
        const int at = placeOf(into->cell(row, idColumn).toLongLong(&ok));
        if (ok && at >= 0) rowAt[size_t(at)] = row;
    }
    return rowAt;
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
        // Only a key that may hold null says where null goes: said of another,
        // it would keep PostgreSQL from walking the key's index.
        if (k.nullable) terms << db_->dialect().orderTerm(e, k.descending);
        else terms << (k.descending ? e + QStringLiteral(" desc") : e);
    }
    return terms.join(QStringLiteral(", "));
}

// The rows after `last` in the list's order. Keys that never hold null and
// share one direction compare as one row value, which both engines walk an
// index by; otherwise key by key, null as the smallest value.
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
        // Null, the smallest, comes after every value in a descending order.
        const bool nullAfterValues = k.descending;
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
        // The last key's equality bounds nothing: no value is bound for it.
        if (&k != &keys_.last()) equal << (null ? e + QStringLiteral(" is null") : e + QStringLiteral(" = ") + value(k));
    }
    if (alternatives.isEmpty()) return QStringLiteral("1 = 0");
    QString condition = u'(' + alternatives.join(QStringLiteral(" or ")) + u')';
    // The first key bounded on its own, where an index walk starts; not when
    // the rows after hold nulls there.
    const Key &first = keys_.first();
    if (!last.isNull(first.field) && (!first.nullable || !first.descending))
        condition = expression(first) + (first.descending ? QStringLiteral(" <= ") : QStringLiteral(" >= ")) + value(first)
                    + QStringLiteral(" and ") + condition;
    return condition;
}

std::unique_ptr<Query> KeyedList::after(const Row &last, int limit) const
{
    if (order_) return at(placeAfter(last), limit);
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
    if (!order_) {
        const auto q = after(last, -1);
        return fetchRows(*q);
    }
    std::shared_ptr<RowTable> table;
    const std::vector<int> rowAt = readFrom(placeAfter(last), table);
    Rows rows;
    rows.reserve(table->rowCount());
    for (const int r : rowAt)
        if (r >= 0) rows.append(Row(table, r));
    return rows;
}

}
