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
        ConnectionLost,
        Duplicate,     // a unique key refused the row
        Constraint,    // not null, check, foreign key
        TooLong,
        OutOfRange,
        DiskFull,
        Failed,        // anything else the engine refused
    };

    explicit DbError(const QString &message) : DbError(Kind::Refused, QString(), message) {}
    // `message` empty: the kind's own. A non-empty `detail` is logged here.
    DbError(Kind kind, const QString &detail, const QString &message = QString());

    // Classifies an engine error; the statement goes to the log with its text.
    static DbError fromEngine(Engine engine, const QSqlError &e, const QString &sql = QString());

    Kind kind() const { return kind_; }
    // The database was busy, unreachable or full, or a value did not fit: the
    // message tells more than a save's own "check the data and try again".
    bool tellsWhy() const
    {
        return kind_ == Kind::Busy || kind_ == Kind::CannotConnect || kind_ == Kind::ConnectionLost
            || kind_ == Kind::DiskFull || kind_ == Kind::TooLong || kind_ == Kind::OutOfRange;
    }
    QString message() const { return QString::fromStdString(what()); }
    QString detail() const { return detail_; }

    static QString messageFor(Kind kind);

private:
    Kind kind_;
    QString detail_;
};

}
