/*
 * Turns what an engine reports about a failed statement or opening into a DbError: a kind, a short
 * text for the user and the engine's own words for the log. fromEngine picks the kind through
 * postgresKind or sqliteKind, cannotOpen through the words of a refused login, and both end in the
 * one constructor that logs. staleStatement stands apart because Database also asks it whether
 * kept statements must be dropped.
 */
#include "core/db/DbError.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlError>

Q_LOGGING_CATEGORY(lcDb, "velmora.db")

namespace db {

namespace {

using Kind = DbError::Kind;

// SQLSTATE decides first, from single codes to whole classes, so the order matters: 23505 must be
// tested before the "23" prefix, or a duplicate key would come out as a plain Constraint.
Kind postgresKind(const QSqlError &e)
{
    const QString state = e.nativeErrorCode();
    if (DbError::staleStatement(e)) return Kind::Changed;
    if (state == u"23505") return Kind::Duplicate;
    if (state.startsWith(u"23")) return Kind::Constraint;
    if (state == u"22001" || state == u"54000") return Kind::TooLong; // 54000: an index row past its size
    if (state == u"22003" || state == u"22008") return Kind::OutOfRange;
    if (state == u"55P03" || state == u"40P01" || state == u"40001" || state == u"57014") return Kind::Busy;
    // Class 57 is split: 57014, a cancelled statement, was already taken as Busy, while 57P codes
    // such as 57P01 (the server shutting down) mean the session is gone.
    if (state.startsWith(u"08") || state.startsWith(u"57P")) return Kind::ConnectionLost;
    if (state == u"53100") return Kind::DiskFull;
    // A state not listed above ends here, so the text search below judges only errors that came
    // without one.
    if (!state.isEmpty()) return Kind::Failed;
    // libpq gives no state when the server went away under the statement.
    const QString text = e.databaseText();
    if (e.type() == QSqlError::ConnectionError || text.contains(u"server closed the connection")
        || text.contains(u"no connection to the server") || text.contains(u"terminating connection")
        || text.contains(u"could not receive data") || text.contains(u"could not send data"))
        return Kind::ConnectionLost;
    return Kind::Failed;
}

Kind sqliteKind(const QSqlError &e)
{
    // The low byte is the primary result code; extended codes add detail above it. 2067 (a unique
    // constraint) & 0xff gives 19. An empty or non-numeric code becomes 0 and falls through to the
    // text check.
    const int code = e.nativeErrorCode().toInt() & 0xff;
    const QString text = e.databaseText();
    switch (code) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return Kind::Busy;
    case 19: // SQLITE_CONSTRAINT
        // The primary code 19 covers every kind of constraint, so the message text has to tell a
        // repeated key from the others.
        return text.contains(u"UNIQUE") || text.contains(u"PRIMARY KEY") ? Kind::Duplicate : Kind::Constraint;
    case 18: // SQLITE_TOOBIG
        return Kind::TooLong;
    case 13: // SQLITE_FULL
        return Kind::DiskFull;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return Kind::Damaged;
    case 17: // SQLITE_SCHEMA: a table changed under a statement prepared before
        return Kind::Changed;
    case 10: // SQLITE_IOERR: the file went away, for example a share that dropped
    case 14: // SQLITE_CANTOPEN
        return Kind::ConnectionLost;
    default:
        break;
    }
    // An overflow has no case of its own in the switch; only the words tell it from a general
    // failure.
    if (text.contains(u"integer overflow")) return Kind::OutOfRange;
    return Kind::Failed;
}

} // namespace

DbError::DbError(Kind kind, const QString &detail, const QString &message)
    : std::runtime_error((message.isEmpty() ? messageFor(kind) : message).toStdString()), kind_(kind), detail_(detail)
{
    // Logged on construction, so an error that is caught and dropped still leaves its trace; one
    // without detail, such as a message of the program's own, logs nothing.
    if (!detail_.isEmpty()) qCWarning(lcDb).noquote() << QString::fromStdString(what()) << u'|' << detail_;
}

