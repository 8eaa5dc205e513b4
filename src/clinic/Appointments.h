#pragma once

#include "core/db/Rows.h"
#include "members/CardHistory.h"
#include "members/PickLists.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace db { class Database; }

// One appointment as the editor holds it.
struct Appointment {
    qint64 iid = 0; // the stored row the editor opened; 0 for a new appointment
    QString djh;
    QString khkh, khmc, tell, addr, xb, fylx;
    QString day;   // the date box's text
    QTime time;    // the time picker
    QString jsbh, jsxm;
    QString sfjs;
    QString fdmc;
    // The card the customer was taken from (its number and key), or the
    // stored row's: the appointment belongs to that card. None for a patient
    // without a card; a number typed by hand names the card holding it.
    CardHistory::Holder card;
    // The stored row as the editor read it: an opened appointment that another
    // workstation changed since is not written over.
    Row opened;
};

namespace Appointments {

// The list's boxes: card and name are prefixes, day boxes may be empty,
// "所有" in the finished or branch box means no condition.
struct Filter {
    QString card;
    QString name;
    QString from;
    QString to;
    QString finished = QStringLiteral("否");
    QString branch = QStringLiteral("所有");
};
// Ordered by appointment time. Bad day text throws std::runtime_error.
Rows list(db::Database &db, const Filter &f);

// What the charging screen offers for a card. An appointment belongs to the
// card that booked it and is offered under the number that card holds now;
// one without a card, or of a card since returned, only while no member card
// holds its number: a number's next holder is offered none of an earlier
// card's. `khkh` of the rows is the number to charge.
//
// The open appointments of the card or customer `card` on `day`.
qint64 offeredOn(db::Database &db, const QString &card, const QDate &day);
// Every open appointment whose card or phone begins with `typed`, in the
// order they were made; an empty box reads a page at a time.
PickLists::Page offered(db::Database &db, const QString &typed);
// The picker's own search: card or name beginning with the text, day range,
// and finished ("是") or open ("否"); nothing typed and no days reads a page
// at a time.
PickLists::Page pickerSearch(db::Database &db, const QString &typed, const QString &from, const QString &to, bool finished);

struct SaveResult {
    QString refusal;
    bool modified = false;
    QString number; // the number stored
};
// An opened appointment (iid set) is changed in place; it is refused when
// another workstation deleted it or changed what `opened` holds meanwhile.
// A new one is stored under its number, or under the next free number of
// `operatorId` when another workstation took that one first. `operatorName`
// goes into `czy`. Bad day text throws before anything changes.
SaveResult save(db::Database &db, const Appointment &a, const QString &operatorName, const QString &operatorId);
void remove(db::Database &db, qint64 iid);

// Reads the row of a number back into the editor's form.
Appointment fromRow(const Row &row);

}
