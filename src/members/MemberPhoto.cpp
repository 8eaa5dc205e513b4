#include "members/MemberPhoto.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

using db::Query;

namespace MemberPhoto {

void replace(db::Database &db, const QString &cardNumber, const QString &name, const QByteArray &jpeg)
{
    const QString card = cardNumber.trimmed();
    db::Transaction t(db);
    // The held card makes two saves of its photo wait for each other, so the
    // second deletes what the first stored.
    Query(db, t.lockForUpdate(QStringLiteral("select khkh from fkb where khkh = :khkh")))
        .bind(QStringLiteral("khkh"), card)
        .exec();
    Query(db, QStringLiteral("delete from x_tpb where khkh = :khkh")).bind(QStringLiteral("khkh"), card).exec();
    if (!jpeg.isEmpty()) {
        Query(db, QStringLiteral("insert into x_tpb(khkh, khxm, tp) values(:khkh, :khxm, :tp)"))
            .bind(QStringLiteral("khkh"), card)
            .bind(QStringLiteral("khxm"), name)
            .bind(QStringLiteral("tp"), jpeg)
            .exec();
    }
    t.commit();
}

QByteArray load(db::Database &db, const QString &cardNumber)
{
    // The newest row: a database written before a card kept one photo may
    // hold several under a number.
    Query q(db, QStringLiteral("select tp from x_tpb where khkh = :khkh order by iid desc"));
    q.bind(QStringLiteral("khkh"), cardNumber.trimmed()).exec();
    return q.next() ? q.blob(QStringLiteral("tp")) : QByteArray();
}

}
