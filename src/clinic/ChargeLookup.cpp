/*
 * Answers the charging screen's look-ups from the server database. Appointment, card and record
 * searches and the photo are passed on to Appointments, PickLists and MemberPhoto, which hold
 * their matching rules; single cards, technicians and the lost and count-card flags are read here
 * with bound values. isLost() runs askIsLost() and lostOf() in turn, while a caller that groups
 * its reads can do other work between the two.
 */
#include "clinic/ChargeLookup.h"

#include "clinic/Appointments.h"
#include "core/Money.h"
#include "core/db/Dialect.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "members/MemberPhoto.h"
#include "members/PickLists.h"

using db::Query;

namespace ChargeLookup {

qint64 openAppointmentsOn(db::Database &server, const QString &card, const QDate &day)
{
    return Appointments::offeredOn(server, card, day);
}

PickLists::Page openAppointments(db::Database &server, const QString &typed)
{
    return Appointments::offered(server, typed);
}

PickLists::Page cardsByNumberOrPhone(db::Database &server, const QString &typed)
{
    return PickLists::membersByNumberOrPhone(server, typed);
}

// The number must match exactly and is used as given, without trimming.
std::optional<Row> cardByNumber(db::Database &server, const QString &card)
{
    Query q(server, QStringLiteral("select * from fkb where khkh = :khkh"));
    q.bind(QStringLiteral("khkh"), card).exec();
    const Rows rows = fetchRows(q);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

std::optional<Row> cardByKey(db::Database &server, qint64 key)
{
    Query q(server, QStringLiteral("select * from fkb where iid = :k"));
    q.bind(QStringLiteral("k"), key).exec();
    const Rows rows = fetchRows(q);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

PickLists::Page recordsByCardPhoneOrNumber(db::Database &server, const QString &typed)
{
    return PickLists::recordsByCardPhoneOrNumber(server, typed);
}

// Number and name are bound to the same typed text. Each like carries its own escape clause,
// because SQL applies the clause to a single like.
Rows technicians(db::Database &server, const QString &typed)
{
    Query q(server, QStringLiteral("select * from x_jsb where (jsbh like :jsbh") + db::Dialect::likeEscape() +
                        QStringLiteral(" or jsxm like :jsxm") + db::Dialect::likeEscape() +
                        QStringLiteral(") order by jsbh"));
    q.bind(QStringLiteral("jsbh"), db::likePrefix(typed)).bind(QStringLiteral("jsxm"), db::likePrefix(typed)).exec();
    return fetchRows(q);
}

// The query comes back executed but unread; lostOf() takes the count from it.
Query askIsLost(db::Database &server, const QString &card)
{
    Query q(server, QStringLiteral("select count(*) as expr1001 from gsb where khkh = :khkh and gsflag = :gsflag"));
    q.bind(QStringLiteral("khkh"), card).bind(QStringLiteral("gsflag"), QStringLiteral("Y")).exec();
    return q;
}

bool lostOf(Query &ask) { return db::scalarInt(ask) > 0; }

bool isLost(db::Database &server, const QString &card)
{
    Query q = askIsLost(server, card);
    return lostOf(q);
}

QByteArray photo(db::Database &server, const QString &card)
{
    return MemberPhoto::ofNumber(server, card);
}

// A number no card holds gives false, as does any flag other than "是".
bool isCountCard(db::Database &server, const QString &card)
{
    Query q(server, QStringLiteral("select sfcsk from fkb where khkh = :khkh"));
    q.bind(QStringLiteral("khkh"), card).exec();
    return q.next() && q.text(QStringLiteral("sfcsk")) == QStringLiteral("是");
}

QString plainNumber(const QString &stored)
{
    return Money::fromDbText(stored).toPlainString();
}

// Cuts by length without checking the text: "2024-03-05 10:20:00" gives "2024-03-05", and anything
// shorter than ten characters comes back whole.
QString dateOnly(const QString &stored)
{
    return stored.left(10);
}

}
