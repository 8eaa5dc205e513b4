/*
 * Creates the operator, rights, menu and discount-password tables with a little data, wherever a
 * database lacks them. Each step asks the dialect for the table by name first, so a repeated call
 * adds nothing. The operator goes in through the same function the tests call for further ones, so
 * the passwords stored here are hashed in one place.
 */
#include "LoginTables.h"

#include "core/PasswordHash.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

using namespace db;

void ensureLoginTables(Database &d)
{
    // The admin row belongs to the new table: where userk already exists, its operators stay as
    // they are and no second admin is added.
    if (!d.dialect().tableExists(d, QStringLiteral("userk"))) {
        createTable(d, Table{QStringLiteral("userk"),
                             {text(QStringLiteral("dm")).key(), text(QStringLiteral("loginuser")),
                              exactText(QStringLiteral("pd")), text(QStringLiteral("grant1")),
                              text(QStringLiteral("userid")), money(QStringLiteral("yfjejx")),
                              text(QStringLiteral("fdmc"))}});
        // Password and branch come from the declaration's defaults, so admin logs in with 1 and
        // belongs to 所有.
        addOperator(d, QStringLiteral("admin"), QStringLiteral("管理员"), QStringLiteral("001"));
    }
    if (!d.dialect().tableExists(d, QStringLiteral("yhqxb")))
        createTable(d, Table{QStringLiteral("yhqxb"),
                             {id(QStringLiteral("iid")), text(QStringLiteral("loginuser")), text(QStringLiteral("funcename")),
                              text(QStringLiteral("funccname"))}});
    // fcd answers for scd too. The two are made and filled together, so a database must have both
    // or neither.
    if (!d.dialect().tableExists(d, QStringLiteral("fcd"))) {
        createTable(d, Table{QStringLiteral("fcd"), {id(QStringLiteral("iid")), text(QStringLiteral("ownerename")), text(QStringLiteral("ownercname"))}});
        createTable(d, Table{QStringLiteral("scd"),
                             {id(QStringLiteral("iid")), text(QStringLiteral("ownerename")), text(QStringLiteral("funcename")),
                              text(QStringLiteral("funccname"))}});
        const char *menus[][2] = {{"m_xtwh", "系统维护"}, {"m_kcgl", "库房管理"}};
        for (auto &m : menus)
            Query(d, QStringLiteral("insert into fcd(ownerename,ownercname) values(:e,:c)"))
                .bind(QStringLiteral("e"), m[0]).bind(QStringLiteral("c"), m[1]).exec();
        // The first name is the ownerename of a row in menus above: s_cprk hangs under m_kcgl, the
        // other two under m_xtwh. A new command needs its menu there.
        const char *cmds[][3] = {{"m_xtwh", "s_czygl", "操作记帐员管理"}, {"m_xtwh", "s_sqgl", "操作授权管理"},
                                 {"m_kcgl", "s_cprk", "产品入库"}};
        for (auto &c : cmds)
            Query(d, QStringLiteral("insert into scd(ownerename,funcename,funccname) values(:o,:e,:c)"))
                .bind(QStringLiteral("o"), c[0]).bind(QStringLiteral("e"), c[1]).bind(QStringLiteral("c"), c[2]).exec();
    }
    if (!d.dialect().tableExists(d, QStringLiteral("test3")))
        createTable(d, Table{QStringLiteral("test3"), {exactText(QStringLiteral("ygbh"))}});
}

// dm is the table's key, so each code is added once. grant1 and yfjejx are not named in the insert
// and get no value from here.
void addOperator(Database &d, const QString &code, const QString &name, const QString &id, const QString &password,
                 const QString &branch)
{
    Query(d, QStringLiteral("insert into userk(dm,loginuser,pd,userid,fdmc) values(:dm,:n,:pd,:id,:f)"))
        .bind(QStringLiteral("dm"), code)
        .bind(QStringLiteral("n"), name)
        .bind(QStringLiteral("pd"), PasswordHash::hash(password))
        .bind(QStringLiteral("id"), id)
        .bind(QStringLiteral("f"), branch)
        .exec();
}
