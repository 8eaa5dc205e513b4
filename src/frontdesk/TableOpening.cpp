/*
 * Opens a table for a party and later edits that opening, with small lookups for the waiter names
 * and the typed covers. open and edit both lock the ftb row, judge its state and write only
 * afterwards, so the state they tested still holds when they write. The bill number in zdlsh ties
 * the two together: open stores it and edit uses it to recognise the same opening.
 */
#include "frontdesk/TableOpening.h"

#include "core/DocumentNumbers.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "frontdesk/TableBoard.h"

using db::Query;

namespace TableOpening {

QStringList waiters(db::Database &db)
{
    QStringList out;
    Query q(db, QStringLiteral("select ygxm from fwydjb order by iid"));
    q.exec();
    while (q.next()) out << q.text(QStringLiteral("ygxm"));
    return out;
}

// Surrounding blanks are dropped first, so " 4 " gives 4 and blanks alone give 0, while "2.5" and
// "4a" give nullopt.
std::optional<int> covers(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// d is a copy, so a changed bill number does not reach the caller's data; the caller has to take
// it from the returned zdlsh.
Opened open(db::Database &db, OpeningData d, const QString &operatorId, const QDateTime &now)
{
    db::Transaction t(db);
    Query state(db, t.lockForUpdate(QStringLiteral("select fjzt from ftb where fjh=:fjh")));
    state.bind(QStringLiteral("fjh"), d.fjh).exec();
    // A table opened at another workstation since the board was drawn keeps
    // its party; a second opening would take its bill away from its lines.
    if (state.next() && state.text(QStringLiteral("fjzt")) == TableStatus::Occupied)
        return {QString(), AlreadyOccupied};
    state.raw().finish();
    // The callback stores whichever number it is handed, and the number that was finally stored
    // replaces d.zdlsh, so zdlshb, ftb and the result agree.
    d.zdlsh = DocumentNumbers::storeNew(db, DocumentNumbers::Kind::Bill, d.zdlsh, operatorId, [&db](const QString &n) {
        Query(db, QStringLiteral("insert into zdlshb(zdlsh) values(:zdlsh)")).bind(QStringLiteral("zdlsh"), n).exec();
    });
    Query(db, QStringLiteral("update ftb set fjzt=:fjzt,xhrs=:xhrs,sgdh=:sgdh,zdlsh=:zdlsh,fwy=:fwy,rq=:rq,djsj=:djsj "
                             "where fjh=:fjh"))
        .bind(QStringLiteral("fjzt"), TableStatus::Occupied)
        .bind(QStringLiteral("xhrs"), d.covers)
        .bind(QStringLiteral("sgdh"), d.sgdh)
        .bind(QStringLiteral("zdlsh"), d.zdlsh)
        .bind(QStringLiteral("fwy"), d.fwy)
        .bind(QStringLiteral("rq"), now.date())
        .bind(QStringLiteral("djsj"), now)
        .bind(QStringLiteral("fjh"), d.fjh)
        .exec();
    t.commit();
    return {d.zdlsh, std::nullopt};
}

QString notOccupied(const QString &fjzt)
{
    return QStringLiteral("此餐台现在是%1状态，不能修改客人信息！").arg(fjzt);
}

std::optional<QString> edit(db::Database &db, const OpeningData &d)
{
    db::Transaction t(db);
    Query state(db, t.lockForUpdate(QStringLiteral("select fjzt,zdlsh from ftb where fjh=:fjh order by iid")));
    state.bind(QStringLiteral("fjh"), d.fjh).exec();
    // A table that has been deleted is reported with the free state, as there is no row left to
    // read one from.
    if (!state.next()) return notOccupied(TableStatus::Free);
    const QString fjzt = state.text(QStringLiteral("fjzt"));
    const QString zdlsh = state.text(QStringLiteral("zdlsh"));
    state.raw().finish();
    // Settled, cancelled or moved meanwhile: writing would reopen a free
    // table, or hand the old party's waiter and covers to the next one.
    if (fjzt != TableStatus::Occupied) return notOccupied(fjzt);
    // An occupied state alone is not enough: a table settled and opened again is occupied too, but
    // under another bill number.
    if (zdlsh != d.zdlsh) return OpenedAgain;
    Query(db, QStringLiteral("update ftb set xhrs=:xhrs,sgdh=:sgdh,fwy=:fwy where fjh=:fjh"))
        .bind(QStringLiteral("xhrs"), d.covers)
        .bind(QStringLiteral("sgdh"), d.sgdh)
        .bind(QStringLiteral("fwy"), d.fwy)
        .bind(QStringLiteral("fjh"), d.fjh)
        .exec();
    t.commit();
    return std::nullopt;
}

// An empty result means either that the table was not found or that it has no waiter; callers
// cannot tell the two apart.
QString waiterOf(db::Database &db, const QString &fjh)
{
    Query q(db, QStringLiteral("select fwy from ftb where fjh=:fjh order by iid"));
    q.bind(QStringLiteral("fjh"), fjh).exec();
    return q.next() ? q.text(QStringLiteral("fwy")) : QString();
}

}
