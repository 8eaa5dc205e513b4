#pragma once

#include "core/db/Rows.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {

class Query;

// The rows of a long list as a grid shows them: the first screenful at once,
// the rest as the view scrolls down to them (or all, for an export), each read
// by column position. Totals of such a list come from the database's own sum().
class RowsModel : public QAbstractTableModel {
public:
    struct Column {
        QString field; // column of the query, any case
        QString title;
        bool number = false; // amounts and quantities: exported as number cells
        bool money = false;  // shown as plain decimal text on both engines; a number cell
    };
    explicit RowsModel(const QList<Column> &columns, QObject *parent = nullptr);
    ~RowsModel() override;

    // Call before executing a statement the model will take: its result must
    // stay readable while other statements run (and prepared ones are freed).
    static void prepare(Query &query);
    // The rows after a first page, as a statement of their own, run only when
    // the reader gets past that page: given how many rows the first statement
    // gave and the last of them (by lower-case field name), an executed query
    // with the same columns, or none when there is nothing more.
    using Rest = std::function<std::unique_ptr<Query>(int firstRows, const Row &last)>;

    // Takes an executed query and shows its first rows.
    void show(std::unique_ptr<Query> query, Rest rest = {});
    void clear();
    // Reads every row not read yet.
    void fetchAll();
    // Every row of the list, read to its end first: a print holds them all.
    Rows allRows();
    // Every column of the query for grid row `r`, by lower-case name; empty outside.
    Row row(int r) const;
    QString text(int r, const QString &field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static constexpr int Batch = 200;

private:
    void read(int most);
    void finish();

    QList<Column> columns_;
    std::unique_ptr<Query> query_;
    QList<int> positions_; // of each grid column in the query; -1 when it has none
    std::shared_ptr<RowTable> rows_; // as read, as text
    int shown_ = 0;                  // of them the views know of
    Rest rest_;
    bool finishing_ = false;
};

}
