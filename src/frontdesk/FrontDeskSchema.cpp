#include "frontdesk/FrontDeskSchema.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

using namespace db;

namespace {

void index(Database &db, const char *table, std::initializer_list<const char *> cols)
{
    QStringList c;
    for (const char *n : cols) c << QString::fromLatin1(n);
    createIndex(db, QString::fromLatin1(table), c);
}

void tables(Database &db)
{
    // Numbers and names are checked for new rows only; an edited row may
    // repeat one, so no unique index.
    createTable(db, Table{QStringLiteral("ftb"),
                          {id("iid"), integer("xh"), text("fjh"), text("fjmc"), text("fjzt"), text("ftlx"),
                           integer("edrs"), boolean("sfjf").defBool(false), integer("xybxs"), integer("dybxs"),
                           money("bxfy"), text("zdlsh"), text("sgdh"), integer("xhrs"), text("fwy"), date("rq"),
                           timestamp("djsj")}});
    index(db, "ftb", {"fjh"});
    index(db, "ftb", {"fjmc"});
    index(db, "ftb", {"zdlsh"});
}

void chargeItems(Database &db)
{
    createTable(db, Table{QStringLiteral("dlb"), {id("iid"), text("dllx")}});
    // No screen edits the big classes; the three a bill is split by come
    // with the database.
    for (const char *name : {"吧台", "厨部", "其它"})
        Query(db, QStringLiteral("insert into dlb(dllx) values(:d)")).bind(QStringLiteral("d"), QString::fromUtf8(name)).exec();

    createTable(db, Table{QStringLiteral("sfxmb"),
                          {id("iid"), integer("xh"), text("xmmc"), text("dl"), text("xl"), text("dw"), money("cbdj"),
                           money("yhhdj"), boolean("Sfcykc").defBool(false), boolean("sfcyjf").defBool(false),
                           boolean("Sfcyyf").defBool(false), money("Ygtc"), text("Pyjsm")}});
    index(db, "sfxmb", {"xmmc"});
    index(db, "sfxmb", {"Pyjsm"});
    index(db, "sfxmb", {"xl"});

    createTable(db, Table{QStringLiteral("cpkcb"),
                          {id("iid"), text("cplb"), text("Xmmc"), text("Pyjsm"), text("Dw"), money("Dj"), real("Kcsl"),
                           money("kcje"), real("bjsl")}});
    index(db, "cpkcb", {"Xmmc"});
}

void staffAndUnits(Database &db)
{
    createTable(db, Table{QStringLiteral("fwydjb"),
                          {id("iid"), integer("xh"), text("Ygxm"), text("Ygxb"), integer("Nl"), text("gw"),
                           text("Bmmc"), text("jtzz"), text("lxfs"), text("Sfzh"), text("Pyjsm")}});
    index(db, "fwydjb", {"Ygxm"});
    createTable(db, Table{QStringLiteral("qddwb"),
                          {id("iid"), text("dwbh"), text("dwmc"), real("zkd"), text("bz")}});
    index(db, "qddwb", {"dwmc"});
    index(db, "qddwb", {"dwbh"});
}

void packages(Database &db)
{
    createTable(db, Table{QStringLiteral("tcmlb"),
                          {id("iid"), text("pyjsmtc"), text("tcmc"), integer("zrs"), real("tcje")}});
    index(db, "tcmlb", {"tcmc"});
    createTable(db, Table{QStringLiteral("tcszb"),
                          {id("iid"), text("pyjsmtc"), text("tcmc"), text("xmmc"), text("dw"), money("yfhdj"),
                           real("sl"), date("djrq"), text("czy"), text("pyjsm"), text("dl"), text("xl")}});
    index(db, "tcszb", {"tcmc", "xmmc"});
}

// Order and cashier work: bill numbers, open lines, reasons, and the
// checkout being gathered.
void tableWork(Database &db)
{
    // The number identifies one bill: a second workstation issuing the same
    // number fails instead of sharing it.
    createTable(db, Table{QStringLiteral("zdlshb"), {id("iid"), text("zdlsh").required()}});
    createIndex(db, QStringLiteral("zdlshb"), {QStringLiteral("zdlsh")}, true);

    createTable(db, Table{QStringLiteral("ftxhmxlsb"), consumptionLineColumns(true)});
    index(db, "ftxhmxlsb", {"fjh"});
    index(db, "ftxhmxlsb", {"zdlsh"});
    index(db, "ftxhmxlsb", {"djrq"});

    createTable(db, Table{QStringLiteral("tdyyb"), {id("iid"), text("nr"), text("bz")}});
    index(db, "tdyyb", {"bz", "nr"});

    // Shared so that order entry anywhere sees a table is being settled, but
    // each row is one workstation's; a table is chosen by one cashier only.
    createTable(db, Table{QStringLiteral("dxjzfjb"), {id("iid"), text("fjh"), text("fjmc"), workstationColumn()}});
    index(db, "dxjzfjb", {"workstation", "fjh"});
    createTable(db, Table{QStringLiteral("zbjzfjb"), {id("iid"), text("fjh").required(), text("fjmc"), workstationColumn()}});
    createIndex(db, QStringLiteral("zbjzfjb"), {QStringLiteral("fjh")}, true);
    index(db, "zbjzfjb", {"workstation"});

    QList<db::Column> work = consumptionLineColumns(false);
    work << workstationColumn();
    createTable(db, Table{QStringLiteral("ftjzmxlsb"), work});
    // Copied lines keep their open-line key; a line added here (the room fee)
    // must not take one of them.
    createIndex(db, QStringLiteral("ftjzmxlsb"), {QStringLiteral("iid")}, true);
    index(db, "ftjzmxlsb", {"workstation", "fjh"});
    index(db, "ftjzmxlsb", {"djrq"});
}

// Reservations are entered outside the board; it reads them by day and
// deletes them by table.
void reservations(Database &db)
{
    createTable(db, Table{QStringLiteral("ftydb"),
                          {id("iid"), text("fjh"), date("drq"), text("sj"), text("dh"), text("bz")}});
    index(db, "ftydb", {"drq"});
    index(db, "ftydb", {"fjh"});
}

// A settlement stamps its work rows with the day before it copies them to
// the bill, and nothing looks them up by the day: the index only cost the
// stamp a new entry for every line.
void workRowsStampedOffIndexes(Database &db)
{
    Query(db, QStringLiteral("drop index ix_ftjzmxlsb_djrq")).exec();
}

// A return records the key of the line it gives back, which the line keeps
// through moves and merges; older returns have none (null).
void returnLineKeys(Database &db)
{
    addColumn(db, QStringLiteral("ftxhmxlsb"), integer(QStringLiteral("tdiid")));
    index(db, "ftxhmxlsb", {"tdiid"});
}

} // namespace

