/*
 * Holds what the dialects share: choosing one by engine, running a prepared query, the mark that
 * names who is upgrading, and escaping typed text for LIKE. UpgradeHolder::mark and fromMark must
 * keep the same layout: prefix, time, space, host.
 */
#include "core/db/EngineDialects.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

namespace db {

bool Dialect::runPrepared(QSqlQuery &q, QSqlError &error) const
{
    if (q.exec()) return true;
    error = q.lastError();
    return false;
}

namespace {
const QString kMarkPrefix = QStringLiteral("velmora upgrade ");
const QString kMarkTime = QStringLiteral("yyyyMMdd'T'HHmmss");
// PostgreSQL keeps 63 bytes of a session's name.
constexpr qsizetype kMarkLength = 63;
}

QString UpgradeHolder::mark()
{
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty()) host = QStringLiteral("?");
    const QString m = kMarkPrefix + QDateTime::currentDateTime().toString(kMarkTime) + u' ' + host;
    // Prefix, time and space take 32 characters, so a host name keeps at most 31 and only its end
    // is lost.
    return m.left(kMarkLength);
}

UpgradeHolder UpgradeHolder::fromMark(const QString &mark)
{
    if (!mark.startsWith(kMarkPrefix)) return {};
    const QString rest = mark.mid(kMarkPrefix.size()).trimmed();
    const qsizetype space = rest.indexOf(u' ');
    // Without a space after a non-empty time the mark is not ours to read, and the holder stays
    // empty.
    if (space <= 0) return {};
    return {rest.mid(space + 1).trimmed(), QDateTime::fromString(rest.left(space), kMarkTime)};
}

const Dialect &Dialect::forEngine(Engine e)
{
    return e == Engine::SQLite ? sqliteDialect() : postgresDialect();
}

// The backslash is escaped too, as it is the escape character itself: 5%_a becomes 5\%\_a.
QString escapeLike(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (QChar c : typed) {
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    return out;
}

QString likePrefix(const QString &typed)
{
    return escapeLike(typed) + u'%';
}

QString likeContains(const QString &typed)
{
    return u'%' + escapeLike(typed) + u'%';
}

}
