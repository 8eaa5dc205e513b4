#include "core/db/EngineDialects.h"

#include <QSqlError>
#include <QSqlQuery>

namespace db {

bool Dialect::runPrepared(QSqlQuery &q, QSqlError &error) const
{
    if (q.exec()) return true;
    error = q.lastError();
    return false;
}

const Dialect &Dialect::forEngine(Engine e)
{
    return e == Engine::SQLite ? sqliteDialect() : postgresDialect();
}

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
