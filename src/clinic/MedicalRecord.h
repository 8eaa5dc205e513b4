#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

#include "members/CardHistory.h"

namespace db { class Database; }

// One section of a record: the caption on the editor (also the template
// category it looks up) and its two columns.
struct RecordSection {
    QString title;
    QString extractColumn;
    QString fullColumn;
};

// A record's failure the user is told about; nothing was written.
class RecordError : public std::runtime_error {
public:
    explicit RecordError(const QString &m) : std::runtime_error(m.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The boxes of the record editor, as typed.
struct MedicalRecord {
    QString djh, dzblbh, kh, xm, kbrq, xb, nl, csrq, zy, jg, hyzk, whcd, sfzh, addr, gzdw, lxdh, yzbm;
    QString ysxm, pyxm, je;
    QStringList sections; // ten full texts, in section order
    // The card the record was opened with or the patient taken from: kept
    // while the card box still shows its number.
    CardHistory::Holder card;

    MedicalRecord() { for (int i = 0; i < 10; ++i) sections << QString(); }
    static MedicalRecord fromRow(const QVariantMap &row);
};

// The particulars a patient choice copies into the editor.
struct Patient {
    QString kh, xm, xb, csrq, zy, jg, whcd, hyzk, sfzh, addr, gzdw, lxdh, yzbm, nl, dzblbh;
    static Patient fromCard(const QVariantMap &fkbRow);
    static Patient fromRecord(const QVariantMap &recordRow);
};

namespace MedicalRecords {

const QList<RecordSection> &sections();

// The first `bytes` bytes of the text in GBK, cut before a character that
// would not fit whole.
QString extract(const QString &text, int bytes = 250);

// "2026-12-14" or "2026-12-14 09:30:00"; throws RecordError otherwise.
QDateTime parseDate(const QString &text);
// The price note; empty is 0; throws RecordError when not a number.
double parsePrice(const QString &text);

struct SaveResult {
    QString djh;   // the number stored; another when the wanted one was taken
    QString sjkbh; // the picture table number kept or given
};

// Stores the record in one transaction. `openedIid` is the iid of the stored
// record the editor opened (0 for a new one): that record is replaced, keeping
// its picture table number, unless another workstation saved or deleted it
// since, which throws RecordError and writes nothing. A new record whose number
// was stored meanwhile takes the next free number (and its record number
// follows when it was the document number) and gets `pictureTableNumber`.
SaveResult save(db::Database &db, MedicalRecord record, qint64 openedIid, const QString &pictureTableNumber,
                const QString &operatorId);

// The earliest record stored for a record number, or for the card that holds
// a number now (or, when none does, under that number), when there is one.
std::optional<QVariantMap> earlierRecord(db::Database &db, const QString &number);

// Refills the workstation's one-row print copy with what the editor shows;
// the date is the day of printing and the sections carry `titles`.
void fillPrintCopy(db::Database &local, const MedicalRecord &record, const QDate &printDay);

// The list: name prefix and, when given, card (the one holding the number
// now), telephone and date range; newest first. Throws RecordError for a date box that is not a date.
struct ListFilter {
    QString name, card, phone, from, to;
};
QList<QVariantMap> list(db::Database &db, const ListFilter &filter);
QVariantMap byId(db::Database &db, qint64 iid);

} // namespace MedicalRecords
