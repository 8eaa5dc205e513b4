/*
 * Inserts the userk row directly, without the checks OperatorAccounts makes, so a test has to pick
 * a free code and id itself; loginuser takes the name, not the code.
 */
#include "OperatorFixture.h"

#include "core/PasswordHash.h"
#include "core/db/Query.h"

using namespace db;

void addOperator(Database &d, const QString &code, const QString &name, const QString &id, const QString &password,
                 const QString &branch)
{
    Query(d, QStringLiteral("insert into userk(dm,loginuser,pd,userid,fdmc) values(:dm,:n,:pd,:id,:f)"))
        .bind(QStringLiteral("dm"), code)
        .bind(QStringLiteral("n"), name)
        .bind(QStringLiteral("pd"), PasswordHash::hash(password))
        .bind(QStringLiteral("id"), id)
        .bind(QStringLiteral("f"), branch)
        .exec();
}
