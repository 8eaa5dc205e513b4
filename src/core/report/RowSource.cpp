#include "core/report/RowSource.h"

#include "core/Money.h"
#include "core/db/Query.h"

#include <QAbstractItemModel>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace report {

namespace {

// A numeric cell as exact decimal text without the engine's padding zeros.
// Most cells of a long list come as a short plain decimal already, and are
// trimmed as text; anything else (an exponent, more than four decimals, leading
// zeros, a double's binary noise) is read as Money and written back.
QString plainDecimal(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = n > 0 && text.at(0) == u'-' ? 1 : 0;
    const qsizetype intStart = i;
    while (i < n && text.at(i) >= u'0' && text.at(i) <= u'9') ++i;
    const qsizetype intDigits = i - intStart;
    qsizetype decimals = 0;
    if (i < n && text.at(i) == u'.') {
        ++i;
        while (i + decimals < n && text.at(i + decimals) >= u'0' && text.at(i + decimals) <= u'9') ++decimals;
        i += decimals;
    }
    const bool plain = i == n && intDigits > 0 && intDigits <= 14 && decimals <= 4 &&
                       (intDigits == 1 || text.at(intStart) != u'0') && (decimals > 0 || text.back() != u'.');
    if (!plain) return Money::fromDbText(text).toPlainString();
    qsizetype keep = n;
    if (decimals > 0) {
        while (text.at(keep - 1) == u'0') --keep;
        if (text.at(keep - 1) == u'.') --keep;
    }
    if (keep == 2 && intStart == 1 && text.at(1) == u'0') return QStringLiteral("0");
    return keep == n ? text : text.left(keep);
}

} // namespace

RecordRows::RecordRows(const QList<QVariantMap> &rows)
{
    for (const QVariantMap &r : rows) append(r);
}

int RecordRows::fieldIndex(const QString &lowerName)
{
    auto it = positions_.constFind(lowerName);
    if (it != positions_.constEnd()) return *it;
    fields_ << lowerName;
    return *positions_.insert(lowerName, int(fields_.size()) - 1);
}

void RecordRows::append(const QVariantMap &row)
{
    QVariantList cells(fields_.size());
    for (auto it = row.begin(); it != row.end(); ++it) {
        const int i = fieldIndex(it.key().toLower());
        if (i >= cells.size()) cells.resize(i + 1);
        cells[i] = it.value();
    }
    rows_.append(cells);
}

RecordRows RecordRows::fromQuery(db::Query &q)
{
    RecordRows out;
    // Names and types once per statement; each row is then read by position.
    const QSqlRecord rec = q.raw().record();
    QList<int> positions;
    QList<bool> numeric;
    for (int i = 0; i < rec.count(); ++i) {
        positions << out.fieldIndex(rec.fieldName(i).toLower());
        const int type = rec.field(i).metaType().id();
        numeric << (type == QMetaType::Double || type == QMetaType::Float);
    }
    const int count = int(positions.size());
    while (q.next()) {
        QVariantList cells(out.fields_.size());
        for (int i = 0; i < count; ++i) {
            QVariant v = q.value(i);
            // Engines hand numeric columns over as text or double; keep the
            // exact decimal and drop the engine's padding zeros.
            if (numeric[i] && !v.isNull()) v = plainDecimal(v.toString());
            cells[positions[i]] = std::move(v);
        }
        out.rows_.append(std::move(cells));
    }
    return out;
}

QVariant RecordRows::value(int row, const QString &field) const
{
    if (row < 0 || row >= rows_.size()) return {};
    const int i = positions_.value(field.toLower(), -1);
    const QVariantList &cells = rows_.at(row);
    return i >= 0 && i < cells.size() ? cells.at(i) : QVariant();
}

QList<QVariantMap> RecordRows::maps() const
{
    QList<QVariantMap> out;
    out.reserve(rows_.size());
    for (const QVariantList &cells : rows_) {
        QVariantMap m;
        // A field the row was never given stays out of its map.
        for (int i = 0; i < cells.size(); ++i)
            if (cells.at(i).isValid()) m.insert(fields_.at(i), cells.at(i));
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
