#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own, set up as scripts/start-database
// sets up a clinic's: TCP logins on the loopback only with a password
// (scram-sha-256), one role owning one database with citext. The suite's
// own test server trusts every login, so a refused password needs this one.
class PrivatePgServer {
public:
    PrivatePgServer(const QString &role, const QString &password, const QString &database);
    ~PrivatePgServer();
    PrivatePgServer(const PrivatePgServer &) = delete;
    PrivatePgServer &operator=(const PrivatePgServer &) = delete;

    // False when PostgreSQL is not installed or the server did not start;
    // why() says which.
    bool running() const { return port_ > 0; }
    QString why() const { return why_; }
    int port() const { return port_; }

private:
    QString dataDir() const;

    QTemporaryDir dir_;
    int port_ = 0;
    QString why_;
};
