#pragma once

#include "core/db/Database.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The connection dies under the program (the server ended it, or the network
// went) and stays away: the layer's own reconnecting fails too, so every later
// statement on it fails until reconnect().
void loseConnection(db::Database &db);
void reconnect(db::Database &db);

// A relay on the loopback between the program and the PostgreSQL test server
// that passes everything on, except that once armed, the next commit reaches
// the server, which makes it hold, and its answer never comes back: the
// connection goes between the two. Connections made meanwhile (a reconnect)
// pass through as any.
class CommitAnswerCut {
public:
    explicit CommitAnswerCut(const db::ConnectParams &server);
    ~CommitAnswerCut();
    CommitAnswerCut(const CommitAnswerCut &) = delete;
    CommitAnswerCut &operator=(const CommitAnswerCut &) = delete;

    // The server's parameters through the relay.
    db::ConnectParams params() const;
    void arm() { armed_ = true; }
    // A commit's answer was held back since the relay was armed.
    bool cut() const { return cut_; }

private:
    void accept();
    void relay(int client);

    db::ConnectParams server_;
    int listening_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false}, armed_{false}, cut_{false};
    std::thread acceptor_;
    std::vector<std::thread> relays_;
};
