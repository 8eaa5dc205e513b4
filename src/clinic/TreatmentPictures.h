#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "members/CardHistory.h"

namespace db { class Database; }

// Treatment pictures: JPEG file images filed under a card number in one of
// three tables, chosen by a record's picture table number.
namespace TreatmentPictures {

// "1" y_zltpb, "2" y_zltpb2, anything else y_zltpb3.
QString tableFor(const QString &pictureTableNumber);

// iid, khkh, khmc, tpbt, drq of the card's pictures (without the images):
// those of the card itself, under any number it had. None for an empty card
// number: no patient's pictures are filed under it.
QList<QVariantMap> list(db::Database &db, const QString &pictureTableNumber, const CardHistory::Holder &card);
// Of the card that holds a typed number now.
QList<QVariantMap> list(db::Database &db, const QString &pictureTableNumber, const QString &card);
QByteArray picture(db::Database &db, const QString &pictureTableNumber, qint64 iid);
// Why no picture is added for `card`: pictures are filed by card number, so
// the records without one would share them. Empty when pictures can be added.
QString addRefusal(const CardHistory::Holder &card);
// Filed under the card's number as the record has it, and the card's key.
// Throws std::runtime_error with addRefusal() for a card without a number.
void add(db::Database &db, const QString &pictureTableNumber, const CardHistory::Holder &card, const QString &name,
         const QString &title, const QByteArray &jpeg, const QDate &day);
void remove(db::Database &db, const QString &pictureTableNumber, qint64 iid);

// The bytes to store for a picture file (PictureCheck::jpegToStore): a JPEG
// file's own bytes, any other picture Qt reads compressed to JPEG. Throws
// std::runtime_error with the user's message otherwise, and for a picture too
// large, cut short or that does not decode.
QByteArray jpegOfFile(const QString &fileName);

} // namespace TreatmentPictures
