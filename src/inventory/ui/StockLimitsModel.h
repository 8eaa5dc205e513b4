#pragma once

#include "inventory/StockQueries.h"

#include <QAbstractTableModel>

namespace db {
class Database;
class KeyedList;
}

// The stock rows of the limits dialog: a page at once and more as the grid
// scrolls, one typed record a row. A tick writes that row's mark and nothing
// else; a row set anew is read again alone.
class StockLimitsModel : public QAbstractTableModel {
public:
    enum Col { Mark, Code, Name, Spec, Unit, Quantity, Branch, Upper, Lower, Status, ColumnCount };
    static constexpr int Page = 200;

    StockLimitsModel(db::Database &server, QObject *parent = nullptr);

    // Lists the rows for `goods` anew, from the first page.
    void open(const QString &goods);
    const QString &goods() const { return goods_; }
    const StockQueries::LimitRow &at(int r) const { return rows_.at(r); }
    // Reads row `r` again from the table; false when it is gone.
    bool reread(int r);
    // Shows every loaded row with the mark the table now holds for all of them.
    void showAllMarked(bool marked);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    db::Database &server_;
    QString goods_;
    std::shared_ptr<const db::KeyedList> list_;
    qsizetype next_ = 0; // the list's place the next page starts at
    QList<StockQueries::LimitRow> rows_;
};
