/*
 * Defines the core's tables, and the later changes to them, as migration steps. Each step is a
 * function that takes a database and alters its tables or their contents; registerCoreMigrations
 * lists the steps for the server side and the local side. Small helpers build the column lists.
 * Some local steps add columns to tables that the base step creates, so their order matters, and
 * the step that rounds stored amounts is listed on both sides.
 */
#include "core/CoreSchema.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

#include <QUuid>

using namespace db;

namespace {

// Shortens a run of plain text columns to a list of names and keeps their order. Columns of other
// types are appended between such runs.
QList<db::Column> texts(std::initializer_list<const char *> names)
{
    QList<db::Column> cols;
    for (const char *n : names) cols << text(QString::fromLatin1(n));
    return cols;
}

// The list is taken by value, so a named one such as khb is copied and stays usable by the caller,
// while a temporary is moved.
Table table(const char *name, QList<db::Column> cols)
{
    return Table{QString::fromLatin1(name), std::move(cols)};
}

void serverBase(Database &db)
{
    // citext is PostgreSQL's case-insensitive text type. The extension has to be in place before a
    // table can use the type, and "if not exists" accepts a database that already has it.
    if (db.engine() == Engine::PostgreSQL)
        Query(db, QStringLiteral("create extension if not exists citext schema public")).exec();
    createTable(db, table("yhczrz", {id("yhid"), text("yhmc"), text("sbsj"), text("xbsj"), date("drq")}));
    createIndex(db, "yhczrz", {"drq"});
}

// One layout serves both pending stock tables. Stock-in lines have cgdh where stock-out lines have
// xsdh, and only stock-in lines have fdmc, so a column added outside the two conditions reaches
// both tables.
QList<db::Column> stockWorkColumns(bool stockIn)
{
    QList<db::Column> c{id("iid"), text("ddbh")};
    if (stockIn) c << text("cgdh");
    else c << text("xsdh");
    c << texts({"khbh", "khmc", "khdz", "khpyzjh", "lxr", "lxdh", "ywy", "spbh", "spmc", "xhgg", "sppyzjh", "dw"});
    c << real("sl") << money("dj") << money("je") << text("czy") << date("drq") << text("bzsm") << money("jhdj")
      << text("htbh") << text("ddzt");
    if (stockIn) c << text("fdmc");
    c << text("zdjh") << date("yjrq");
    return c;
}

void localBase(Database &db)
{
    createTable(db, table("xhmxlsb", {id("zdid"), bigint("iid"), text("spbh"), text("xmmc"), text("xmzjh"), text("xhgg"),
                                      text("dw"), real("dj"), real("sl"), real("xhje"), real("yhhje"), real("yhje"),
                                      real("yhl"), text("cpbz"), text("fdmc"), text("sfkc")}));
    createTable(db, table("dd_rkmxbls", stockWorkColumns(true)));
    createTable(db, table("dd_ckmxbls", stockWorkColumns(false)));

    // Here ddsl and ddje are text, unlike the numeric sl and je of the stock work tables, so
    // calculating with them needs a conversion first.
    QList<db::Column> khb = texts({"zdjh", "ddbh", "khbh", "khmc", "khdz", "lxr", "lxdh", "ywy", "bzsm", "htbh", "pyzjh",
                               "ddzt", "ddsl", "ddje"});
    khb << date("drq");
    khb << texts({"czy", "jedx", "gsmc", "gsdh", "gsdz", "yye", "xye", "fkfs", "skfs"});
    createTable(db, table("tb_khb", khb));

    // Types are mixed in this table: ddsl, dj and ddje are text, while jhdj, yjsl and wjsl are
    // real.
    QList<db::Column> mxb{text("zdjh"), integer("ixh")};
    mxb << texts({"ddbh", "khbh", "khmc", "khdz", "khpyzjh", "lxr", "lxdh", "ywy", "czy", "bzsm", "spbh", "spmc",
                  "xhgg", "sppyzjh", "dw", "ddsl", "dj", "ddje"});
    mxb << real("jhdj") << date("drq") << real("yjsl") << real("wjsl") << text("ddzt") << date("yjrq");
    createTable(db, table("tb_mxb", mxb));

    // Built in pieces because texts makes text columns only; kbrq and je need types of their own
    // in between.
    QList<db::Column> record = texts({"dzblbh", "kh", "xm", "djh"});
    record << timestamp("kbrq");
    record << texts({"xb", "nl", "csrq", "zy", "jg", "hyzk", "whcd", "sfzh", "addr", "lxdh", "yzbm", "zsx", "zs", "xbsx",
                     "xbs", "jwbsx", "jwbs", "tgjcx", "tgjc", "zkjcx", "zkjc", "lcgljcx", "lcgljc", "zyzdx", "zyzd",
                     "zylzx", "zylz", "tlx", "tl", "yzqkx", "yzqk", "ysxm", "pyxm"});
    record << real("je") << text("gzdw");
    record << texts({"mc1", "mc2", "mc3", "mc4", "mc5", "mc6", "mc7", "mc8", "mc9", "mc10"});
    createTable(db, table("y_dzblb", record));
}

// One row: the workstation's id, made here so that it exists from the start.
void localWorkstation(Database &db)
{
    // The insert below does not look for an existing row. It relies on the table having just been
    // made, so the step must run only once per database. A copy of the database file carries the
    // same id with it.
    createTable(db, table("workstation", {exactText("id").key()}));
    Query(db, QStringLiteral("insert into workstation(id) values(:id)"))
        .bind(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces))
        .exec();
}

