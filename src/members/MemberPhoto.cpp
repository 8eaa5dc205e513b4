/*
 * Stores, moves and reads member photos in x_tpb. Each row carries both the card's key and its
 * number: the key says whose photo it is, while the number has to be kept in step, by replace() on
 * saving and by follow() on a reissue.
 */
#include "members/MemberPhoto.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

using db::Query;

namespace MemberPhoto {

void replace(db::Database &db, qint64 card, const QString &name, const QByteArray &jpeg)
{
    db::Transaction t(db);
    // The held card makes two saves of its photo wait for each other, so the
    // second deletes what the first stored.
    Query held(db, t.lockForUpdate(QStringLiteral("select khkh from fkb where iid = :k")));
    held.bind(QStringLiteral("k"), card).exec();
    // An empty number means the card row is gone; both the delete and the insert are then skipped.
    const QString number = held.next() ? held.text(QStringLiteral("khkh")) : QString();
    if (!number.isEmpty())
        Query(db, QStringLiteral("delete from x_tpb where fkbiid = :k or khkh = :khkh"))
            .bind(QStringLiteral("k"), card)
            .bind(QStringLiteral("khkh"), number)
            .exec();
    // With an empty `jpeg` only the delete has run, which is how a photo is removed.
    if (!number.isEmpty() && !jpeg.isEmpty()) {
        Query(db, QStringLiteral("insert into x_tpb(khkh, khxm, tp, fkbiid) values(:khkh, :khxm, :tp, :k)"))
            .bind(QStringLiteral("khkh"), number)
            .bind(QStringLiteral("khxm"), name)
            .bind(QStringLiteral("tp"), jpeg)
            .bind(QStringLiteral("k"), card)
            .exec();
    }
    t.commit();
}

void follow(db::Database &db, qint64 card, const QString &newNumber)
{
    // The null test is needed because in SQL `fkbiid <> :k` is not true for a null key, and such
    // rows would stay under the new number.
    Query(db, QStringLiteral("delete from x_tpb where khkh = :khkh and (fkbiid is null or fkbiid <> :k)"))
        .bind(QStringLiteral("khkh"), newNumber)
        .bind(QStringLiteral("k"), card)
        .exec();
    Query(db, QStringLiteral("update x_tpb set khkh = :khkh where fkbiid = :k"))
        .bind(QStringLiteral("khkh"), newNumber)
        .bind(QStringLiteral("k"), card)
        .exec();
}

QByteArray load(db::Database &db, qint64 card)
{
    // The newest row: a database written before a card kept one photo may
    // hold several of a card.
    Query q(db, QStringLiteral("select tp from x_tpb where fkbiid = :k order by iid desc"));
    q.bind(QStringLiteral("k"), card).exec();
    return q.next() ? q.blob(QStringLiteral("tp")) : QByteArray();
}

QByteArray ofNumber(db::Database &db, const QString &cardNumber)
{
    // The join goes through the card's key, so a photo row that merely carries the same number is
    // not returned.
    Query q(db, QStringLiteral("select p.tp from x_tpb p join fkb f on f.iid = p.fkbiid where f.khkh = :khkh "
                               "order by p.iid desc"));
    q.bind(QStringLiteral("khkh"), cardNumber.trimmed()).exec();
    return q.next() ? q.blob(QStringLiteral("tp")) : QByteArray();
}

}
