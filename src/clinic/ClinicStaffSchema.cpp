#include "clinic/ClinicStaffSchema.h"

#include "core/DocumentNumbers.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "members/CardHistory.h"

#include <QDate>
#include <algorithm>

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
// and the day's yymmdd it was drawn with. None when the number is another.
QDate bookedOn(const QString &number)
{
    const QString letters = DocumentNumbers::format(DocumentNumbers::Kind::Appointment).letters;
    const QString n = number.trimmed();
    if (!n.startsWith(letters)) return QDate();
    const QString day = n.mid(letters.size(), 6);
    if (day.size() != 6 || !std::all_of(day.begin(), day.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QDate();
    return QDate(2000 + day.left(2).toInt(), day.mid(2, 2).toInt(), day.right(2).toInt());
}

// An appointment under a number that several cards held took no key: one
// booked on a day after the card holding the number now took it is that
// card's. Of the day it took it the stored data cannot tell.
void appointmentsOfNumbersIssuedAgain(Database &db)
{
    for (const QString &number : CardHistory::keylessHeldNumbers(db, QStringLiteral("x_yyb"), QStringLiteral("khkh"))) {
        const auto taking = CardHistory::takingOf(db, number);
        if (!taking || !taking->since.isValid()) continue;
        Query rows(db, QStringLiteral("select iid, djh from x_yyb where khkh = :n and fkbiid is null"));
        rows.bind(QStringLiteral("n"), number).exec();
        QList<qint64> his;
        while (rows.next())
            if (const QDate booked = bookedOn(rows.text(1)); booked.isValid() && booked > taking->since)
                his << rows.integer(0);
        Query give(db, QStringLiteral("update x_yyb set fkbiid = :k where iid = :iid"));
        for (const qint64 iid : his) give.bind(QStringLiteral("k"), taking->key).bind(QStringLiteral("iid"), iid).exec();
    }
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
                                  appointmentsOfNumbersIssuedAgain}});
}
