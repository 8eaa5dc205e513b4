#include "support/LostConnection.h"

#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QSqlDatabase>

void loseConnection(db::Database &db)
{
    if (db.engine() == db::Engine::PostgreSQL) {
        db::Query pid(db, QStringLiteral("select pg_backend_pid()"));
        pid.exec();
        const qint64 id = db::scalarInt(pid);
        db::Database killer(QStringLiteral("connection-killer"));
        killer.open(db.params());
        db::Query(killer, QStringLiteral("select pg_terminate_backend(:p, 10000)")).bind(QStringLiteral("p"), id).exec();
        killer.close();
        // Nothing listens there: the layer's reconnect is refused.
        db.handle().setPort(1);
    } else {
        QSqlDatabase h = db.handle();
        h.close();
        h.setDatabaseName(QStringLiteral("/nonexistent-velmora-folder/gone.db"));
    }
}

void reconnect(db::Database &db)
{
    const db::ConnectParams p = db.params();
    db.open(p);
}
