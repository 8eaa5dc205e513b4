#pragma once

#include "core/Money.h"
#include "core/db/BoundValues.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

namespace db {

// A statement with named :parameters. Values are always bound, never pasted
// into the text; reading makes both engines agree on dates, money and flags.
// Every failure throws DbError. Bound text loses any NUL character (it cannot
// be typed, and neither engine takes it as text); an amount beyond Money's range
// is refused when bound and when read.
// A transaction beginning on the connection finishes a read left open (it would
// hold SQLite's file lock): the row it stands on stays readable, a further
// next() is refused.
class Query {
public:
    Query(Database &db, const QString &sql);
    ~Query();
    Query(Query &&other) noexcept;
    Query &operator=(Query &&) = delete;

    Query &bind(const QString &name, const QString &v);
    Query &bind(const QString &name, const char *v) { return bind(name, QString::fromUtf8(v)); }
    Query &bind(const QString &name, int v);
    Query &bind(const QString &name, qint64 v);
    Query &bind(const QString &name, double v);
    Query &bind(const QString &name, bool v);
    Query &bind(const QString &name, Money v);
    Query &bind(const QString &name, const QDate &v);
    Query &bind(const QString &name, const QDateTime &v);
    Query &bind(const QString &name, const QByteArray &blob);
    Query &bindNull(const QString &name);

    // Makes a statement with parameters ready on this session without running
    // it, so that its first run costs what a later one does.
    void prepare();
    // Runs the statement; returns *this so that `Query(db, s).bind(..).exec()` reads well.
    Query &exec();
    bool next();
    // A statement sent ahead (Pipeline) has its outcome read first.
    int rowsAffected() const;

    // Reading by name looks the column up once per statement.
    bool isNull(const QString &column) const { return isNull(this->column(column)); }
    QVariant value(const QString &column) const { return value(this->column(column)); }
    QString text(const QString &column) const { return text(this->column(column)); }
    Money money(const QString &column) const { return money(this->column(column)); }
    double real(const QString &column) const { return real(this->column(column)); }
    qint64 integer(const QString &column) const { return integer(this->column(column)); }
    bool boolean(const QString &column) const { return boolean(this->column(column)); }
    QDate date(const QString &column) const { return date(this->column(column)); }
    QDateTime dateTime(const QString &column) const { return dateTime(this->column(column)); }
    QByteArray blob(const QString &column) const { return blob(this->column(column)); }

    // Reading by position, for long lists: resolve the names with column() (or
    // take columnNames()) once, then read every row by position.
    int column(const QString &name) const;
    QStringList columnNames() const;
    bool isNull(int column) const;
    QVariant value(int column) const;
    QString text(int column) const;
    Money money(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    bool boolean(int column) const;
    QDate date(int column) const;
    QDateTime dateTime(int column) const;
    QByteArray blob(int column) const;

    // The driver's query; a read sent ahead (Pipeline) has its rows here, not there.
    QSqlQuery &raw() { return q_; }
    // The row the read stands on as the server sent it, when the engine's
    // driver keeps it so; a kept row (the read was finished) is not.
    bool serverRow(ServerRow &row) const { return !kept_ && db_.dialect().serverRow(q_, row); }
    Database &database() { return db_; }

    // What text() gives for a value read.
    static QString textOf(const QVariant &v);
    // Text of a date or timestamp as the engines store and compare it.
    static QString dateText(const QDate &d);
    static QString dateTimeText(const QDateTime &dt);
    // Text of a real number as text() gives it: up to 15 significant digits.
    static QString realText(double v);

    // Called with the text and the bound values of every statement before it
    // runs; for tools that look at what the program asks the engine (plans).
    using Observer = std::function<void(Database &, const QString &sql, const QList<QPair<QString, QVariant>> &values)>;
    static void setObserver(Observer observer);

private:
    friend class Database;
    void finishRead();
    // The rows of a read sent ahead, as they arrived: read as a kept row is.
    void takeRows(Dialect::SentRows rows);
    // The connection is about to be reopened: the statement keeps the row a
    // read stood on, then drops what it prepared on the old session.
    void keepRow();
    void letGo();
    // Prepares the statement once on this session (or takes it as kept), binds
    // and runs it; `earlier` tells whether it was prepared before this run.
    bool runPrepared(bool &earlier, QSqlError &error);
    // Prepares it once on this session or takes it as kept; `earlier` as above.
    bool ready(bool &earlier, QSqlError &error);
    void setValue(const QString &name, const QVariant &v);
    Database &db_;
    BoundValues values_;
    QString sql_;
    QSqlQuery q_;
    mutable QHash<QString, int> columns_; // column positions of the current result, by the name asked
    // The names asked last, held: a name asked again in a loop is most often
    // the very same text (a literal), found by its address without hashing it.
    struct Asked {
        QString name;
        int at = -1;
    };
    mutable std::array<Asked, 24> asked_;
    mutable int nextAsked_ = 0;
    mutable QHash<QString, int> folded_;  // and by every column's case-folded name, read once a result
    std::optional<QSqlRecord> kept_;      // the row a finished read stood on
    bool finished_ = false;
    bool prepared_ = false;               // q_ holds sql_ prepared on the current session
    int affected_ = -1;                   // rows a write the dialect ran changed
    bool sentAhead_ = false;              // sent in a Pipeline, its outcome not read yet
    std::optional<Dialect::SentRows> rows_; // a read sent ahead: its rows, all read
    std::optional<DbError> failed_;         // sent ahead, it failed or never ran: its outcome is that failure
    qsizetype rowAt_ = -1;
};

// Single-value helpers for counts and sums; a null sum is zero.
qint64 scalarInt(Query &q);
Money scalarMoney(Query &q);

}
