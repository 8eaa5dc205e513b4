/*
 * Supplies the workstation's id from the session, or on first need from the local database, where
 * a new UUID is stored if none is found.
 */
#include "core/Workstation.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QUuid>
#include <stdexcept>

namespace Workstation {

QString ensureId(db::Database &local)
{
    db::Query q(local, QStringLiteral("select id from workstation order by id limit 1"));
    q.exec();
    if (q.next()) {
        const QString stored = q.text(QStringLiteral("id")).trimmed();
        // A blank id counts as none and is replaced below.
        if (!stored.isEmpty()) return stored;
    }
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    storeId(local, made);
    return made;
}

void storeId(db::Database &local, const QString &id)
{
    // Delete and insert belong to one transaction: stopping between them would leave no id, and
    // the next ensureId() would make a different one.
    db::Transaction t(local);
    db::Query(local, QStringLiteral("delete from workstation")).exec();
    db::Query(local, QStringLiteral("insert into workstation(id) values(:id)")).bind(QStringLiteral("id"), id).exec();
    t.commit();
}

QString id()
{
    QString &current = Session::current().WorkstationId;
    if (current.isEmpty()) {
        if (!DataModule::exists() || !DataModule::instance().local().isOpen())
            throw std::runtime_error("workstation id: the local database is not open");
        current = ensureId(DataModule::instance().local());
    }
    return current;
}

} // namespace Workstation
