#include "core/report/RowSource.h"

#include "core/Money.h"
#include "core/db/Query.h"

#include <QAbstractItemModel>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace report {

RecordRows::RecordRows(const QList<QVariantMap> &rows)
{
    for (const QVariantMap &r : rows) append(r);
}

void RecordRows::append(const QVariantMap &row)
{
    QHash<QString, QVariant> h;
    for (auto it = row.begin(); it != row.end(); ++it) h.insert(it.key().toLower(), it.value());
    rows_.append(h);
}

RecordRows RecordRows::fromQuery(db::Query &q)
{
    RecordRows out;
    // Names and types once per statement; each row is then read by position.
    const QSqlRecord rec = q.raw().record();
    QStringList names;
    QList<bool> numeric;
    for (int i = 0; i < rec.count(); ++i) {
        names << rec.fieldName(i).toLower();
        const int type = rec.field(i).metaType().id();
        numeric << (type == QMetaType::Double || type == QMetaType::Float);
    }
    const int count = int(names.size());
    while (q.next()) {
        QHash<QString, QVariant> h;
        h.reserve(count);
        for (int i = 0; i < count; ++i) {
            QVariant v = q.value(i);
            // Engines hand numeric columns over as text or double; keep the
            // exact decimal and drop the engine's padding zeros.
            if (numeric[i] && !v.isNull()) v = Money::fromDbText(v.toString()).toPlainString();
            h.insert(names[i], v);
        }
        out.rows_.append(h);
    }
    return out;
}

QVariant RecordRows::value(int row, const QString &field) const
{
    if (row < 0 || row >= rows_.size()) return {};
    return rows_.at(row).value(field.toLower());
}

QList<QVariantMap> RecordRows::maps() const
{
    QList<QVariantMap> out;
    for (const auto &h : rows_) {
        QVariantMap m;
        for (auto it = h.begin(); it != h.end(); ++it) m.insert(it.key(), it.value());
        out.append(m);
    }
    return out;
}

ModelRows::ModelRows(QAbstractItemModel *model) : model_(model), sql_(qobject_cast<QSqlQueryModel *>(model))
{
    while (model_->canFetchMore(QModelIndex())) model_->fetchMore(QModelIndex());
}

int ModelRows::rowCount() const
{
    return model_->rowCount();
}

QVariant ModelRows::value(int row, const QString &field) const
{
    if (sql_) return sql_->record(row).value(field);
    const QString key = field.toLower();
    auto it = columns_.find(key);
    if (it == columns_.end()) {
        int found = -1;
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (model_->headerData(c, Qt::Horizontal).toString().toLower() == key) {
                found = c;
                break;
            }
        }
        it = columns_.insert(key, found);
    }
    if (*it < 0) return {};
    return model_->data(model_->index(row, *it));
}

} // namespace report