QList<db::Column> consumptionLineColumns(bool ownKey)
{
    return {ownKey ? id("iid") : integer("iid").required(),
            integer("xh"),
            text("fjh"),
            text("fjmc"),
            text("zdlsh"),
            text("sgdh"),
            integer("rs"),
            timestamp("djsj"),
            date("djrq"),
            text("czy"),
            text("xmmc"),
            text("pyjsm"),
            real("sl"),
            money("yfhdj"),
            money("xsje"),
            real("zkd"),
            money("zkhje"),
            text("fwy"),
            text("dyf"),
            text("kwsm"),
            text("khkh"),
            text("jzfs"),
            timestamp("jzsj"),
            text("dw"),
            text("tdyy"),
            text("xmmcbz"),
            money("zkdj"),
            text("dl"),
            text("xl"),
            text("jzr"),
            text("reallsh"),
            text("bz"),
            text("xhsj"),
            text("hbbz").def(QStringLiteral("'N'"))};
}

db::Column workstationColumn()
{
    return exactText(QStringLiteral("workstation")).required();
}

void registerFrontDeskMigrations()
{
    registerMigrations(Side::Server,
                       {Migration{QStringLiteral("frontdesk-001-master"),
                                  QStringLiteral("tables, charge items with their stock, waiters and credit-account units"),
                                  [](Database &db) {
                                      tables(db);
                                      chargeItems(db);
                                      staffAndUnits(db);
                                  }},
                        Migration{QStringLiteral("frontdesk-002-packages"), QStringLiteral("packages and their items"),
                                  [](Database &db) { packages(db); }},
                        Migration{QStringLiteral("frontdesk-003-table-work"),
                                  QStringLiteral("bill numbers, open lines, reasons, the cashier's work tables"),
                                  [](Database &db) { tableWork(db); }},
                        Migration{QStringLiteral("frontdesk-004-reservations"), QStringLiteral("table reservations"),
                                  [](Database &db) { reservations(db); }},
                        Migration{QStringLiteral("frontdesk-005-work-rows-stamped-off-indexes"),
                                  QStringLiteral("no index on the day of the checkout's work rows, which a settlement "
                                                 "stamps"),
                                  workRowsStampedOffIndexes},
                        Migration{QStringLiteral("frontdesk-006-return-line-keys"),
                                  QStringLiteral("a return records the key of the line it gives back"),
                                  returnLineKeys}});
}
