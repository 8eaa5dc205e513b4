/*
 * Breaks a test's database connection on purpose, in two ways. loseConnection() ends the session
 * behind an open Database and changes only the handle, so reconnect() can open it again from the
 * parameters the Database still gives. CommitAnswerCut is a relay in threads: one accepts
 * connections, and one more for each connection copies bytes both ways. They share three atomics
 * with the test: arm() sets armed_, the relay thread that sees a commit clears it and sets cut_
 * once the answer is dropped, and stop_ ends the loops.
 */
#include "support/LostConnection.h"

#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdexcept>

void loseConnection(db::Database &db)
{
    if (db.engine() == db::Engine::PostgreSQL) {
        // Asked over the connection that is to die, since pg_backend_pid() names the session that
        // runs it.
        db::Query pid(db, QStringLiteral("select pg_backend_pid()"));
        pid.exec();
        const qint64 id = db::scalarInt(pid);
        db::Database killer(QStringLiteral("connection-killer"));
        killer.open(db.params());
        // A session of its own does the killing. The 10000 makes the server wait up to that many
        // milliseconds for the backend to end, so the call does not return as soon as the signal
        // is sent.
        db::Query(killer, QStringLiteral("select pg_terminate_backend(:p, 10000)")).bind(QStringLiteral("p"), id).exec();
        killer.close();
        // Nothing listens there: the layer's reconnect is refused.
        db.handle().setPort(1);
    } else {
        // A QSqlDatabase copy stands for the same connection, so closing and renaming h acts on
        // db's own. SQLite creates a missing file but not a missing folder, so opening again
        // fails.
        QSqlDatabase h = db.handle();
        h.close();
        h.setDatabaseName(QStringLiteral("/nonexistent-velmora-folder/gone.db"));
    }
}

void reconnect(db::Database &db)
{
    // A copy, so that open() does not read its argument out of the object it is changing.
    const db::ConnectParams p = db.params();
    db.open(p);
}

namespace {
sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A plain commit as libpq sends it: a simple query message.
const QByteArray kCommit = QByteArray("Q\0\0\0\x0b" "commit\0", 12);
}

CommitAnswerCut::CommitAnswerCut(const db::ConnectParams &server) : server_(server)
{
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port; getsockname() below reads back which one it took.
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    if (listening_ < 0 || ::bind(listening_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listening_, 8) != 0
        || ::getsockname(listening_, reinterpret_cast<sockaddr *>(&a), &length) != 0)
        throw std::runtime_error("the relay cannot listen");
    port_ = ntohs(a.sin_port);
    // Started last, because the thread uses listening_ at once.
    acceptor_ = std::thread([this] { accept(); });
}

CommitAnswerCut::~CommitAnswerCut()
{
    // The acceptor is joined first: it alone adds to relays_, so the vector stands still while its
    // threads are joined. The listening socket is closed when no thread uses it any more.
    stop_ = true;
    acceptor_.join();
    for (std::thread &t : relays_) t.join();
    ::close(listening_);
}

db::ConnectParams CommitAnswerCut::params() const
{
    db::ConnectParams p = server_;
    p.host = QStringLiteral("127.0.0.1");
    p.port = port_;
    return p;
}

void CommitAnswerCut::accept()
{
    while (!stop_) {
        pollfd p{listening_, POLLIN, 0};
        // The 50 ms limit brings the loop back to look at stop_ even when nobody connects; a
        // blocking accept would hang the destructor.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) relays_.emplace_back([this, client] { relay(client); });
    }
}

void CommitAnswerCut::relay(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Only the port of the server's parameters is used: the server has to listen on this machine's
    // loopback.
    const sockaddr_in a = loopback(server_.port);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(client);
        if (server >= 0) ::close(server);
        return;
    }
    QByteArray sent;         // the end of what the client sent, for a commit split between two reads
    bool cutting = false;    // the commit went on: its answer is the server's next bytes
    char buffer[65536];
    // Moves one read's worth of bytes; false when the sender closed or either side failed, which
    // ends the relay.
    const auto pass = [&](int from, int to) {
        const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        for (ssize_t done = 0; done < n;) {
            // send() may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL makes a
            // closed peer an error return instead of a SIGPIPE that would end the test program.
            const ssize_t w = ::send(to, buffer + done, size_t(n - done), MSG_NOSIGNAL);
            if (w <= 0) return false;
            done += w;
        }
        if (from == client && armed_) {
            sent += QByteArray(buffer, int(n));
            // The message is 12 bytes: the type, a four-byte length and "commit" with its zero.
            // The length says 11 because it leaves out the type byte. By now the bytes have
            // already gone to the server.
            if (sent.contains(kCommit)) {
                armed_ = false;
                cutting = true;
            }
            // Keeps 11 bytes, one short of a whole commit: one split 5 and 7 between two reads is
            // found, and one already found cannot match again.
            sent = sent.right(kCommit.size() - 1);
        }
        return true;
    };
    while (!stop_) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0) continue;
        // Tested before the ordinary passing on, which would hand the answer to the client.
        if (p[1].revents && cutting) {
            // The server committed and answered; the answer goes nowhere.
            (void)::recv(server, buffer, sizeof buffer, 0);
            cut_ = true;
            break;
        }
        if (p[0].revents && !pass(client, server)) break;
        if (p[1].revents && !pass(server, client)) break;
    }
    ::close(client);
    ::close(server);
}
