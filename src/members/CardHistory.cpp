#include "members/CardHistory.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardRules.h"
#include "members/MemberTypes.h"

#include <QDateTime>

using db::Query;

namespace CardHistory {

namespace {

const QString Key = QStringLiteral("fkbiid");

bool sameNumber(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool isWalkIn(const Row &card)
{
    return card.value(QStringLiteral("klx")).trimmed() == MemberTypes::WalkInMemberType;
}

std::optional<qint64> keyFromText(const QString &text)
{
    bool ok = false;
    const qint64 k = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(k) : std::nullopt;
}

// Every number the card had: its number now and those a reissue moved it
// from or to. Numbers of other cards met on the way do no harm: the rows are
// told by the key.
QStringList numbersOf(db::Database &db, qint64 key, const QString &seen)
{
    QStringList numbers;
    auto add = [&numbers](const QString &n) {
        if (n.trimmed().isEmpty()) return false;
        for (const QString &have : numbers)
            if (sameNumber(have, n)) return false;
        numbers << n.trimmed();
        return true;
    };
    add(seen);
    Query now(db, QStringLiteral("select khkh from fkb where iid = :k"));
    now.bind(QStringLiteral("k"), key).exec();
    if (now.next()) add(now.text(QStringLiteral("khkh")));
    Query moves(db, QStringLiteral("select ybh, xbh from gzkgs where ybh = :n or xbh = :n2"));
    for (qsizetype i = 0; i < numbers.size() && numbers.size() < 64; ++i) {
        moves.bind(QStringLiteral("n"), numbers[i]).bind(QStringLiteral("n2"), numbers[i]).exec();
        while (moves.next()) {
            add(moves.text(QStringLiteral("ybh")));
            add(moves.text(QStringLiteral("xbh")));
        }
    }
    return numbers;
}

QString qualifierOf(const QString &column)
{
    const qsizetype dot = column.lastIndexOf(u'.');
    return dot < 0 ? QString() : column.left(dot + 1);
}

QString returnedMessage(const QString &number, bool numberInUse)
{
    return numberInUse ? QStringLiteral("卡号%1的原卡已经退卡，退卡时已按余额结清；此卡号现在是另一张卡，不能冲正到这张卡上！")
                             .arg(number.trimmed())
                       : QStringLiteral("卡号%1的原卡已经退卡，退卡时已按余额结清，不能冲正！").arg(number.trimmed());
}

struct Move {
    QString from, to;
    QDateTime at, issued;
};

QList<Move> moves(db::Database &db)
{
    QList<Move> out;
    Query q(db, QStringLiteral("select ybh, xbh, hkrq, bkrq from gzkgs order by hkrq, iid"));
    q.exec();
    while (q.next())
        out << Move{q.text(QStringLiteral("ybh")), q.text(QStringLiteral("xbh")), q.dateTime(QStringLiteral("hkrq")),
                    q.dateTime(QStringLiteral("bkrq"))};
    return out;
}

// The card that the move `i` took away from its old number, if it is still
// stored: followed through its later moves to the number it has now.
std::optional<qint64> movedCard(db::Database &db, const QList<Move> &all, qsizetype i)
{
    QString number = all[i].to;
    QDateTime at = all[i].at;
    for (qsizetype j = i + 1; j < all.size(); ++j) {
        if (sameNumber(all[j].from, number) && all[j].at > at) {
            number = all[j].to;
            at = all[j].at;
        }
    }
    Query q(db, QStringLiteral("select iid, klx, bkrq, dbkrq from fkb where khkh = :n"));
    q.bind(QStringLiteral("n"), number.trimmed()).exec();
    if (!q.next() || q.text(QStringLiteral("klx")).trimmed() == MemberTypes::WalkInMemberType) return std::nullopt;
    // A card issued under that number after the last move is another card;
    // an issue time typed over by an edit leaves its business day of issue.
    const bool issuedAfter = !q.isNull(QStringLiteral("bkrq")) && at.isValid() && q.dateTime(QStringLiteral("bkrq")) > at;
    const bool dayBefore = !q.isNull(QStringLiteral("dbkrq")) && at.isValid() && q.date(QStringLiteral("dbkrq")) < at.date();
    if (issuedAfter && !dayBefore) return std::nullopt;
    return q.integer(QStringLiteral("iid"));
}

// What the stored history tells of a number besides its moves.
struct NumberHistory {
    QList<QDate> returns; // days it was returned
    struct Card {
        QDate issued; // its business day of issue, else the day of its issue time
    };
    std::optional<Card> holder; // the card that holds it now
};

NumberHistory historyOf(db::Database &db, const QString &number)
{
    NumberHistory h;
    Query r(db, QStringLiteral("select tkrq from tkb where khkh = :n"));
    r.bind(QStringLiteral("n"), number.trimmed()).exec();
    while (r.next()) h.returns << r.date(QStringLiteral("tkrq"));
    Query f(db, QStringLiteral("select bkrq, dbkrq from fkb where khkh = :n"));
    f.bind(QStringLiteral("n"), number.trimmed()).exec();
    if (f.next())
        h.holder = NumberHistory::Card{!f.isNull(QStringLiteral("dbkrq")) ? f.date(QStringLiteral("dbkrq"))
                                       : !f.isNull(QStringLiteral("bkrq")) ? f.dateTime(QStringLiteral("bkrq")).date()
                                                                           : QDate()};
    return h;
}

// Whether a card that held the number after the move `i` away from it may
// have begun there on the day of the move: the first thing known of the
// number after the move is no start on a later day (a move into it, the issue
// of the card holding it now) but a return, a move away, or a start that day.
bool laterHolderOnDay(const QList<Move> &all, qsizetype i, const NumberHistory &h)
{
    const Move &m = all[i];
    const QDate day = m.at.date();
    struct Event {
        QDate day;
        bool start;
    };
    std::optional<Event> first;
    auto seen = [&first, day](QDate d, bool start) {
        if (!d.isValid()) d = day;
        if (!first || d < first->day || (d == first->day && !start)) first = Event{d, start};
    };
    bool movedIn = false;
    for (qsizetype j = 0; j < all.size(); ++j) {
        if (j == i || !(all[j].at > m.at)) continue;
        if (sameNumber(all[j].to, m.from)) {
            movedIn = true;
            seen(all[j].at.date(), true);
        }
        if (sameNumber(all[j].from, m.from)) seen(all[j].at.date(), false);
    }
    for (const QDate &r : h.returns)
        if (r >= day) seen(r, false);
    // A card that came in by a move began there with it or after it.
    if (h.holder && !movedIn) seen(h.holder->issued, true);
    return first && (!first->start || first->day <= day);
}

} // namespace

QString keyColumn() { return Key; }

Holder ofNumber(db::Database &db, const QString &number)
{
    const auto card = CardRules::card(db, number.trimmed());
    if (!card || isWalkIn(*card)) return Holder{number, std::nullopt};
    return Holder{number, card->value(QStringLiteral("iid")).toLongLong()};
}

Holder ofRow(const QVariantMap &row, const QString &numberColumn)
{
    return Holder{row.value(numberColumn).toString(), keyFromText(row.value(Key).toString())};
}

Holder ofRow(const db::Query &q, const QString &numberColumn)
{
    const int k = q.column(Key);
    return Holder{q.text(numberColumn), q.isNull(k) ? std::nullopt : std::optional<qint64>(q.integer(k))};
}

Holder ofCard(const Row &card)
{
    if (isWalkIn(card)) return Holder{card.value(QStringLiteral("khkh")), std::nullopt};
    return Holder{card.value(QStringLiteral("khkh")), keyFromText(card.value(QStringLiteral("iid")))};
}

Holder ofCard(const db::Query &card)
{
    const QString number = card.text(QStringLiteral("khkh"));
    if (card.text(QStringLiteral("klx")).trimmed() == MemberTypes::WalkInMemberType) return Holder{number, std::nullopt};
    return Holder{number, card.integer(QStringLiteral("iid"))};
}

Holder forBox(db::Database &db, const QString &box, const Holder &taken)
{
    if ((taken.key || !taken.number.trimmed().isEmpty()) && sameNumber(box, taken.number)) return taken;
    return ofNumber(db, box.trimmed());
}

QString movedRefusal(const std::optional<Row> &now, const Holder &lookedUp)
{
    const std::optional<qint64> key = now ? ofCard(*now).key : std::nullopt;
    return key == lookedUp.key ? QString() : movedMessage();
}

QString movedMessage() { return QStringLiteral("此卡刚被其他工作站改动过，请重新查询！"); }

void bindKey(db::Query &q, const QString &param, const Holder &h)
{
    if (h.key) q.bind(param, *h.key);
    else q.bindNull(param);
}

void Condition::bind(db::Query &q) const
{
    for (qsizetype i = 0; i < numbers.size(); ++i) q.bind(QStringLiteral("hkn%1").arg(i), numbers[i]);
    if (key) q.bind(QStringLiteral("hkk"), *key);
}

Condition rowsOf(db::Database &db, const Holder &holder, const QString &numberColumn)
{
    Condition c;
    const QString key = qualifierOf(numberColumn) + Key;
    if (holder.key) {
        c.key = holder.key;
        c.numbers = numbersOf(db, *holder.key, holder.number);
        if (c.numbers.isEmpty()) c.numbers << holder.number;
        QStringList params;
        for (qsizetype i = 0; i < c.numbers.size(); ++i) params << QStringLiteral(":hkn%1").arg(i);
        c.sql = QStringLiteral("(%1 in (%2) and %3 = :hkk)").arg(numberColumn, params.join(u','), key);
        return c;
    }
    c.numbers << holder.number;
    c.sql = QStringLiteral("(%1 = :hkn0 and (%2 is null or not exists (select 1 from fkb hk_f where hk_f.iid = %2)))")
                .arg(numberColumn, key);
    return c;
}

Charged heldCharged(db::Database &db, const db::Transaction &t, const Holder &charged)
{
    if (charged.key) {
        Query q(db, t.lockForUpdate(QStringLiteral("select * from fkb where iid = :k")));
        q.bind(QStringLiteral("k"), *charged.key).exec();
        const Rows rows = fetchRows(q);
        if (!rows.isEmpty()) return {rows.first(), QString()};
        return {std::nullopt, returnedMessage(charged.number, CardRules::card(db, charged.number.trimmed()).has_value())};
    }
    // Without a key only the walk-in card, which is never returned, is told
    // by its number; any other card under it came after the row.
    const auto now = CardRules::heldCard(db, t, charged.number.trimmed());
    if (now && isWalkIn(*now)) return {now, QString()};
    return {std::nullopt, returnedMessage(charged.number, now.has_value())};
}

void recordKeys(db::Database &db, const HistoryTable &t)
{
    const db::Dialect &d = db.dialect();
    const QString member = (t.typed ? QStringLiteral(" and coalesce(%1.klx, '') <> :wt").arg(t.table) : QString())
                         + (t.only.isEmpty() ? QString() : QStringLiteral(" and %1.%2").arg(t.table, t.only));
    const QString number = t.table + u'.' + t.numberColumn;
    const QList<Move> all = moves(db);
    if (t.when.isEmpty()) {
        // Rows without a time belong to the one card that ever held their
        // number, as far as returns and reissues tell; a number held by more
        // than one gives its rows none.
        for (qsizetype i = 0; i < all.size(); ++i) {
            const Move &m = all[i];
            bool others = false;
            for (qsizetype j = 0; j < all.size(); ++j) others = others || (j != i && sameNumber(all[j].from, m.from));
            const NumberHistory h = historyOf(db, m.from);
            if (others || !h.returns.isEmpty() || h.holder) continue;
            const auto card = movedCard(db, all, i);
            if (!card) continue;
            Query q(db, QStringLiteral("update %1 set %2 = :k where %3 = :n and %2 is null").arg(t.table, Key, t.numberColumn) + member);
            q.bind(QStringLiteral("k"), *card).bind(QStringLiteral("n"), m.from);
            if (t.typed) q.bind(QStringLiteral("wt"), MemberTypes::WalkInMemberType);
            q.exec();
        }
        Query held(db, QStringLiteral("update %1 set %2 = (select f.iid from fkb f where f.khkh = %3 and coalesce(f.klx, '') <> :w) "
                                     "where %2 is null and %3 in (select khkh from fkb where coalesce(klx, '') <> :w2) "
                                     "and not exists (select 1 from tkb r where r.khkh = %3) "
                                     "and not exists (select 1 from gzkgs g where g.ybh = %3)")
                              .arg(t.table, Key, number)
                          + member);
        held.bind(QStringLiteral("w"), MemberTypes::WalkInMemberType).bind(QStringLiteral("w2"), MemberTypes::WalkInMemberType);
        if (t.typed) held.bind(QStringLiteral("wt"), MemberTypes::WalkInMemberType);
        held.exec();
        return;
    }

    const QString at = t.table + u'.' + t.when;
    const QString day = d.dayOf(at);

    // Rows written under a number before its card moved on, and after any
    // earlier holder of the number left it. Known to the day only, a day the
    // number passed between two cards is neither's.
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Move &m = all[i];
        const auto card = movedCard(db, all, i);
        if (!card) continue;
        // The card took the old number at its issue, or at a later move into it.
        QDateTime since = m.issued;
        for (qsizetype j = 0; j < i; ++j)
            if (sameNumber(all[j].to, m.from) && all[j].at < m.at && (!since.isValid() || all[j].at > since))
                since = all[j].at;
        const NumberHistory h = historyOf(db, m.from);
        // The last card before this one left the number by a move, or by a
        // return (one on the day of the move is a later card's when this one
        // held the number from an earlier day).
        QDateTime lastOut;
        for (qsizetype j = 0; j < all.size(); ++j)
            if (j != i && sameNumber(all[j].from, m.from) && all[j].at < m.at && (!lastOut.isValid() || all[j].at > lastOut))
                lastOut = all[j].at;
        QDate lastReturn;
        for (const QDate &r : h.returns)
            if ((r < m.at.date() || (r == m.at.date() && (!since.isValid() || since.date() == r)))
                && (!lastReturn.isValid() || r > lastReturn))
                lastReturn = r;

        QString sql = QStringLiteral("update %1 set %2 = :k where %3 = :n and %2 is null").arg(t.table, Key, t.numberColumn) + member;
        const bool returnBounds = lastReturn.isValid() && (!since.isValid() || lastReturn >= since.date());
        if (t.onDay) {
            sql += laterHolderOnDay(all, i, h) ? QStringLiteral(" and %1 < :end").arg(day) : QStringLiteral(" and %1 <= :end").arg(day);
            if (since.isValid()) sql += QStringLiteral(" and %1 >= :since").arg(day);
            if (lastOut.isValid()) sql += QStringLiteral(" and %1 > :out").arg(day);
            if (returnBounds) sql += QStringLiteral(" and %1 > :ret").arg(day);
        } else {
            sql += QStringLiteral(" and %1 < :end").arg(at);
            if (since.isValid()) sql += QStringLiteral(" and %1 >= :since").arg(at);
            if (lastOut.isValid()) sql += QStringLiteral(" and %1 > :out").arg(at);
            // A return on the day of the issue came before it.
            if (returnBounds && (!since.isValid() || lastReturn > since.date())) sql += QStringLiteral(" and %1 > :ret").arg(day);
        }
        Query q(db, sql);
        q.bind(QStringLiteral("k"), *card).bind(QStringLiteral("n"), m.from);
        if (t.typed) q.bind(QStringLiteral("wt"), MemberTypes::WalkInMemberType);
        if (t.onDay) q.bind(QStringLiteral("end"), m.at.date());
        else q.bind(QStringLiteral("end"), m.at);
        if (since.isValid() && t.onDay) q.bind(QStringLiteral("since"), since.date());
        else if (since.isValid()) q.bind(QStringLiteral("since"), since);
        if (lastOut.isValid() && t.onDay) q.bind(QStringLiteral("out"), lastOut.date());
        else if (lastOut.isValid()) q.bind(QStringLiteral("out"), lastOut);
        if (sql.contains(QStringLiteral(":ret"))) q.bind(QStringLiteral("ret"), lastReturn);
        q.exec();
    }

