#include "clinic/ClinicStaffSchema.h"

#include "core/DocumentNumbers.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "members/CardHistory.h"
#include "members/MemberTypes.h"


using namespace db;

namespace {

void technicians(Database &db)
{
    QList<db::Column> c{id("iid"), text("jsbh").required()};
    for (const char *n : {"jsxm", "xb", "nl", "tell", "addr", "byxx", "xl", "zy", "xgah", "jb", "zw", "zs", "qtsm",
                          "rzrq"})
        c << text(QString::fromLatin1(n));
    c << date("drq") << text("fdmc") << text("zc");
    createTable(db, Table{QStringLiteral("x_jsb"), c});
    // The editor replaces a technician by its number: one row per number.
    createIndex(db, "x_jsb", {"jsbh"}, true);
    createIndex(db, "x_jsb", {"jsxm"});
    createIndex(db, "x_jsb", {"drq"});
}

void appointments(Database &db)
{
    createTable(db, Table{QStringLiteral("x_yyb"),
                          {id("iid"), text("djh").required(), text("khkh"), text("khmc"), text("tell"), text("addr"),
                           text("xb"), text("fylx"), timestamp("yysj"), date("drq"), text("jsbh"), text("jsxm"),
                           text("czy"), text("sfjs").def("'否'"), text("fdmc")}});
    // The number identifies one appointment; a second workstation saving the
    // same new number must fail rather than replace the other's row.
    createIndex(db, "x_yyb", {"djh"}, true);
    createIndex(db, "x_yyb", {"khkh", "drq"});
    createIndex(db, "x_yyb", {"khmc"});
    createIndex(db, "x_yyb", {"tell"});
    createIndex(db, "x_yyb", {"drq"});
    createIndex(db, "x_yyb", {"yysj"});
}

void catalogue(Database &db)
{
    createTable(db, Table{QStringLiteral("y_ypb"),
                          {id("iid"), text("lb"), text("ypmc").required(), text("yfyl"), text("pyzjh"),
                           text("sfdz"), money("dj").def("0")}});
    createIndex(db, "y_ypb", {"ypmc"}, true);
    createIndex(db, "y_ypb", {"pyzjh"});
    createIndex(db, "y_ypb", {"lb"});
}

// An appointment records the card that booked it beside its number: a
// number's next holder is offered none of an earlier card's. The time it was
// booked is not stored: an older appointment takes the key only of the one
// card that ever held its number.
void appointmentCardKeys(Database &db)
{
    addColumn(db, QStringLiteral("x_yyb"), bigint(CardHistory::keyColumn()));
    createIndex(db, "x_yyb", {"fkbiid"});
    CardHistory::recordKeys(db, {.table = QStringLiteral("x_yyb"), .numberColumn = QStringLiteral("khkh")});
}

// A workstation of an earlier version books an appointment without its card's key.
void appointmentKeysOnInsert(Database &db)
{
    CardHistory::keyRowsOnInsert(db, QStringLiteral("x_yyb"), QStringLiteral("khkh"));
}

// The day an appointment was booked, as its number tells it: the letters
// and the day's yymmdd it was drawn with, as a date the engine compares; null
// when the number is another. `:letters` is bound to the letters.
QString bookedOnSql(const Dialect &d, const QString &column)
{
    const int letters = int(DocumentNumbers::format(DocumentNumbers::Kind::Appointment).letters.size());
    const QString n = QStringLiteral("trim(%1)").arg(column);
    const auto part = [&](int from, int length) {
        return QStringLiteral("substr(%1, %2, %3)").arg(n).arg(letters + from).arg(length);
    };
    const QString yymmdd = part(1, 6), yy = part(1, 2), mm = part(3, 2), dd = part(5, 2);
    QString noDigits = yymmdd;
    for (char c = '0'; c <= '9'; ++c) noDigits = QStringLiteral("replace(%1, '%2', '')").arg(noDigits, QString(QLatin1Char(c)));
    // Years 2000 to 2099: every fourth is a leap year.
    const QString lastDay = QStringLiteral("case when %1 in ('04', '06', '09', '11') then '30' when %1 = '02' then "
                                           "case when cast(%2 as integer) - 4 * (cast(%2 as integer) / 4) = 0 then '29' "
                                           "else '28' end else '31' end")
                                .arg(mm, yy);
    const QString day = d.dateFromText(QStringLiteral("'20' || %1 || '-' || %2 || '-' || %3").arg(yy, mm, dd));
    return QStringLiteral("case when substr(%1, 1, %2) = :letters and length(%3) = 6 and %4 = '' "
                          "and %5 between '01' and '12' and %6 between '01' and %7 then %8 end")
        .arg(n)
        .arg(letters)
        .arg(yymmdd, noDigits, mm, dd, lastDay, day);
}

// An appointment under a number that several cards held took no key: one
// booked on a day after the card holding the number now took it is that
// card's. Of the day it took it the stored data cannot tell: the last day
// anything of the number is known (its issue, a reissue into or out of it, a
// return of it) stands for it. One statement for all the appointments, on
// each such card and its day gathered first.
void appointmentsOfNumbersIssuedAgain(Database &db)
{
    const Dialect &d = db.dialect();
    createTable(db, Table{QStringLiteral("x_yyb_taking"),
                          {text(QStringLiteral("khkh")).key(), bigint(QStringLiteral("fkbiid")), date(QStringLiteral("since"))}});
    Query(db, QStringLiteral("insert into x_yyb_taking(khkh, fkbiid, since) "
                             "select f.khkh, f.iid, max(e.d) from fkb f join ("
                             "select khkh as n, dbkrq as d from fkb "
                             "union all select khkh, %1 from fkb "
                             "union all select ybh, %2 from gzkgs "
                             "union all select xbh, %2 from gzkgs "
                             "union all select khkh, tkrq from tkb) e on e.n = f.khkh "
                             "where coalesce(f.klx, '') <> :w and e.d is not null "
                             "and exists (select 1 from x_yyb h where h.khkh = f.khkh and h.fkbiid is null) "
                             "group by f.khkh, f.iid")
                  .arg(d.dayOf(QStringLiteral("bkrq")), d.dayOf(QStringLiteral("hkrq"))))
        .bind(QStringLiteral("w"), MemberTypes::WalkInMemberType)
        .exec();
    Query(db, QStringLiteral("update x_yyb set fkbiid = t.fkbiid from x_yyb_taking t "
                             "where x_yyb.khkh = t.khkh and x_yyb.fkbiid is null and %1 > t.since")
                  .arg(bookedOnSql(d, QStringLiteral("x_yyb.djh"))))
        .bind(QStringLiteral("letters"), DocumentNumbers::format(DocumentNumbers::Kind::Appointment).letters)
        .exec();
    Query(db, QStringLiteral("drop table x_yyb_taking")).exec();
}

// The pick lists walk the open or finished appointments in the order made
// and in time, a page at a time.
void appointmentPickerOrders(Database &db)
{
    createIndex(db, "x_yyb", {"sfjs", "iid"});
    createIndex(db, "x_yyb", {"sfjs", "yysj", "iid"});
}

} // namespace

void registerClinicStaffMigrations()
{
    registerMigrations(Side::Server,
                       {Migration{QStringLiteral("clinic-staff-001-tables"),
                                  QStringLiteral("technicians, appointments and the drug and treatment-item catalogue"),
                                  [](Database &db) {
                                      technicians(db);
                                      appointments(db);
                                      catalogue(db);
                                  }},
                        Migration{QStringLiteral("clinic-staff-002-appointment-card-keys"),
                                  QStringLiteral("appointments record the key of the card that booked them"),
                                  appointmentCardKeys},
                        Migration{QStringLiteral("clinic-staff-003-appointment-keys-on-insert"),
                                  QStringLiteral("an appointment stored without a card key takes the key of the card "
                                                 "holding its number"),
                                  appointmentKeysOnInsert},
                        Migration{QStringLiteral("clinic-staff-004-appointments-of-numbers-issued-again"),
                                  QStringLiteral("appointments under a number issued again, booked after its card took "
                                                 "it, take that card's key"),
                                  appointmentsOfNumbersIssuedAgain},
                        Migration{QStringLiteral("clinic-staff-005-appointment-picker-orders"),
                                  QStringLiteral("open and finished appointments in the pick lists' orders"),
                                  appointmentPickerOrders}});
}
