/*
 * Creates the server tables behind the parameter screens and seeds the rows they start with.
 * registerParameterMigrations hands one migration to the registry, with lists as the function to
 * run. lists works table by table and creates a table before it inserts into it, so the order of
 * its lines matters. Its helpers table and insertText only shorten the column lists and the
 * parameter binding. Some seeds are relied on elsewhere: StockPhrases updates the single title row
 * of x_mcb and does not insert one.
 */
#include "admin/ParameterSchema.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

using namespace db;

namespace {

// Latin-1 is enough because the table names passed in are plain ASCII. cols is taken by value so
// that it can be moved into the Table.
Table table(const char *name, QList<db::Column> cols)
{
    return Table{QString::fromLatin1(name), std::move(cols)};
}

// Inserts one row. names and values run in parallel: names[i] is the placeholder without its
// colon, values[i] its text. The loop counts names, so values must hold at least as many entries.
void insertText(Database &d, const QString &sql, const QStringList &names, const QStringList &values)
{
    Query q(d, sql);
    for (int i = 0; i < names.size(); ++i) q.bind(names[i], values[i]);
    q.exec();
}

void lists(Database &d)
{
    // Name lists: one text column each, kept in entry order by iid.
    createTable(d, table("ftlxb", {id("iid"), text("ftlx")}));
    createTable(d, table("dwb", {id("iid"), text("dwmc")}));
    createTable(d, table("gwmcb", {id("iid"), text("gwmc")}));
    createTable(d, table("bmmcb", {id("iid"), text("bmmc")}));
    createTable(d, table("xlb", {id("iid"), text("xllx")}));

    createTable(d, table("x_fdmcb", {id("iid"), text("fdmc")}));
    createIndex(d, "x_fdmcb", {"fdmc"});
    insertText(d, QStringLiteral("insert into x_fdmcb(fdmc) values(:f)"), {QStringLiteral("f")}, {QStringLiteral("所有")});

    // cc is the key, so a period name occurs once. The times are text, and 夜宵 runs from 21:00 to
    // 02:00: an end smaller than its start means the period crosses midnight.
    createTable(d, table("ccb", {text("cc").key(), text("kssj"), text("jssj")}));
    const QList<QStringList> periods{{QStringLiteral("中午餐"), QStringLiteral("11:00"), QStringLiteral("14:00")},
                                     {QStringLiteral("晚餐"), QStringLiteral("17:00"), QStringLiteral("21:00")},
                                     {QStringLiteral("夜宵"), QStringLiteral("21:00"), QStringLiteral("02:00")}};
    // The order inside p must match the names c, k, j: for the first row :c is 中午餐, :k is 11:00
    // and :j is 14:00.
    for (const QStringList &p : periods)
        insertText(d, QStringLiteral("insert into ccb(cc,kssj,jssj) values(:c,:k,:j)"),
                   {QStringLiteral("c"), QStringLiteral("k"), QStringLiteral("j")}, p);

    createTable(d, table("dycsb", {text("gsmc"), text("dz")}));
    Query(d, QStringLiteral("insert into dycsb(gsmc,dz) values('','')")).exec();
    createTable(d, table("xsb", {text("dy45"), text("xy30")}));
    insertText(d, QStringLiteral("insert into xsb(dy45,xy30) values(:a,:b)"), {QStringLiteral("a"), QStringLiteral("b")},
               {QStringLiteral("45"), QStringLiteral("30")});
    createTable(d, table("ckglb", {text("bz")}));
    insertText(d, QStringLiteral("insert into ckglb(bz) values(:b)"), {QStringLiteral("b")}, {QStringLiteral("是")});

    createTable(d, table("y_nrb", {id("iid"), text("bt"), text("nr")}));
    // StockPhrases::save looks up an existing pair by these two columns, and StockPhrases::of
    // filters on the leading one.
    createIndex(d, "y_nrb", {"bt", "nr"});

    QList<db::Column> titles;
    QStringList names, params, values;
    // Same ten texts in the same order as StockPhrases::defaultSectionTitles; change both
    // together.
    const QStringList defaults{QStringLiteral("主诉"),     QStringLiteral("现病史"),       QStringLiteral("即往史"),
                               QStringLiteral("体格检查"), QStringLiteral("专科检查"),     QStringLiteral("临床功能检查"),
                               QStringLiteral("中医诊断"), QStringLiteral("中医论治"),     QStringLiteral("针灸推拿"),
                               QStringLiteral("临床治愈")};
    // Columns, bind names and placeholders grow in step, so entry i-1 of defaults lands in column
    // mc<i>: mc1 gets 主诉, mc10 gets 临床治愈.
    for (int i = 1; i <= 10; ++i) {
        titles << text(QStringLiteral("mc%1").arg(i));
        names << QStringLiteral("mc%1").arg(i);
        params << QStringLiteral(":mc%1").arg(i);
    }
    createTable(d, Table{QStringLiteral("x_mcb"), titles});
    insertText(d, QStringLiteral("insert into x_mcb(%1) values(%2)").arg(names.join(u','), params.join(u',')), names,
               defaults);

    // The hidden page of the basic-parameter dialog.
    createTable(d, table("tb_skfsb", {text("skfs")}));
    createTable(d, table("tb_ygxxb", {text("ygbh").key(), text("ygxm"), text("zw"), exactText("mm"), text("pyzjh"),
                                      text("qxmc")}));
    createTable(d, table("tb_bgsxxb", {text("bgsdz"), text("bgsdh"), text("bgsqq"), text("bgsemail"), text("bgscz")}));
    Query(d, QStringLiteral("insert into tb_bgsxxb(bgsdz,bgsdh,bgsqq,bgsemail,bgscz) values('','','','','')")).exec();
    createTable(d, table("dd_fzb", {id("iid"), text("bz"), text("nr")}));
}

} // namespace

void registerParameterMigrations()
{
    registerMigrations(Side::Server,
                       {{QStringLiteral("params-001-lists"),
                         QStringLiteral("look-up lists, branches, parameter rows, stock phrases, section titles"), lists}});
}
