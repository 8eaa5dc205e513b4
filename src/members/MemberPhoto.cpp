#include "members/MemberPhoto.h"

#include "core/db/Database.h"
#include "core/db/Query.h"

using db::Query;

namespace MemberPhoto {

void store(db::Database &db, const QString &cardNumber, const QString &name, const QByteArray &jpeg)
{
    Query(db, QStringLiteral("insert into x_tpb(khkh, khxm, tp) values(:khkh, :khxm, :tp)"))
        .bind(QStringLiteral("khkh"), cardNumber.trimmed())
        .bind(QStringLiteral("khxm"), name)
        .bind(QStringLiteral("tp"), jpeg)
        .exec();
}

void remove(db::Database &db, const QString &cardNumber)
{
    Query(db, QStringLiteral("delete from x_tpb where khkh = :khkh")).bind(QStringLiteral("khkh"), cardNumber.trimmed()).exec();
}

QByteArray load(db::Database &db, const QString &cardNumber)
{
    Query q(db, QStringLiteral("select tp from x_tpb where khkh = :khkh order by iid desc"));
    q.bind(QStringLiteral("khkh"), cardNumber.trimmed()).exec();
    return q.next() ? q.blob(QStringLiteral("tp")) : QByteArray();
}

}
