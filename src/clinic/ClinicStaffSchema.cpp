#include "clinic/ClinicStaffSchema.h"

#include "core/db/Database.h"
#include "core/db/Schema.h"

using namespace db;

namespace {

void index(Database &db, const char *table, std::initializer_list<const char *> cols, bool unique = false)
{
    QStringList c;
    for (const char *n : cols) c << QString::fromLatin1(n);
    createIndex(db, QString::fromLatin1(table), c, unique);
}

void technicians(Database &db)
{
    QList<Column> c{id("iid"), text("jsbh").required()};
    for (const char *n : {"jsxm", "xb", "nl", "tell", "addr", "byxx", "xl", "zy", "xgah", "jb", "zw", "zs", "qtsm",
                          "rzrq"})
        c << text(QString::fromLatin1(n));
    c << date("drq") << text("fdmc") << text("zc");
    createTable(db, Table{QStringLiteral("x_jsb"), c});
    // The editor replaces a technician by its number: one row per number.
    index(db, "x_jsb", {"jsbh"}, true);
    index(db, "x_jsb", {"jsxm"});
    index(db, "x_jsb", {"drq"});
}

void appointments(Database &db)
{
    createTable(db, Table{QStringLiteral("x_yyb"),
                          {id("iid"), text("djh").required(), text("khkh"), text("khmc"), text("tell"), text("addr"),
                           text("xb"), text("fylx"), timestamp("yysj"), date("drq"), text("jsbh"), text("jsxm"),
                           text("czy"), text("sfjs").def("'否'"), text("fdmc")}});
    // The number identifies one appointment; a second workstation saving the
    // same new number must fail rather than replace the other's row.
    index(db, "x_yyb", {"djh"}, true);
    index(db, "x_yyb", {"khkh", "drq"});
    index(db, "x_yyb", {"khmc"});
    index(db, "x_yyb", {"tell"});
    index(db, "x_yyb", {"drq"});
    index(db, "x_yyb", {"yysj"});
}

void catalogue(Database &db)
{
    createTable(db, Table{QStringLiteral("y_ypb"),
                          {id("iid"), text("lb"), text("ypmc").required(), text("yfyl"), text("pyzjh"),
                           text("sfdz"), money("dj").def("0")}});
    index(db, "y_ypb", {"ypmc"}, true);
    index(db, "y_ypb", {"pyzjh"});
    index(db, "y_ypb", {"lb"});
}

} // namespace

void registerClinicStaffMigrations()
{
    registerMigrations(Side::Server,
                       {Migration{QStringLiteral("clinic-staff-001-tables"),
                                  QStringLiteral("technicians, appointments and the drug and treatment-item catalogue"),
                                  [](Database &db) {
                                      technicians(db);
                                      appointments(db);
                                      catalogue(db);
                                  }}});
}
