#pragma once

#include "core/db/Dialect.h"

#include <QString>
#include <stdexcept>

class QSqlError;

namespace db {

// A failed statement or connection. what() and message() are the short Chinese
// text a user may read; the engine's own text (English, SQL) stays in detail()
// and goes to the log ("velmora.db"), never to a message box.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Refused,       // a message of the program's own, shown as it stands
        Busy,          // another workstation held the lock past the busy timeout
        CannotConnect,
        LoginRefused,  // the server answered and refused the user or its password
        ConnectionLost,
        Duplicate,     // a unique key refused the row
        Constraint,    // not null, check, foreign key
        TooLong,
        OutOfRange,
        DiskFull,
        Damaged,       // the database file is not readable as one
        Unusable,      // another program's, a newer program's, no copy before an upgrade, an upgrade that failed
        Changed,       // a statement kept prepared was refused: another workstation changed the tables
        OutcomeUnknown, // the connection went between a commit's going out and its answer: it may hold
        Left,          // the user stopped waiting for another workstation's upgrade: nothing to tell
        Failed,        // anything else the engine refused
    };

    explicit DbError(const QString &message) : DbError(Kind::Refused, QString(), message) {}
    // `message` empty: the kind's own. A non-empty `detail` is logged here.
    DbError(Kind kind, const QString &detail, const QString &message = QString());

    // Classifies an engine error; the statement goes to the log with its text.
    // On a connection known to be dead every error is the lost connection:
    // the driver's words for it vary from one statement to the next.
    static DbError fromEngine(Engine engine, const QSqlError &e, const QString &sql = QString(),
                              bool connectionDead = false);

    Kind kind() const { return kind_; }
    // The database was busy, unreachable or full, or a value did not fit: the
    // message tells more than a save's own "check the data and try again".
    bool tellsWhy() const
    {
        return kind_ == Kind::Busy || kind_ == Kind::CannotConnect || kind_ == Kind::LoginRefused
            || kind_ == Kind::ConnectionLost
            || kind_ == Kind::DiskFull || kind_ == Kind::Damaged || kind_ == Kind::Unusable || kind_ == Kind::TooLong
            || kind_ == Kind::OutOfRange || kind_ == Kind::Changed || kind_ == Kind::OutcomeUnknown;
    }
    // Opening refused the database itself: the message names it and says why,
    // and is shown instead of a plain "cannot connect".
    bool refusesTheDatabase() const { return kind_ == Kind::Unusable || kind_ == Kind::Damaged; }
    QString message() const { return QString::fromStdString(what()); }
    QString detail() const { return detail_; }

    // A connection that could not be opened: LoginRefused when the engine's
    // words say the server refused the user or the password, else CannotConnect.
    static DbError cannotOpen(Engine engine, const QString &engineText);

    // The engine refused a statement prepared earlier on the session: its
    // table changed its columns since (another workstation's upgrade), or the
    // session no longer holds it. Prepared afresh it runs.
    static bool staleStatement(const QSqlError &e);

    static QString messageFor(Kind kind);
    // The message of a damaged database file, naming it.
    static QString damagedMessage(const QString &file);

private:
    Kind kind_;
    QString detail_;
};

}
