/*
 * Sets up the server tables for operators, their rights and the grantable menu entries, and fills
 * them with the rows a first login needs. registerAdminMigrations only hands operatorsAndRights
 * over; the tables appear when the server side's migrations are run. The menu rows and the admin's
 * rights are both taken from MainMenuItems, so they cannot name different items. Login later reads
 * userk and yhqxb from here and adds the first row of test3.
 */
#include "admin/AdminSchema.h"

#include "admin/Login.h"
#include "admin/MainMenuItems.h"
#include "admin/OperatorAccounts.h"
#include "core/Settings.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

#include <optional>

using namespace db;

namespace {

// Gives one operator one menu item. In yhqxb the loginuser column holds the operator's code, which
// Login::grantedFunctions matches against userk.dm, whereas userk.loginuser holds the display
// name.
void grant(Database &db, const QString &code, const QString &name, const QString &caption)
{
    Query(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values(:u,:f,:c)"))
        .bind(QStringLiteral("u"), code)
        .bind(QStringLiteral("f"), name)
        .bind(QStringLiteral("c"), caption)
        .exec();
}

void operatorsAndRights(Database &db)
{
    // pd holds a salted hash, compared exactly and far longer than a typed password.
    createTable(db, Table{QStringLiteral("userk"),
                          {text(QStringLiteral("dm")).key(), text(QStringLiteral("loginuser")),
                           exactText(QStringLiteral("pd")), text(QStringLiteral("grant1")),
                           text(QStringLiteral("userid")), money(QStringLiteral("yfjejx")).def(QStringLiteral("0")),
                           text(QStringLiteral("fdmc"))}});
    createIndex(db, QStringLiteral("userk"), {QStringLiteral("userid")}, true);

    // One row per granted item, for menus and the items below them alike; an operator without rows
    // has no rights.
    createTable(db, Table{QStringLiteral("yhqxb"),
                          {id(QStringLiteral("iid")), text(QStringLiteral("loginuser")),
                           text(QStringLiteral("funcename")), text(QStringLiteral("funccname"))}});
    // Rights are looked up by loginuser at each login.
    createIndex(db, QStringLiteral("yhqxb"), {QStringLiteral("loginuser")});

    // iid keeps the delivered order of the grantable lists.
    createTable(db, Table{QStringLiteral("fcd"),
                          {id(QStringLiteral("iid")), text(QStringLiteral("ownerename")),
                           text(QStringLiteral("ownercname"))}});
    // ownerename repeats the fcd name of the menu an item sits under, which ties the two lists
    // together.
    createTable(db, Table{QStringLiteral("scd"),
                          {id(QStringLiteral("iid")), text(QStringLiteral("ownerename")),
                           text(QStringLiteral("funcename")), text(QStringLiteral("funccname"))}});

    // Left empty here: Login::attempt stores the hashed default discount password when it counts
    // no row.
    createTable(db, Table{QStringLiteral("test3"), {exactText(QStringLiteral("ygbh"))}});

    const QString admin = QStringLiteral("admin");
    // A first password the login cannot take would lock the clinic out of
    // its new database: the setting is named instead, and nothing is stored.
    const Settings &settings = Settings::instance();
    // Settled before the first insert, so the throw below leaves userk without an admin row.
    const std::optional<QString> first = OperatorAccounts::storedPassword(settings.DefaultAdminPassword);
    if (!first) throw DbError(DbError::Kind::Unusable, QString(), Login::defaultPasswordProblem());
    Query(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,fdmc) values(:dm,:name,:pd,:id,:fd)"))
        .bind(QStringLiteral("dm"), admin)
        .bind(QStringLiteral("name"), QStringLiteral("管理员"))
        .bind(QStringLiteral("pd"), *first)
        .bind(QStringLiteral("id"), QStringLiteral("001"))
        .bind(QStringLiteral("fd"), QStringLiteral("所有"))
        .exec();

    // All menus are granted before any item, so the admin's rights, read back by iid, begin with
    // the menus. The last menu, About, is not among grantableTops and gets no rows.
    for (const MainMenuItems::Item &top : MainMenuItems::grantableTops()) {
        Query(db, QStringLiteral("insert into fcd(ownerename,ownercname) values(:n,:c)"))
            .bind(QStringLiteral("n"), top.name)
            .bind(QStringLiteral("c"), top.caption)
            .exec();
        grant(db, admin, top.name, top.caption);
    }
    for (const MainMenuItems::Item &top : MainMenuItems::grantableTops()) {
        for (const MainMenuItems::Item &it : MainMenuItems::children(top.name)) {
            // A line has nothing to grant. Items flagged Hidden or Off are still written, as only
            // the kind is tested: m_jcsjgl has ten rows below it, two of them lines (N50 and N16),
            // so eight reach scd.
            if (it.kind == MainMenuItems::Kind::Line) continue;
            Query(db, QStringLiteral("insert into scd(ownerename,funcename,funccname) values(:o,:n,:c)"))
                .bind(QStringLiteral("o"), top.name)
                .bind(QStringLiteral("n"), it.name)
                .bind(QStringLiteral("c"), it.caption)
                .exec();
            grant(db, admin, it.name, it.caption);
        }
    }
}

} // namespace

// Has to run before the server's registered migrations are asked for, or a new database would lack
// these tables.
void registerAdminMigrations()
{
    registerMigrations(Side::Server,
                       {{QStringLiteral("admin-001-operators"),
                         QStringLiteral("operators, rights, grantable menu items, manual-discount password"),
                         operatorsAndRights}});
}