// The key of a set of pending lines, recorded by the document their save stores.
void localSaveKeys(Database &db)
{
    // All three tables come from localBase, which therefore has to run first.
    for (const char *t : {"xhmxlsb", "dd_rkmxbls", "dd_ckmxbls"})
        addColumn(db, QString::fromLatin1(t), exactText(QStringLiteral("savekey")));
}

// Whether a pending charge line's item takes the card's discount: a look-up
// of another card prices the line again by it.
void localDiscountableLines(Database &db)
{
    addColumn(db, QStringLiteral("xhmxlsb"), text(QStringLiteral("sfzk")));
}

// Amounts that older programs computed in SQLite's binary doubles, such as
// 0.7999999999999999 after 0.7 + 0.1, become the four-decimal values they stand
// for. PostgreSQL's numeric was exact all along.
void exactStoredMoney(Database &db)
{
    if (db.engine() != Engine::SQLite) return;
    // The column name x is a filler. Only the type name is wanted, to compare with the declared
    // types that SQLite reports for each column.
    const QString moneyType = db.dialect().columnType(money(QStringLiteral("x")));
    QStringList tables;
    // Takes in every table present at this moment, whichever step made it, except SQLite's own.
    // The names are all read before the first update starts.
    Query t(db, QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' order by name"));
    t.exec();
    while (t.next()) tables << t.text(QStringLiteral("name"));
    for (const QString &table : tables) {
        QStringList columns;
        Query c(db, QStringLiteral("select name, type from pragma_table_info(:t) order by cid"));
        c.bind(QStringLiteral("t"), table).exec();
        while (c.next())
            if (c.text(QStringLiteral("type")).compare(moneyType, Qt::CaseInsensitive) == 0)
                columns << c.text(QStringLiteral("name"));
        for (const QString &column : columns) {
            // The rounded value is an SQL expression supplied by the dialect, used both as the new
            // value and in the test. Nulls, integers and text fail the typeof check and stay as
            // they are, and a row whose value already equals its rounded form is not written
            // again.
            const QString name = u'"' + column + u'"', exact = db.dialect().money(name);
            Query(db, QStringLiteral("update \"%1\" set %2 = %3 where typeof(%2) = 'real' and %2 <> %3")
                          .arg(table, name, exact))
                .exec();
        }
    }
}

} // namespace

void registerCoreMigrations()
{
    // On a PostgreSQL server the second step returns without touching anything, while on a SQLite
    // one it goes through the tables found there.
    registerMigrations(Side::Server, {{QStringLiteral("core-001-base"), QStringLiteral("operator log"), serverBase},
                                      {QStringLiteral("core-002-exact-money"),
                                       QStringLiteral("stored amounts rounded to their four decimals"), exactStoredMoney}});
    // local-001-base must stay ahead of local-003-save-keys and local-005-discountable-lines,
    // which add columns to the tables it creates.
    registerMigrations(Side::Local, {{QStringLiteral("local-001-base"),
                                      QStringLiteral("work tables, print tables, medical-record print copy"), localBase},
                                     {QStringLiteral("local-002-workstation"), QStringLiteral("this workstation's id"),
                                      localWorkstation},
                                     {QStringLiteral("local-003-save-keys"),
                                      QStringLiteral("pending charge and stock lines carry the key of their save"),
                                      localSaveKeys},
                                     {QStringLiteral("local-004-exact-money"),
                                      QStringLiteral("stored amounts rounded to their four decimals"), exactStoredMoney},
                                     {QStringLiteral("local-005-discountable-lines"),
                                      QStringLiteral("pending charge lines carry whether their item takes the card's discount"),
                                      localDiscountableLines}});
}
