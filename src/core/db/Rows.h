#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Query;

// The column names of one result, lower-case, found through an index built
// once and shared by every row read from it.
class RowColumns {
public:
    explicit RowColumns(QStringList lowerNames);
    const QStringList &names() const { return names_; }
    int count() const { return int(names_.size()); }
    // -1 when the result has no such column.
    int indexOf(const QString &lowerName) const { return index_.value(lowerName, -1); }

private:
    QStringList names_;
    QHash<QString, int> index_;
};

// The cells of a result as the text the screens show, row after row in flat
// blocks of rows: each a buffer of characters and the end of each cell in it.
// A block is never moved once full, so a long read copies no earlier rows, and
// blocks of this size come from the memory the last list gave back.
class RowTable {
public:
    explicit RowTable(std::shared_ptr<const RowColumns> columns);
    // The names of `q`'s columns, lower-case.
    static std::shared_ptr<const RowColumns> columnsOf(const Query &q);

    const RowColumns &columns() const { return *columns_; }
    const std::shared_ptr<const RowColumns> &sharedColumns() const { return columns_; }
    int rowCount() const { return rows_; }
    QStringView cell(int row, int column) const;
    bool isNull(int row, int column) const { return blockOf(row).ends[index(row, column)] & NullBit; }
    QString text(int row, int column) const;

    // The next cell, row after row; a row is complete with its last column.
    void append(QStringView text, bool null = false);
    // The row the query stands on, every cell as Query::text() gives it.
    void appendRow(const Query &q);
    static constexpr int BlockRows = 4096;

private:
    static constexpr quint32 NullBit = 0x80000000u;
    struct Block {
        QString chars;
        std::vector<quint32> ends; // per cell; the top bit marks a null
    };
    const Block &blockOf(int row) const { return blocks_[size_t(row / BlockRows)]; }
    size_t index(int row, int column) const
    {
        return size_t(row % BlockRows) * size_t(columns_->count()) + size_t(column);
    }
    static quint32 startOf(const Block &b, size_t i) { return i ? b.ends[i - 1] & ~NullBit : 0; }
    void startBlock();
    static void put(Block &b, QStringView text, bool null);
    static void putUtf8(Block &b, const char *bytes, int length);

    std::shared_ptr<const RowColumns> columns_;
    std::vector<Block> blocks_;
    int rows_ = 0;
};

} // namespace db

// A row read for a grid or a pick list: every column as the text the screens
// show, by lower-case column name. Rows of one result share their store and
// their names; a row changed after reading gets a store of its own.
class Row;
using Rows = QList<Row>;

class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const db::RowTable> table, int row) : table_(std::move(table)), row_(row) {}
    Row(std::initializer_list<std::pair<QString, QString>> cells);

    // The text of the column; `fallback` when the row has no such column.
    QString value(const QString &column, const QString &fallback = QString()) const;
    // Read only: a const result, so that `row["x"] = ...` does not compile; insert() sets.
    const QString operator[](const QString &column) const { return value(column); }
    bool contains(const QString &column) const { return table_ && table_->columns().indexOf(column) >= 0; }
    bool isNull(const QString &column) const;
    bool isEmpty() const { return !table_ || table_->columns().count() == 0; }
    qsizetype size() const { return table_ ? table_->columns().count() : 0; }
    // Column names in the result's order.
    QStringList keys() const { return table_ ? table_->columns().names() : QStringList(); }

    // Every column, for layers that take a map.
    QVariantMap toVariantMap() const;

    // Sets a column's text, adding the column when the row has none of it.
    void insert(const QString &column, const QString &text);

    bool operator==(const Row &other) const;

private:
    friend void rewriteColumn(Rows &, const QString &, const std::function<QString(const QString &)> &);
    std::shared_ptr<const db::RowTable> table_;
    int row_ = 0;
};

// Reads all remaining rows of an executed query.
Rows fetchRows(db::Query &q);

// Every row's `column` shown another way (an amount, points), into one new
// store for all of them; rows without the column stay as they are.
void rewriteColumn(Rows &rows, const QString &column, const std::function<QString(const QString &)> &shown);
