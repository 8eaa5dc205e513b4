#pragma once

#include <QByteArray>
#include <QString>

namespace db { class Database; }

// The member photo row of x_tpb, a JPEG file image.
namespace MemberPhoto {
void store(db::Database &db, const QString &cardNumber, const QString &name, const QByteArray &jpeg);
// Removes the card's photos (member edit replaces them).
void remove(db::Database &db, const QString &cardNumber);
// The stored JPEG, or empty without a photo.
QByteArray load(db::Database &db, const QString &cardNumber);
}
