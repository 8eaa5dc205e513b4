#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <optional>
#include <vector>

class QSqlQuery;

namespace db {

class BoundValues;
class Database;
struct Column;

// The row a read stands on as the server sent it, where the driver keeps it:
// a long list keeps the text of its cells without making a value of each.
class ServerRow {
public:
    enum class Cell { Text, Null, Value }; // Value: the text is not the one a value gives; read the value
    Cell cell(int column, const char *&bytes, int &length) const;
    // Set by the dialect: the driver's result and the row in it.
    void standOn(void *result, int row)
    {
        result_ = result;
        row_ = row;
    }

private:
    void *result_ = nullptr;
    int row_ = 0;
};

enum class Engine { SQLite, PostgreSQL };

// The workstation that holds a database's upgrade lock, as it wrote itself
// down when it took it.
struct UpgradeHolder {
    QString workstation; // its host name, with its address where the server knows it
    QDateTime since;     // invalid when not known
    bool known() const { return !workstation.isEmpty(); }
    // This workstation, now, in the few ASCII characters a PostgreSQL
    // session's name holds ("velmora upgrade 20261217T220503 host").
    static QString mark();
    // A mark read back; empty when it is none.
    static UpgradeHolder fromMark(const QString &mark);
};

// Every real difference between the two engines lives here.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Engine engine() const = 0;
    virtual QString columnType(const Column &c) const = 0;
    virtual QString boolLiteral(bool v) const = 0;
    virtual QString beginTransaction() const = 0;
    // A transaction of reads that all see the data as the first one did.
    virtual QString beginReading() const = 0;
    // Appended to a select inside a transaction to lock the rows it reads.
    virtual QString forUpdate() const = 0;
    // Appended to typed text, sorts after every text that begins with it: the
    // top of a prefix range under the engine's text order.
    virtual QString prefixRangeEnd() const = 0;
    // "MM-DD" of a date column, and a date column's value from "YYYY-MM-DD" text.
    virtual QString monthDayText(const QString &dateColumn) const = 0;
    virtual QString dateFromText(const QString &textExpression) const = 0;
    // The day of a date or timestamp column, comparable with a date column.
    virtual QString dayOf(const QString &column) const = 0;
    // Sort expression of a name column in the Chinese order.
    virtual QString orderByText(const QString &column) const = 0;
    // Sort expression of a case-insensitive code or document number column,
    // in the order the column compares, for long lists.
    virtual QString orderByCode(const QString &column) const = 0;
    // An order-by term of `expression` in which an empty value (null) is the
    // smallest, on both engines: first ascending, last descending.
    virtual QString orderTerm(const QString &expression, bool descending) const = 0;
    // An amount computed in SQL, kept exact: every relative update and guard of
    // money is written through here ("ye = " + money("ye + :d"), money("ye + :d") +
    // " >= 0"). SQLite's numbers are binary, so it rounds to four decimals there.
    virtual QString money(const QString &expression) const = 0;
    // The exact sum of an amount over any number of rows; null when there are none.
    virtual QString moneySum(const QString &expression) const = 0;
    // The exact sum of an amount with each row's value to the fen first, by
    // RoundToDecimals' rule (halves to even): what the rows add up to as each
    // is shown and was charged; null when there are none.
    virtual QString moneySumToFen(const QString &expression) const = 0;
    // A from-item of the integers of a JSON array bound to `param` ("[7,3]"):
    // each as `k`, with `n` ascending in the array's order.
    virtual QString idsInOrder(const QString &param) const = 0;
    // An aggregate of the integer `id` in `order` (as the rows come when it is
    // empty), one value "{7,NULL,3}" (null for no rows), where the driver
    // reads a long column of rows at a cost per row far above the engine's;
    // empty where the engine cannot give that order.
    virtual QString idsAggregate(const QString &id, const QString &order) const = 0;
    // Run right after a connection opened.
    virtual void onOpen(Database &db) const = 0;
    // How long the session's statements wait for another's lock before they
    // fail as busy. Outside a transaction: PostgreSQL undoes it with one.
    virtual void setBusyTimeout(Database &db, int ms) const = 0;
    // Run right before a connection closes; never throws.
    virtual void onClose(Database &) const {}
    virtual bool tableExists(Database &db, const QString &table) const = 0;
    // The lock of the whole database an upgrade of its tables runs under,
    // held by one connection of any workstation at a time: false while
    // another holds it past `waitMs`. Its holder writes who it is and since
    // when where the others read it (upgradeHolder). Let go by
    // unlockUpgrade(), or with the connection or the process.
    virtual bool tryLockUpgrade(Database &db, int waitMs = 0) const = 0;
    // Never throws.
    virtual void unlockUpgrade(Database &db) const = 0;
    // The lock taken on this connection is still held: on PostgreSQL it went
    // with a session the server ended, even when the layer reconnected since.
    virtual bool holdsUpgradeLock(Database &db) const = 0;
    // Who holds the lock now, as far as the database tells; empty when no one
    // or not known. SQLite reads it beside the file, also with `db` closed.
    virtual UpgradeHolder upgradeHolder(Database &db) const = 0;
    // Any table or view of the database's user, ours or another program's.
    virtual bool hasTables(Database &db) const = 0;
    // The connection is known to be gone. With `probe` it first reads, without
    // waiting, what the server sent while idle: a server that shut down or
    // ended this session says so before it closes the socket.
    virtual bool connectionDead(Database &, bool /*probe*/) const { return false; }
    // Reads to its end what the server still sends of the last statement's
    // result, which the driver reads only when the next statement goes out.
    virtual void readPending(Database &) const {}
    // The row `q` stands on, when the engine's driver keeps it as text.
    virtual bool serverRow(const QSqlQuery & /*q*/, ServerRow & /*row*/) const { return false; }

