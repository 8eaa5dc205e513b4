#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

namespace db { class Database; }

// What a PostgreSQL connection sends while one of these lives: the statements
// the program asked for (every Query and transaction statement) and the round
// trips they took (each message after which the client waits for the server:
// a simple query or the sync that ends an extended-protocol exchange), read
// from libpq's protocol trace.
class RoundTrips {
public:
    explicit RoundTrips(db::Database &db);
    ~RoundTrips();
    RoundTrips(const RoundTrips &) = delete;
    RoundTrips &operator=(const RoundTrips &) = delete;

    int statements() const { return statements_.size(); }
    QStringList statementTexts() const { return statements_; }
    // The messages counted so far, one line each.
    QStringList waits();
    int roundTrips() { return waits().size(); }
    // Statements that went out with the one before them, unanswered: those
    // after a savepoint up to its release (sent ahead, read at the release).
    int sentWithTheOneBefore() const;
    // Statements prepared on the session under a name of their own.
    int namedPreparings();

private:
    db::Database &db_;
    std::FILE *trace_ = nullptr;
    QStringList statements_;
};
