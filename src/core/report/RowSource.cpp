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
// The text is trimmed in place, so pass it as its only holder.
QString plainDecimal(QString text)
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
    text.truncate(keep);
    return text;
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
    // A new field widens every row held so far.
    const qsizetype width = fields_.size();
    if (rows_ > 0) {
        QVariantList wider;
        wider.reserve(qsizetype(rows_) * (width + 1));
        for (int r = 0; r < rows_; ++r) {
            for (qsizetype c = 0; c < width; ++c) wider << cells_.at(r * width + c);
            wider << QVariant();
        }
        cells_ = std::move(wider);
    }
    fields_ << lowerName;
    return *positions_.insert(lowerName, int(width));
}

void RecordRows::append(const QVariantMap &row)
{
    for (auto it = row.begin(); it != row.end(); ++it) fieldIndex(it.key().toLower());
    const qsizetype start = cells_.size();
    cells_.resize(start + fields_.size());
    for (auto it = row.begin(); it != row.end(); ++it) cells_[start + positions_.value(it.key().toLower())] = it.value();
    ++rows_;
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
    const qsizetype width = out.fields_.size();
    while (q.next()) {
        const qsizetype start = out.cells_.size();
        out.cells_.resize(start + width);
        for (int i = 0; i < count; ++i) {
            QVariant v = q.value(i);
            // Engines hand numeric columns over as text or double; keep the
            // exact decimal and drop the engine's padding zeros.
            if (numeric[i] && !v.isNull()) {
                QString text = v.toString();
                v.clear();
                v = plainDecimal(std::move(text));
            }
            out.cells_[start + positions[i]] = std::move(v);
        }
        ++out.rows_;
    }
    return out;
}

QVariant RecordRows::value(int row, const QString &field) const
{
    if (row < 0 || row >= rows_) return {};
    const int i = positions_.value(field.toLower(), -1);
    return i >= 0 ? cells_.at(row * fields_.size() + i) : QVariant();
}

QList<QVariantMap> RecordRows::maps() const
{
    QList<QVariantMap> out;
    out.reserve(rows_);
    const qsizetype width = fields_.size();
    for (int r = 0; r < rows_; ++r) {
        QVariantMap m;
        // A field the row was never given stays out of its map.
        for (qsizetype c = 0; c < width; ++c)
            if (cells_.at(r * width + c).isValid()) m.insert(fields_.at(c), cells_.at(r * width + c));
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
