/*
 * Empties business tables in one pass: small builders turn fixed SQL texts and their parameters
 * into Statement values, and run collects these into a list and executes it inside one
 * transaction. The list has three parts whose order matters: the unconditional statements, the
 * requested groups in enum order, and last the sweep of rows whose card is gone. Building the list
 * touches no data, so a missing date is refused before anything is deleted. A table that does not
 * exist is skipped and reported, and does not stop the run.
 */
#include "admin/SystemInitialisation.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QDateTime>
#include <QHash>
#include <stdexcept>
#include <variant>

namespace SystemInitialisation {

namespace {

using Value = std::variant<QString, QDateTime>;

// One SQL text with its parameters. The table name is kept beside the SQL so that run can test for
// the table without parsing the text; it must name the table the SQL changes. Bind names are
// written without the colon.
struct Statement {
    QString table;
    QString sql;
    QList<QPair<QString, Value>> binds;
};

Statement plain(const char *table, const char *sql)
{
    return {QString::fromLatin1(table), QString::fromUtf8(sql), {}};
}

Statement with(const char *table, const char *sql, const char *param, const Value &v)
{
    return {QString::fromLatin1(table), QString::fromUtf8(sql), {{QString::fromLatin1(param), v}}};
}

// Adds the second parameter, bound to NoCard, to a dated statement. Whether rows without a card
// are the ones hit or the ones spared is decided by the = or <> in the SQL, not here.
Statement withCard(const char *table, const char *sql, const char *dateParam, const QDateTime &d,
                   const char *cardParam)
{
    Statement s = with(table, sql, dateParam, d);
    s.binds.append({QString::fromLatin1(cardParam), NoCard});
    return s;
}

// Part of every run, whatever groups are requested. The row of fkb with card number 0000 survives
// this delete; it goes only when Group::NewCards is requested too, whose delete on fkb has no
// condition.
QList<Statement> always()
{
    return {plain("x_yyb", "delete from x_yyb  "),
            plain("x_jsb", "delete from x_jsb  "),
            plain("xhpzhhz", "delete from xhpzhhz  "),
            plain("xhpzh", "delete from xhpzh  "),
            with("fkb", "delete from fkb where khkh<> :t0  ", "t0", QStringLiteral("0000")),
            plain("bkpzh", "delete from bkpzh  "),
            plain("gzkgs", "delete from gzkgs  ")};
}

// A card's own rows go with it, whichever group deleted the card: a new card
// of the same number would be born lost, or show the old member's photo.
// History (top-ups, redemptions, charges) follows its own groups.
QList<Statement> rowsOfDeletedCards()
{
    // The subselects look at fkb as it stands when they run, so these statements must follow every
    // delete on fkb. If card 0000 is still there, its rows in the three tables stay; a row whose
    // khkh is null matches no card and is removed.
    return {plain("gsb", "delete from gsb where not exists (select 1 from fkb where fkb.khkh = gsb.khkh)"),
            plain("x_tpb", "delete from x_tpb where not exists (select 1 from fkb where fkb.khkh = x_tpb.khkh)"),
            plain("fyjfb", "delete from fyjfb where not exists (select 1 from fkb where fkb.khkh = fyjfb.khkh)")};
}

QList<Statement> vouchers(Vouchers which, const QDateTime &d)
{
    switch (which) {
    case Vouchers::Members:
        return {withCard("xhpzhhz", "delete from xhpzhhz where drq<=:sjjhy and khkh<>:ttts4", "sjjhy", d, "ttts4"),
                withCard("xhpzh", "delete from xhpzh where dxhrq<=:nnbm and khkh<>:yykh", "nnbm", d, "yykh")};
    case Vouchers::NonMembers:
        return {withCard("xhpzhhz", "delete from xhpzhhz where drq<=:sjsjhy and khkh=:sttts4", "sjsjhy", d, "sttts4"),
                withCard("xhpzh", "delete from xhpzh where dxhrq<=:nsnbm and khkh=:syykh", "nsnbm", d, "syykh")};
    // Leaves the switch for the return below, whose statements test the date alone and so bind no
    // card number.
    case Vouchers::All: break;
    }
    return {with("xhpzhhz", "delete from xhpzhhz where drq<=:sjjhy", "sjjhy", d),
            with("xhpzh", "delete from xhpzh where dxhrq<=:nnbm", "nnbm", d)};
}

// Returns the statements of one group. Only Consumption reads the options; the other groups take
// no account of date or voucher choice.
QList<Statement> group(Group g, const Options &o)
{
    switch (g) {
    // fkb is emptied completely here, and gsb with it, so the later sweep finds no gsb rows left
    // after this group.
    case Group::NewCards:
        return {plain("xs_jfb", "delete from xs_jfb "),   plain("xs_jfbbak", "delete from xs_jfbbak "),
                plain("tkb", "delete from tkb "),         plain("xf_jfmxb", "delete from xf_jfmxb "),
                plain("bakfkb", "delete from bakfkb "),   plain("fkb", "delete from fkb "),
                plain("bkpzh", "delete from bkpzh "),     plain("gsb", "delete from gsb ")};
    case Group::TopUpVouchers: return {plain("czpzb", "delete from czpzb ")};
    case Group::CardChanges: return {plain("gzkgs", "delete from gzkgs ")};
    case Group::Consumption: {
        const QDateTime d = o.upTo.startOfDay();
        // The dining tables themselves are kept and merely set to 空闲. If TablesAndItems is
        // requested as well, it runs later and deletes the same ftb rows. Of the others, xhmxb,
        // dxjzfjb and zbjzfjb are emptied without regard to the date, while the statements with
        // :sse3 compare their date column with d.
        QList<Statement> s{with("ftb", "update ftb set fjzt= :fjzt", "fjzt", QStringLiteral("空闲")),
                           plain("xhmxb", "delete from xhmxb "),
                           plain("dxjzfjb", "delete from dxjzfjb "),
                           // Every table is free now: no choice for checkout stands.
                           plain("zbjzfjb", "delete from zbjzfjb "),
                           with("ftjzmxlsb", "delete from ftjzmxlsb where djrq<=:sse3", "sse3", d),
                           with("ftxhhzb", "delete from ftxhhzb where djrq<=:sse3", "sse3", d),
                           with("ftxhmxb", "delete from ftxhmxb where djrq<=:sse3", "sse3", d),
                           with("ftxhmxlsb", "delete from ftxhmxlsb where djrq<=:sse3", "sse3", d),
                           with("jfdhmxb", "delete from jfdhmxb where rq<=:sse3", "sse3", d),
                           with("xstcb", "delete from xstcb where rq<=:sse3", "sse3", d)};
        return s + vouchers(o.vouchers, d);
    }
    case Group::Other:
        // ddhb keeps its rows and has bz reset to N; yhczrzls is emptied.
        return {with("ddhb", "update ddhb set bz= :bz", "bz", QStringLiteral("N")),
                plain("yhczrzls", "delete from yhczrzls ")};
    case Group::Reservations: return {plain("ftydb", "delete from ftydb "), plain("tdyyb", "delete from tdyyb ")};
    case Group::TablesAndItems:
        return {plain("xhmxjz", "delete from xhmxjz "), plain("ftb", "delete from ftb "),
                plain("sfxmb", "delete from sfxmb ")};
    case Group::Staff: return {plain("ygb", "delete from ygb "), plain("fwydjb", "delete from fwydjb ")};
    case Group::Commissions: return {plain("ygtc", "delete from ygtc "), plain("ygtcb", "delete from ygtcb ")};
    case Group::ProductStock:
        return {plain("cpckb", "delete from cpckb "),       plain("cpckbbak", "delete from cpckbbak "),
                plain("cpkcb", "delete from cpkcb "),       plain("cppdb", "delete from cppdb "),
                plain("cppdbbak", "delete from cppdbbak "), plain("cprkb", "delete from cprkb "),
                plain("cprkbbak", "delete from cprkbbak "), plain("cptcszb", "delete from cptcszb ")};
    // Packages clear the package tables and credit units their own table;
    // ticking packages must not wipe the credit-account units.
    case Group::Packages: return {plain("tcszb", "delete from tcszb "), plain("tcmlb", "delete from tcmlb ")};
    case Group::CreditUnits: return {plain("qddwb", "delete from qddwb ")};
    }
    // Reached only with a value outside the enum, since every enumerator returns above; such a
    // value adds no statements.
    return {};
}

}

QStringList run(db::Database &db, const Options &options)
{
    // Checked before the transaction opens, so a refused run has changed nothing. Without
    // Consumption the date may stay invalid, because no other group reads it.
    if (options.groups.contains(Group::Consumption) && !options.upTo.isValid())
        throw std::invalid_argument("system initialisation: no date for the consumption tables");

    QList<Statement> all = always();
    // The groups run in their fixed order, whatever order the caller listed them in.
    for (int g = int(Group::NewCards); g <= int(Group::CreditUnits); ++g)
        if (options.groups.contains(Group(g))) all += group(Group(g), options);
    // Appended last on purpose: both the unconditional delete and NewCards may have removed cards
    // by then.
    all += rowsOfDeletedCards();

    QStringList skipped;
    // Remembers the answer per table, so the database is asked once for a table that several
    // statements use, such as fkb in the unconditional part and again in NewCards. The answer
    // holds for the whole run because no statement creates or drops a table.
    QHash<QString, bool> exists;
    db::Transaction t(db);
    for (const Statement &s : all) {
        auto known = exists.constFind(s.table);
        const bool present =
            known != exists.cend() ? *known : *exists.insert(s.table, db.dialect().tableExists(db, s.table));
        if (!present) {
            // A table can occur in several statements, as xhpzh does with Consumption; its name is
            // still reported once.
            if (!skipped.contains(s.table)) skipped << s.table;
            continue;
        }
        db::Query q(db, s.sql);
        for (const auto &[name, value] : s.binds) {
            // Value has just two alternatives, so what is not text is a QDateTime and std::get
            // cannot fail. Dates are bound as dates, not as formatted text.
            if (const auto *text = std::get_if<QString>(&value)) q.bind(name, *text);
            else q.bind(name, std::get<QDateTime>(value));
        }
        q.exec();
    }
    t.commit();
    return skipped;
}

}