DbError DbError::fromEngine(Engine engine, const QSqlError &e, const QString &sql, bool connectionDead)
{
    // A dead connection outweighs any code: even a 23505 is then reported as ConnectionLost.
    const Kind kind = connectionDead ? Kind::ConnectionLost
                                     : engine == Engine::PostgreSQL ? postgresKind(e) : sqliteKind(e);
    QString detail = e.text();
    if (!e.nativeErrorCode().isEmpty()) detail += QStringLiteral(" [%1]").arg(e.nativeErrorCode());
    if (!sql.isEmpty()) detail += QStringLiteral(" in: ") + sql;
    return DbError(kind, detail);
}

bool DbError::staleStatement(const QSqlError &e)
{
    const QString state = e.nativeErrorCode();
    // In the server's words, English or (a server set up in a Chinese locale) Chinese.
    const QString text = e.databaseText();
    // 0A000 is any unsupported feature, so it counts only with the cached plan's wording; 26000,
    // an unknown statement name, is enough by itself.
    return (state == u"0A000"
            && (text.contains(u"cached plan must not change result type") || text.contains(u"已缓冲的计划不能改变结果类型")))
        || state == u"26000" || state == u"17"; // 17: SQLite's SQLITE_SCHEMA
}

DbError DbError::cannotOpen(Engine engine, const QString &engineText)
{
    // libpq gives no SQLSTATE for a failed connection, only the server's
    // words: English from a server of ours (C locale), Chinese from one set
    // up in a Chinese locale.
    static const QRegularExpression refused(QStringLiteral(
        R"(password authentication failed|no password supplied|role ".*" does not exist|Password 认证失败|角色 ".*" 不存在)"));
    // Only PostgreSQL has a login to refuse; a SQLite file that does not open is CannotConnect
    // whatever its text.
    const bool login = engine == Engine::PostgreSQL && refused.match(engineText).hasMatch();
    return DbError(login ? Kind::LoginRefused : Kind::CannotConnect, engineText);
}

QString DbError::damagedMessage(const QString &file)
{
    return QStringLiteral("数据库文件 %1 已损坏，不能使用。").arg(file);
}

QString DbError::messageFor(Kind kind)
{
    switch (kind) {
    case Kind::Refused: return QStringLiteral("操作没有完成");
    case Kind::Busy: return QStringLiteral("数据库正忙，请稍后再试");
    case Kind::CannotConnect: return QStringLiteral("无法连接数据库，请检查数据库服务器和网络");
    case Kind::LoginRefused:
        return QStringLiteral("数据库服务器拒绝了数据库用户名或密码，请核对本机设置文件中的数据库用户名和密码！");
    case Kind::ConnectionLost: return QStringLiteral("与数据库的连接已断开，请检查网络后重试");
    case Kind::Duplicate: return QStringLiteral("已有相同编号的记录，不能重复保存");
    case Kind::Constraint: return QStringLiteral("数据不完整或与其他记录不符，不能保存");
    case Kind::TooLong: return QStringLiteral("输入的内容太长，请缩短后再保存");
    case Kind::OutOfRange: return QStringLiteral("数值超出允许范围");
    case Kind::DiskFull: return QStringLiteral("磁盘空间不足，数据没有保存");
    case Kind::Damaged: return QStringLiteral("数据库文件已损坏，请用备份恢复");
    case Kind::Unusable: return QStringLiteral("本程序不能使用这个数据库");
    case Kind::Changed: return QStringLiteral("数据库刚被其他工作站改动过，本次操作没有完成，请再操作一次");
    case Kind::OutcomeUnknown:
        return QStringLiteral("与数据库的连接在提交时断开，本次操作可能已经完成，请先查询核对后再操作");
    case Kind::Left: return QStringLiteral("没有等到数据库升级完成");
    case Kind::Failed: return QStringLiteral("数据库操作失败，请稍后再试");
    }
    // Reached only by a value without a case above, so a new Kind needs its own text there.
    return QStringLiteral("数据库操作失败，请稍后再试");
}

}
