#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

class Database;
class Query;

// A search for values that contain typed text, any case, typed % and _ taken
// literally. On PostgreSQL it is an ilike on the plain text: a like on the
// case-insensitive text type cannot use a trigram index, an ilike can.
class ContainsMatch {
public:
    ContainsMatch(const QString &column, const QString &typed, const QString &param = QString());

    bool isEmpty() const { return typed_.isEmpty(); }
    // "col like :p escape '\'"; empty for an empty box.
    QString condition(const Database &db) const;
    void bind(Query &q) const;

private:
    QString column_, typed_, param_;
};

// Values of any of several columns of one table that contain the typed text:
// the ContainsMatch of each, or'ed. On SQLite, where a like cannot seek, a
// trigram table kept beside the table (createTrigramTable) picks the rows
// first once the text has three characters (its shortest key); the likes
// still decide, so the rows are the same with or without it. Shorter text, or
// a file without that table, reads the table as before.
class ContainsAnyMatch {
public:
    ContainsAnyMatch(Database &db, const QString &table, const QString &key, const QStringList &columns,
                     const QString &typed);

    bool isEmpty() const { return typed_.isEmpty(); }
    // "(a like :a escape '\' or b like …)", after "key in (…trigram table…) and"
    // where it serves; empty for an empty box.
    QString condition() const;
    void bind(Query &q) const;

    // The trigram table of `table`, as createTrigramTable names it.
    static QString trigramTable(const QString &table);

private:
    const Database &db_;
    QString table_, key_, typed_;
    QList<ContainsMatch> matches_;
    bool trigrams_ = false;
};

// SQLite: a trigram full-text table over `columns` of `table`, keyed by its
// integer `key`, filled from the rows there and kept by triggers on every
// insert, delete and change of those columns. False (and nothing made) when
// this SQLite has no trigram tokenizer; must run inside a transaction.
bool createTrigramTable(Database &db, const QString &table, const QString &key, const QStringList &columns);

}
