#pragma once

#include "core/db/Rows.h"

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

// The picker's own search: card or name beginning with the text, day range,
// and finished ("是") or open ("否").
Rows pickerSearch(db::Database &db, const QString &typed, const QString &from, const QString &to, bool finished);

struct SaveResult {
    QString refusal;
    bool modified = false;
    QString number; // the number stored
};
// An opened appointment (iid set) is changed in place; it is refused when
// another workstation deleted it meanwhile. A new one is stored under its
// number, or under the next free number of `operatorId` when another
// workstation took that one first. `operatorName` goes into `czy`. Bad day
// text throws before anything changes.
SaveResult save(db::Database &db, const Appointment &a, const QString &operatorName, const QString &operatorId);
void remove(db::Database &db, qint64 iid);

// Reads the row of a number back into the editor's form.
Appointment fromRow(const Row &row);

}
