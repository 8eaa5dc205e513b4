/*
 * Records what one database connection does, from two sources: a query observer collects the
 * statement texts, and libpq writes its protocol trace to a temporary file. The counting methods
 * read that file again from the start on each call, then return to its end so that tracing can go
 * on. The observer is a single global slot and the destructor clears it, so lifetimes of two
 * recorders must not overlap, and the database must outlive its recorder.
 */
#include "support/RoundTrips.h"

#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
#include <stdexcept>

namespace {
PGconn *connectionOf(db::Database &db)
{
    const QVariant h = db.handle().driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        throw std::logic_error("not a PostgreSQL connection");
    // The variant holds the pointer itself, so data() is the address of a PGconn pointer and needs
    // one more dereference.
    return *static_cast<PGconn *const *>(h.data());
}
}

RoundTrips::RoundTrips(db::Database &db) : db_(db)
{
    trace_ = std::tmpfile();
    if (!trace_) throw std::runtime_error("no file for the protocol trace");
    PGconn *conn = connectionOf(db_);
    PQtrace(conn, trace_);
    PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    db::Query::setObserver([this](db::Database &on, const QString &sql, const auto &) {
        if (&on == &db_) statements_ << sql.simplified();
    });
}

RoundTrips::~RoundTrips()
{
    db::Query::setObserver(nullptr);
    // Tracing ends before the file is closed, as libpq would otherwise write to a closed stream.
    PQuntrace(connectionOf(db_));
    std::fclose(trace_);
}

int RoundTrips::namedPreparings()
{
    std::fflush(trace_);
    std::rewind(trace_);
    int n = 0;
    char line[4096];
    // A line over 4095 characters arrives in pieces; only a piece that follows a newline is taken
    // for the start of a message.
    bool whole = true;
    while (std::fgets(line, sizeof line, trace_)) {
        // "F <length> Parse "<name>" "<text>" …": an unnamed one is "".
        const QStringList f = QString::fromUtf8(line).split(u'\t');
        if (whole && f.size() >= 4 && f[0] == u"F" && f[2].startsWith(u"Parse") && !f[3].trimmed().startsWith(u"\"\""))
            ++n;
        whole = QByteArray(line).endsWith('\n');
    }
    std::fseek(trace_, 0, SEEK_END);
    return n;
}

QStringList RoundTrips::waits()
{
    std::fflush(trace_);
    std::rewind(trace_);
    QStringList out;
    char line[4096];
    bool whole = true; // a long message spans several reads; its start says what it is
    while (std::fgets(line, sizeof line, trace_)) {
        const QString l = QString::fromUtf8(line);
        if (whole) {
            // "F <length> <message> ...": what the client (frontend) sent.
            const QStringList f = l.split(u'\t');
            if (f.size() >= 3 && f[0] == u"F" && (f[2].startsWith(u"Query") || f[2].startsWith(u"Sync")))
                out << l.trimmed().left(200);
        }
        whole = l.endsWith(u'\n');
    }
    std::fseek(trace_, 0, SEEK_END);
    return out;
}

int RoundTrips::sentWithTheOneBefore() const
{
    int n = 0;
    qsizetype from = -1;
    for (qsizetype i = 0; i < statements_.size(); ++i) {
        if (statements_[i].startsWith(QStringLiteral("savepoint "))) from = i;
        else if (statements_[i].startsWith(QStringLiteral("release savepoint ")) && from >= 0) {
            // The release itself counts: a savepoint at index 2 and its release at 5 add 3, two
            // statements and the release. A second savepoint before the release restarts the count
            // from there.
            n += int(i - from);
            from = -1;
        }
    }
    return n;
}
