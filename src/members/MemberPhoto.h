#pragma once

#include <QByteArray>
#include <QString>

namespace db { class Database; }

// The member photo row of x_tpb, a JPEG file image; a card holds at most one.
namespace MemberPhoto {
// Makes `jpeg` the card number's only photo, or leaves it none when empty: a
// number issued again must not show its former holder. Joins the caller's
// transaction when there is one.
void replace(db::Database &db, const QString &cardNumber, const QString &name, const QByteArray &jpeg);
// The stored JPEG, or empty without a photo: every screen that shows the
// member photo reads it here.
QByteArray load(db::Database &db, const QString &cardNumber);
}
