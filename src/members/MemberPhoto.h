#pragma once

#include <QByteArray>
#include <QString>

namespace db { class Database; }

// The member photo row of x_tpb, a JPEG file image; a card holds at most one.
// A photo is the card's, found by its key (its `fkb` iid), whatever number the
// card holds: a number issued again, or taken by a reissued card, shows none of
// an earlier holder's.
namespace MemberPhoto {
// Makes `jpeg` the card's only photo, or leaves it none when empty; no photo
// of another card stays under its number. Nothing when the card is gone. Joins
// the caller's transaction when there is one.
void replace(db::Database &db, qint64 card, const QString &name, const QByteArray &jpeg);
// Inside a reissue's transaction: the card's photo goes with it to its new
// number, and another card's left under that number goes.
void follow(db::Database &db, qint64 card, const QString &newNumber);
// The stored JPEG, or empty without a photo: every screen that shows the
// member photo reads it here.
QByteArray load(db::Database &db, qint64 card);
// The photo of the card holding `cardNumber` now.
QByteArray ofNumber(db::Database &db, const QString &cardNumber);
}
