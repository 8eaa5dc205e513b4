/*
 * Looks cards up in fkb and decides whether a screen may go on with them. A look-up is sent by
 * askCard() or askHeldCard() and its row taken by cardOf(); the row then goes to
 * notShownMessage(), asksPassword() or passwordMatches(), which judge it as given and do not look
 * the card up again. Loss is kept apart, in gsb, and asked by number.
 */
#include "members/CardRules.h"

#include "core/PasswordHash.h"
#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <cmath>
#include "members/MemberTypes.h"

using db::Query;

namespace CardRules {

std::optional<Row> cardOf(Query &lookUp)
{
    const Rows rows = fetchRows(lookUp);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

namespace {
QString cardSql() { return QStringLiteral("select * from fkb where khkh = :khkh"); }
QString heldCardSql(const db::Dialect &d) { return cardSql() + d.forUpdate(); }
}

Query askCard(db::Database &db, const QString &number)
{
    Query q(db, cardSql());
    q.bind(QStringLiteral("khkh"), number).exec();
    return q;
}

std::optional<Row> card(db::Database &db, const QString &number)
{
    Query q = askCard(db, number);
    return cardOf(q);
}

// The transaction is not used in the body; the parameter makes a caller have one open, as a row
// lock lasts no longer than its transaction.
Query askHeldCard(db::Database &db, const db::Transaction &, const QString &number)
{
    Query q(db, heldCardSql(db.dialect()));
    q.bind(QStringLiteral("khkh"), number).exec();
    return q;
}

std::optional<Row> heldCard(db::Database &db, const db::Transaction &t, const QString &number)
{
    Query q = askHeldCard(db, t, number);
    return cardOf(q);
}

bool isShown(const Row &card, const Shown &shown) { return notShownMessage(card, shown).isEmpty(); }

QString notShownMessage(const Row &card, const Shown &shown)
{
    // An empty number is refused before the comparison, so a box typed over since the look-up
    // never passes.
    if (shown.number.isEmpty()
        || card.value(QStringLiteral("khkh")).compare(shown.number.trimmed(), Qt::CaseInsensitive) != 0)
        return changedMessage();
    const QString type = card.value(QStringLiteral("klx")).trimmed();
    if (!shown.type.isEmpty() && type != shown.type.trimmed())
        return QStringLiteral("此卡的会员类型已改为“%1”，请重新查询此卡！").arg(type);
    if (!shown.discount.trimmed().isEmpty()) {
        // Read strictly: a box showing "nan" or a slip is not the stored rate.
        const std::optional<double> showed = TypedNumber::read(shown.discount);
        // A stored 8.33333 shown as 8.3333 differs by 0.00003 and passes; a stored 8.3335 differs
        // by 0.0002 and is refused, naming the stored rate.
        const std::optional<double> stored = TypedNumber::read(card.value(QStringLiteral("kzk")));
        // The screens show a rate to four decimals.
        if (!showed || !stored || std::abs(*showed - *stored) > 5e-5)
            return stored ? QStringLiteral("此卡的折扣已改为%1，请重新查询此卡！").arg(QString::number(*stored, 'g', 15))
                          : QStringLiteral("此卡的折扣已改动，请重新查询此卡！");
    }
    return QString();
}

QString changedMessage() { return QStringLiteral("会员卡号已改动，请先查询！"); }

// A type that was not found counts as asking no password.
bool typeNeedsPassword(const std::optional<MemberType> &type) { return type && type->Sfymm; }

bool typeNeedsPassword(db::Database &db, const QString &memberType)
{
    return typeNeedsPassword(MemberTypes::find(db, memberType));
}

bool asksPassword(db::Database &db, const Row &card)
{
    // The flag is tested first, so an unflagged card costs no type look-up.
    return card.value(QStringLiteral("kbz")) == QStringLiteral("是")
        && typeNeedsPassword(db, card.value(QStringLiteral("klx")));
}

// The trim here and the one in passwordMatches() must stay alike, or passwords typed with blanks
// at the edges stop matching.
QString passwordHash(const QString &typed) { return PasswordHash::hash(typed.trimmed()); }

bool passwordMatches(const QString &storedHash, const QString &typed)
{
    return PasswordHash::verify(typed.trimmed(), storedHash);
}

bool passwordMatches(const Row &card, const QString &typed)
{
    return passwordMatches(card.value(QStringLiteral("mm")), typed);
}

bool isLost(db::Database &db, const QString &number)
{
    Query q(db, QStringLiteral("select count(*) from gsb where khkh = :khkh and gsflag = :f"));
    q.bind(QStringLiteral("khkh"), number).bind(QStringLiteral("f"), QStringLiteral("Y")).exec();
    return db::scalarInt(q) > 0;
}

bool isLost(db::Database &db, const db::Transaction &t, const QString &number)
{
    // Reads the flag rows themselves, since a count(*) cannot carry a row lock on engines such as
    // PostgreSQL.
    Query q(db, t.lockForUpdate(QStringLiteral("select gsflag from gsb where khkh = :khkh")));
    q.bind(QStringLiteral("khkh"), number).exec();
    bool lost = false;
    // Compared as the engines compare the flag text: case aside.
    while (q.next()) lost = lost || q.text(QStringLiteral("gsflag")).compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0;
    return lost;
}

bool isFourRun(const QString &box, int length)
{
    // With length 6 just "444444" passes; a trailing blank already fails the size test.
    return box.size() == length && box == QString(length, QLatin1Char('4'));
}

}
