#pragma once

#include "core/db/Rows.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

class KeyedList;

// The rows of a long list as a grid shows them: the first screenful at once,
// then a page more each time the view scrolls down to the end of what it has
// (or all, for a print or an export), each page its own statement on the
// list's order, read to its end at once (KeyedList), so the list never holds
// the connection between the user's actions. Cells are read by column
// position. Totals of such a list come from the database's own sum().
class RowsModel : public QAbstractTableModel {
public:
    struct Column {
        QString field; // column of the query, any case
        QString title;
        bool number = false; // amounts and quantities: exported as number cells
        bool money = false;  // shown as money (GridMoney), exported as plain decimal text on both engines; a number cell
        bool unitPrice = false; // with money: shown and exported with the decimals it keeps (GridMoney::priceText)
    };
    explicit RowsModel(const QList<Column> &columns, QObject *parent = nullptr);
    ~RowsModel() override;

    // Shows the list's first page.
    void show(std::shared_ptr<const KeyedList> list);
    void clear();
    // Reads every row not read yet, by one statement run to its end.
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

    // A view that keeps asking is reading on (an export): its pages grow
    // to this many rows, so that a long read sends few statements.
    static constexpr int LargestPage = 6400;

private:
    // Reads a page of at most `most` rows (the rest when negative) into the store.
    void load(int most);
    // The views hear of the rows read since they last did.
    void reveal();

    QList<Column> columns_;
    std::shared_ptr<const KeyedList> list_;
    QList<int> positions_; // of each grid column in the query; -1 when it has none
    std::shared_ptr<RowTable> rows_; // as read, as text
    std::vector<int> stored_;        // the row of rows_ each grid row shows, in the list's order
    int shown_ = 0;                  // of them the views know of
    qsizetype place_ = 0;            // in a list whose order was read once: read up to here
    int page_ = Batch;               // rows the next page asks for
    bool more_ = false;              // the last page was full: the list may go on
};

}
