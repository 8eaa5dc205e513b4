/*
 * Decides which menu items an operator may use, as rows of yhqxb holding his code, the item's name
 * and its caption. menus and commands read what can be granted from fcd and scd, the grant methods
 * copy such items into yhqxb, and granted and holds read them back. Codes are trimmed before they
 * are bound. Admin stands apart: holds says yes without looking at the table, and both revoke
 * methods refuse.
 */
#include "admin/OperatorRights.h"

#include "admin/OperatorAccounts.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

using db::Query;

namespace {

const QString kSuperUserFixed = QStringLiteral("超级用户不能修改");

// Runs the query itself, so the caller binds the parameters but does not call exec. The names e
// and c must be columns of its select list.
QList<MenuFunction> readFunctions(Query &q, const char *e, const char *c)
{
    QList<MenuFunction> out;
    q.exec();
    while (q.next()) out << MenuFunction{q.text(QLatin1String(e)), q.text(QLatin1String(c))};
    return out;
}

// One row per operator and function: the old row goes before the new one.
void grantOne(db::Database &db, const QString &code, const MenuFunction &f)
{
    // Opens no transaction of its own; the grant methods hold one, so this delete cannot take
    // effect without the insert after it.
    Query(db, QStringLiteral("delete from yhqxb where funcename = :f and loginuser = :u"))
        .bind(QStringLiteral("f"), f.ename)
        .bind(QStringLiteral("u"), code)
        .exec();
    Query(db, QStringLiteral("insert into yhqxb(loginuser, funcename, funccname) values(:u, :f, :c)"))
        .bind(QStringLiteral("u"), code)
        .bind(QStringLiteral("f"), f.ename)
        .bind(QStringLiteral("c"), f.cname)
        .exec();
}

} // namespace

QStringList OperatorRights::operatorCodes(db::Database &db)
{
    QStringList out;
    for (const OperatorRow &r : OperatorAccounts::list(db)) out << r.dm;
    return out;
}

// An unknown code gives a null QString.
QString OperatorRights::operatorName(db::Database &db, const QString &code)
{
    Query q(db, QStringLiteral("select loginuser from userk where dm = :dm"));
    q.bind(QStringLiteral("dm"), code.trimmed()).exec();
    return q.next() ? q.text(QStringLiteral("loginuser")) : QString();
}

QList<MenuFunction> OperatorRights::menus(db::Database &db)
{
    Query q(db, QStringLiteral("select ownerename, ownercname from fcd order by iid"));
    return readFunctions(q, "ownerename", "ownercname");
}

QList<MenuFunction> OperatorRights::commands(db::Database &db, const QString &menuEname)
{
    Query q(db, QStringLiteral("select funcename, funccname from scd where ownerename = :o order by iid"));
    q.bind(QStringLiteral("o"), menuEname);
    return readFunctions(q, "funcename", "funccname");
}

QList<MenuFunction> OperatorRights::granted(db::Database &db, const QString &code)
{
    Query q(db, QStringLiteral("select funcename, funccname from yhqxb where loginuser = :u order by iid"));
    q.bind(QStringLiteral("u"), code.trimmed());
    return readFunctions(q, "funcename", "funccname");
}

void OperatorRights::grantMenu(db::Database &db, const QString &code, const MenuFunction &menu)
{
    db::Transaction t(db);
    grantOne(db, code.trimmed(), menu);
    // commands returns a finished list, so the reading of scd is over before these writes start. A
    // menu without commands gets just its own row.
    for (const MenuFunction &c : commands(db, menu.ename)) grantOne(db, code.trimmed(), c);
    t.commit();
}

void OperatorRights::grantCommand(db::Database &db, const QString &code, const MenuFunction &menu,
                                  const MenuFunction &command)
{
    db::Transaction t(db);
    // Granting a second command under the same menu comes through here again; grantOne keeps the
    // menu at one row.
    grantOne(db, code.trimmed(), menu);
    grantOne(db, code.trimmed(), command);
    t.commit();
}

void OperatorRights::grantAll(db::Database &db, const QString &code)
{
    const QString u = code.trimmed();
    db::Transaction t(db);
    // Clearing everything first also drops rights to items that fcd and scd no longer list, and
    // lets the inserts below do without grantOne's delete for each item.
    Query(db, QStringLiteral("delete from yhqxb where loginuser = :u")).bind(QStringLiteral("u"), u).exec();
    const auto insert = [&](const MenuFunction &f) {
        Query(db, QStringLiteral("insert into yhqxb(loginuser, funcename, funccname) values(:u, :f, :c)"))
            .bind(QStringLiteral("u"), u)
            .bind(QStringLiteral("f"), f.ename)
            .bind(QStringLiteral("c"), f.cname)
            .exec();
    };
    for (const MenuFunction &m : menus(db)) insert(m);
    Query all(db, QStringLiteral("select funcename, funccname from scd order by iid"));
    for (const MenuFunction &c : readFunctions(all, "funcename", "funccname")) insert(c);
    t.commit();
}

// Removes the one named row. Revoking a menu leaves the rows of its commands in place, and a name
// not granted changes nothing.
std::optional<QString> OperatorRights::revoke(db::Database &db, const QString &code, const QString &funcename)
{
    if (OperatorAccounts::isAdminCode(code)) return kSuperUserFixed;
    Query(db, QStringLiteral("delete from yhqxb where loginuser = :u and funcename = :f"))
        .bind(QStringLiteral("u"), code.trimmed())
        .bind(QStringLiteral("f"), funcename)
        .exec();
    return std::nullopt;
}

std::optional<QString> OperatorRights::revokeAll(db::Database &db, const QString &code)
{
    if (OperatorAccounts::isAdminCode(code)) return kSuperUserFixed;
    Query(db, QStringLiteral("delete from yhqxb where loginuser = :u")).bind(QStringLiteral("u"), code.trimmed()).exec();
    return std::nullopt;
}

bool OperatorRights::holds(db::Database &db, const QString &code, const QString &funcename)
{
    // Admin needs no rows in yhqxb, so an empty rights table cannot shut him out.
    if (code.trimmed().compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0) return true;
    Query q(db, QStringLiteral("select count(*) from yhqxb where loginuser = :u and funcename = :f"));
    q.bind(QStringLiteral("u"), code.trimmed()).bind(QStringLiteral("f"), funcename).exec();
    return db::scalarInt(q) > 0;
}