    // Rows written since the issue of the card that holds their number now,
    // and since it moved in when it came by a reissue; not before another
    // card left the number. Its issue time may have been typed over by an
    // edit since; its business day of issue stays, but tells only to the day,
    // and a return of the number on or after that day leaves the row untold.
    const QString noReturnSince =
        QStringLiteral("not exists (select 1 from tkb r where r.khkh = %1 and r.tkrq >= %2)").arg(number, day);
    // `typedOver`: what more the business day of issue needs of the row.
    auto heldSql = [&](const QString &typedOver) {
        const QString issued =
            t.onDay ? QStringLiteral(" and (f.bkrq is null or %1 <= %2 or f.dbkrq <= %2) and %3")
                          .arg(d.dayOf(QStringLiteral("f.bkrq")), day, noReturnSince)
                    : QStringLiteral(" and (f.bkrq is null or (f.bkrq <= %1 and not exists (select 1 from tkb r where r.khkh = %3 "
                                     "and r.tkrq > %2)) or (f.dbkrq <= %2 and %4%5))")
                          .arg(at, day, number, noReturnSince, typedOver);
        // A join: a lookup of the card for each row of a large table costs
        // minutes on PostgreSQL's case-insensitive text.
        return QStringLiteral("update %1 set %2 = f.iid from fkb f where f.khkh = %3 and coalesce(f.klx, '') <> :w%4 "
                              "and %1.%2 is null")
                   .arg(t.table, Key, number, issued)
             + member;
    };
    auto bindHeld = [&](Query &q) {
        q.bind(QStringLiteral("w"), MemberTypes::WalkInMemberType);
        if (t.typed) q.bind(QStringLiteral("wt"), MemberTypes::WalkInMemberType);
    };
    // Numbers no card moved from or to, at once.
    Query held(db, heldSql(QString())
                       + QStringLiteral(" and %1 not in (select ybh from gzkgs where ybh is not null "
                                        "union select xbh from gzkgs where xbh is not null)")
                             .arg(number));
    bindHeld(held);
    held.exec();
    // A number a card moved from or to: only its rows since the last move,
    // and known to the day only, not of the day a card left it.
    struct Moved {
        QString number;
        QDateTime lastOut, lastIn;
    };
    QList<Moved> touched;
    auto touch = [&touched](const QString &n, const QDateTime &at, bool out) {
        qsizetype i = 0;
        while (i < touched.size() && !sameNumber(touched[i].number, n)) ++i;
        if (i == touched.size()) touched << Moved{n.trimmed(), {}, {}};
        QDateTime &last = out ? touched[i].lastOut : touched[i].lastIn;
        if (!last.isValid() || at > last) last = at;
    };
    for (const Move &m : all) {
        touch(m.from, m.at, true);
        touch(m.to, m.at, false);
    }
    for (const Moved &n : touched) {
        if (n.number.isEmpty()) continue;
        const bool out = n.lastOut.isValid(), in = n.lastIn.isValid();
        QString sql = heldSql(out && !t.onDay ? QStringLiteral(" and %1 > :outday").arg(day) : QString())
                    + QStringLiteral(" and %1 = :n").arg(number);
        if (t.onDay) {
            if (out) sql += QStringLiteral(" and %1 > :out").arg(day);
            if (in) sql += QStringLiteral(" and %1 >= :in").arg(day);
        } else {
            sql += QStringLiteral(" and %1 >= :last").arg(at);
        }
        Query q(db, sql);
        bindHeld(q);
        q.bind(QStringLiteral("n"), n.number);
        if (t.onDay) {
            if (out) q.bind(QStringLiteral("out"), n.lastOut.date());
            if (in) q.bind(QStringLiteral("in"), n.lastIn.date());
        } else {
            if (out) q.bind(QStringLiteral("outday"), n.lastOut.date());
            q.bind(QStringLiteral("last"), in && (!out || n.lastIn > n.lastOut) ? n.lastIn : n.lastOut);
        }
        q.exec();
    }
}

QList<Reissue> reissuedCards(db::Database &db)
{
    const QList<Move> all = moves(db);
    QList<Reissue> out;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (const auto card = movedCard(db, all, i)) out << Reissue{all[i].from, all[i].issued, *card};
    return out;
}

void keyRowsOnInsert(db::Database &db, const QString &table, const QString &numberColumn)
{
    // The walk-in card is no member's: its rows keep none.
    const QString holder = QStringLiteral("select f.iid from fkb f where f.khkh = new.%1 and coalesce(f.klx, '') <> '%2'")
                               .arg(numberColumn, MemberTypes::WalkInMemberType);
    // A row without a number (a commission of a bill) has no card to look up.
    const QString keyless = QStringLiteral("new.%1 is null and new.%2 is not null").arg(Key, numberColumn);
    if (db.engine() == db::Engine::PostgreSQL) {
        Query(db, QStringLiteral("create function %1_card_key() returns trigger language plpgsql as $$ begin "
                                 "new.%2 = (%3); return new; end $$")
                      .arg(table, Key, holder))
            .exec();
        Query(db, QStringLiteral("create trigger %1_card_key before insert on %1 for each row when (%2) "
                                 "execute function %1_card_key()")
                      .arg(table, keyless))
            .exec();
        return;
    }
    Query(db, QStringLiteral("create trigger %1_card_key after insert on %1 when %2 begin "
                             "update %1 set %3 = (%4) where iid = new.iid; end")
                  .arg(table, keyless, Key, holder))
        .exec();
}

}