    // Runs `q`, which the driver prepared now or earlier; false with `error`
    // otherwise. A statement whose table changed since it was prepared is
    // refused as stale (DbError::staleStatement) where the driver would run it
    // with its old idea of the result's columns.
    virtual bool runPrepared(QSqlQuery &q, QSqlError &error) const;

    // A statement that reads nothing, run by the dialect itself with its
    // values sent apart from its text; not `ran` when it cannot be (the
    // driver runs it then). `earlier`: it was prepared on the session before.
    struct WriteRun {
        bool ran = false;
        bool ok = false;
        bool earlier = false;
        int rowsAffected = 0;
        QSqlError error;
    };
    virtual WriteRun runWrite(Database &, const QString & /*sql*/, const BoundValues &) const
    {
        return {};
    }
    // Prepares such a statement (or a read, when `reads`: as sendAhead sends
    // it) on the session without running it; false when the dialect does not
    // run it (the driver prepares it then).
    virtual bool prepareWrite(Database &, const QString & /*sql*/, bool /*reads*/) const { return false; }
    // Sends such a statement (or, without values, a savepoint's, or the begin
    // of a transaction), or a read when `reads`, inside the open transaction
    // without waiting for its outcome; false when it cannot be (it is then
    // run as any statement). Its outcome is read by readSentAhead(), in the
    // order sent.
    virtual bool sendAhead(Database &, const QString & /*sql*/, const BoundValues &, bool /*reads*/) const { return false; }
    // What one statement sent ahead came to: the rows it changed (-1 for one
    // that did not run), and a read's rows, each made as the driver makes it.
    struct SentRows {
        QSqlRecord columns; // their names and types, no values
        QList<QSqlRecord> rows;
    };
    struct Outcome {
        int changed = -1;
        std::optional<SentRows> rows;
    };
    // Reads the outcome of everything sent ahead, in `outcomes`; false with
    // the first failure's position in `failedAt` and its `error`.
    virtual bool readSentAhead(Database &, std::vector<Outcome> & /*outcomes*/, int & /*failedAt*/, QSqlError & /*error*/) const
    {
        return true;
    }
    // Sends the commit of the open transaction without waiting for its
    // outcome; false when it cannot (it is then run as any statement).
    virtual bool sendCommit(Database &) const { return false; }
    // The outcome of the commit sendCommit() sent: true, or false and `error`.
    virtual bool awaitCommit(Database &, QSqlError & /*error*/) const { return true; }

    // " escape '\'" to follow a like whose pattern came from likePattern().
    static QString likeEscape() { return QStringLiteral(" escape '\\'"); }

    static const Dialect &forEngine(Engine e);
};

// Escapes %, _ and the escape character itself in typed text.
QString escapeLike(const QString &typed);
// Typed text as a prefix pattern: escaped, then "%". Use with likeEscape().
QString likePrefix(const QString &typed);
// Typed text as a contains pattern: "%" escaped "%".
QString likeContains(const QString &typed);

}
