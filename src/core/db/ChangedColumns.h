#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {

class Database;
class Query;

// The columns of one stored row that an edit changed, compared field by field
// between the row as loaded and as edited. Only these are written: a column
// another workstation changed since the load keeps that change, and columns
// the editor merely showed (a table's opening state) are never written back.
class ChangedColumns {
public:
    template <class T>
    ChangedColumns &compare(const QString &column, const T &loaded, const T &edited)
    {
        if (!(loaded == edited)) add(column, edited);
        return *this;
    }

    bool isEmpty() const { return binds_.isEmpty(); }
    QStringList columns() const;
    // "update <table> set <changed columns> where <keyColumn> = <key>"; the
    // rows it hit (0 when nothing changed or the row is gone).
    int update(Database &db, const QString &table, const QString &keyColumn, qint64 key) const;

private:
    void add(const QString &column, const QString &v);
    void add(const QString &column, int v);
    void add(const QString &column, qint64 v);
    void add(const QString &column, double v);
    void add(const QString &column, bool v);
    void add(const QString &column, Money v);
    template <class T>
    void add(const QString &column, const std::optional<T> &v)
    {
        if (v) add(column, *v);
        else addNull(column);
    }
    void addNull(const QString &column);

    QList<QPair<QString, std::function<void(Query &, const QString &)>>> binds_;
};

}
