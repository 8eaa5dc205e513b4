#pragma once

#include <QString>
#include <functional>

namespace db {

class Database;

// One unit of work: begun on construction, rolled back on destruction unless
// committed. Nested objects join the outer one; only the outermost commits.
// On PostgreSQL, rows whose balance or state change are read with
// lockForUpdate() first; SQLite's "begin immediate" already holds the write lock.
class Transaction {
public:
    // Reading: statements that must see one moment of the data (a list and its
    // totals) without holding a write lock: one snapshot on both engines.
    enum class Kind { Writing, Reading };
    explicit Transaction(Database &db, Kind kind = Kind::Writing);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    // Commits, doing `meanwhile` while the server makes the commit durable
    // (PostgreSQL; after the commit where it cannot be sent ahead, and at once
    // in a nested transaction, whose commit is the outer one's). `meanwhile`
    // may not use this connection. A failed commit is thrown, whatever
    // `meanwhile` did or threw; otherwise what `meanwhile` threw is.
    void commit(const std::function<void()> &meanwhile);
    // Never throws: a rollback that fails leaves nothing committed either.
    void rollback();

    // Appends the engine's row lock to a select run inside this transaction.
    QString lockForUpdate(const QString &select) const;

private:
    Database &db_;
    bool done_ = false;
    bool outer_ = false;
};

// A savepoint in the open transaction: what runs after it can be undone
// without losing the transaction (PostgreSQL refuses every later statement of
// a transaction in which one failed). Undone on destruction unless released.
class Savepoint {
public:
    explicit Savepoint(Database &db);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    void release();
    // Back to the state when the savepoint was set; the transaction goes on.
    // Never throws: false when the transaction itself is gone (SQLite rolls a
    // full disk's transaction back whole, a lost connection takes it along);
    // the handler then rethrows the error that brought it there.
    [[nodiscard]] bool rollback();

private:
    Database &db_;
    bool failedBefore_ = false;
    bool done_ = false;
    bool lost_ = false;
};

// On PostgreSQL, while one is open, the statements with values run inside a
// transaction (and its begin and its savepoints' statements), and reads with
// values outside one, go out without waiting for each other's outcome: a
// save of several writes waits for the server once, and so do reads sent one
// after the other, whose rows are read when first asked for (through Query:
// raw() has none of them; Reads::AtOnce keeps each read waiting for its own
// rows, for code that reads them otherwise). Nothing may use the connection
// but Query and Transaction meanwhile. Their outcome is read before any other
// statement goes out, at a savepoint's release, at flush() and at the commit;
// the first failure among them is thrown there as the failed statement's own,
// and the transaction is failed as by any. Left unread when it ends (an error
// on its way), it is read then and logged.
class Pipeline {
public:
    enum class Reads { Ahead, AtOnce };
    explicit Pipeline(Database &db, Reads reads = Reads::Ahead);
    ~Pipeline();
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    void flush();

private:
    Database &db_;
    const Reads reads_;
};

}
