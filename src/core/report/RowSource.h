#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QAbstractItemModel;
class QSqlQueryModel;
namespace db { class Query; }

namespace report {

// Rows a layout prints, in their order. Field names compare case-insensitively,
// as the database columns do.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, const QString &field) const = 0;
};

// Rows held in memory: fixtures, or the result of a query read once.
class RecordRows : public RowSource {
public:
    RecordRows() = default;
    explicit RecordRows(const QList<QVariantMap> &rows);
    void append(const QVariantMap &row);

    // Reads every remaining row of an executed query. Numeric columns are kept
    // as plain decimal text so that money is never summed in double.
    static RecordRows fromQuery(db::Query &q);

    int rowCount() const override { return rows_; }
    QVariant value(int row, const QString &field) const override;
    // A field's place, found once for a pass over every row; -1 when no row has it.
    int column(const QString &field) const { return positions_.value(field.toLower(), -1); }
    const QVariant &at(int row, int column) const { return cells_.at(qsizetype(row) * fields_.size() + column); }
    // Every row with lower-case field names.
    QList<QVariantMap> maps() const;

private:
    int fieldIndex(const QString &lowerName);
    // Names once, the cells of all rows in one list, a row's cells side by side:
    // a month of rows is read without a hash or a list per row.
    QStringList fields_;
    QHash<QString, int> positions_;
    QVariantList cells_;
    int rows_ = 0;
};

// The rows of an item model: a query model by its record's field names, any
// other model by its column titles.
class ModelRows : public RowSource {
public:
    explicit ModelRows(QAbstractItemModel *model);
    int rowCount() const override;
    QVariant value(int row, const QString &field) const override;

private:
    QAbstractItemModel *model_;
    QSqlQueryModel *sql_;
    mutable QHash<QString, int> columns_;
};

} // namespace report
