#include "settlement/SettlementSchema.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "frontdesk/FrontDeskSchema.h"

using namespace db;

namespace {

void index(Database &db, const char *table, std::initializer_list<const char *> cols, bool unique = false)
{
    QStringList c;
    for (const char *n : cols) c << QString::fromLatin1(n);
    createIndex(db, QString::fromLatin1(table), c, unique);
}

void bills(Database &db)
{
    createTable(db, Table{QStringLiteral("ftxhmxb"), consumptionLineColumns(false)});
    index(db, "ftxhmxb", {"reallsh"});
    index(db, "ftxhmxb", {"djrq", "xl"});
    index(db, "ftxhmxb", {"djrq", "xmmc"});
    index(db, "ftxhmxb", {"fjh"});
    index(db, "ftxhmxb", {"khkh"});

    // One header per settled bill: a bill settled twice at once fails on the
    // second header instead of counting twice.
    createTable(db, Table{QStringLiteral("ftxhhzb"),
                          {id("iid"), text("fjh"), text("fjmc"), text("zdlsh"), text("sgdh"), integer("rs"),
                           timestamp("djsj"), date("djrq"), text("czy"), money("yfhdj"), money("xsje"), real("zkd"),
                           money("zkhje"), text("fwy"), text("khkh"), money("btje"), money("cbje"), money("qtje"),
                           money("lsxje"), money("zjje"), money("sgsryhje"), money("zhsxsje"), money("fpje"),
                           text("jzfs"), timestamp("jzsj"), text("jzr"), text("reallsh").required(), text("nyf"),
                           text("sfybz").def(QStringLiteral("'否'"))}});
    index(db, "ftxhhzb", {"reallsh"}, true);
    index(db, "ftxhhzb", {"djrq"});
    index(db, "ftxhhzb", {"jzfs", "sfybz"});
    index(db, "ftxhhzb", {"khkh"});

    createTable(db, Table{QStringLiteral("tdlsbr"),
                          {id("iid"), text("fjh"), text("xmmc"), money("yfhdj"), real("sl"), money("je"), text("sgdh"),
                           text("reallsh"), text("bz"), date("djsj")}});
    index(db, "tdlsbr", {"djsj"});
    index(db, "tdlsbr", {"reallsh"});

    createTable(db, Table{QStringLiteral("xfjfhzb"),
                          {id("iid"), text("reallsh"), text("khkh"), real("bcjf"), date("rq"), text("czy")}});
    index(db, "xfjfhzb", {"rq"});
    index(db, "xfjfhzb", {"khkh"});
    index(db, "xfjfhzb", {"reallsh"});
}

// Work of one workstation kept in the shared database: every row carries the
// workstation that wrote it, so two repayments or two queries at once never
// see or clear each other's rows.
void workstationTables(Database &db)
{
    QList<db::Column> staging = consumptionLineColumns(false);
    staging << workstationColumn();
    createTable(db, Table{QStringLiteral("ftqdbj"), staging});
    index(db, "ftqdbj", {"workstation", "reallsh"});

    createTable(db, Table{QStringLiteral("x_jstjb"), {id("iid"), workstationColumn(), text("jsfs"), money("expr1001"),
                                                      money("expr1002")}});
    index(db, "x_jstjb", {"workstation", "jsfs"}, true);

    createTable(db, Table{QStringLiteral("sffxlsb"), {id("iid"), workstationColumn(), text("xmmc"), real("sl"),
                                                      money("xsje"), money("zkhje")}});
    index(db, "sffxlsb", {"workstation"});

    createTable(db, Table{QStringLiteral("tdlsb"),
                          {id("iid"), workstationColumn(), text("fjh"), text("xmmc"), money("yfhdj"), real("sl"),
                           money("je"), text("sgdh"), text("reallsh"), text("bz"), timestamp("djsj")}});
    index(db, "tdlsb", {"workstation", "fjh"});
}

// The manager's month queries read these columns only: each is answered from
// its index without visiting the rows, or visits only the rows it lists.
void queryIndexes(Database &db)
{
    index(db, "ftxhmxb", {"djrq", "xl", "zkhje"});
    index(db, "ftxhmxb", {"djrq", "xmmc", "dl", "xl", "sl", "xsje", "zkhje"});
    index(db, "ftxhmxb", {"djrq", "bz"});
    index(db, "ftxhmxb", {"djrq", "xmmcbz"});
    index(db, "ftxhhzb", {"djrq", "jzfs", "xsje", "zkhje"});
}

// One index for every month query over the bill lines, its columns in the
// order they are grouped by. With several indexes that began with the date, a
// sampled analysis could make SQLite pick one that lacks the filtered column
// and read every line of the month from the table; with one there is no such
// choice. The grouping follows the index order, so a month is summed without
// sorting its lines.
void monthScanIndex(Database &db)
{
    for (const char *old : {"ix_ftxhmxb_djrq_xl", "ix_ftxhmxb_djrq_xmmc", "ix_ftxhmxb_djrq_xl_zkhje",
                            "ix_ftxhmxb_djrq_xmmc_dl_xl_sl_xsje_zkhje", "ix_ftxhmxb_djrq_bz", "ix_ftxhmxb_djrq_xmmcbz"})
        Query(db, QStringLiteral("drop index if exists ") + QLatin1String(old)).exec();
    index(db, "ftxhmxb", {"djrq", "xmmc", "xl", "dl", "sl", "xsje", "zkhje", "bz", "xmmcbz"});
}

} // namespace

void registerSettlementMigrations()
{
    registerMigrations(Side::Server,
                       {Migration{QStringLiteral("settlement-001-bills"),
                                  QStringLiteral("settled bill lines and headers, returns log, points earned"),
                                  [](Database &db) { bills(db); }},
                        Migration{QStringLiteral("settlement-002-workstation-work"),
                                  QStringLiteral("repayment staging and query scratch tables per workstation"),
                                  [](Database &db) { workstationTables(db); }},
                        Migration{QStringLiteral("settlement-003-query-indexes"),
                                  QStringLiteral("indexes of the manager's queries over settled bills"),
                                  [](Database &db) { queryIndexes(db); }},
                        Migration{QStringLiteral("settlement-004-month-scan-index"),
                                  QStringLiteral("one index for the month queries over bill lines"),
                                  [](Database &db) { monthScanIndex(db); }}});
}
