#include "inventory/InventorySchema.h"

#include "core/db/ContainsMatch.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"

using namespace db;

namespace {

// The category node and its eight ancestors, as goods and suppliers store them.
QList<db::Column> categoryColumns()
{
    QList<db::Column> cols{integer("jiid").def("0"), integer("fid").def("0")};
    for (int i = 2; i <= 8; ++i) cols << integer(QStringLiteral("fid%1").arg(i)).def("0");
    return cols;
}

void goods(Database &db)
{
    QList<db::Column> spmcb{id("iid"), text("spbh"), text("spmc"), text("xhgg"), text("dw"), money("jhdj").def("0"),
                        money("xsdj").def("0"), text("lb"), text("pyzjh")};
    spmcb << categoryColumns();
    spmcb << text("bzsm") << text("zdspbh") << text("sfkc") << text("sfzk") << text("fdmc")
          << boolean("sfxz").defBool(false);
    createTable(db, Table{QStringLiteral("dd_spmcb"), spmcb});
    // A code has at most one record per branch.
    createIndex(db, "dd_spmcb", {"spbh", "fdmc"}, true);
    createIndex(db, "dd_spmcb", {"spmc"});
    createIndex(db, "dd_spmcb", {"pyzjh"});
    createIndex(db, "dd_spmcb", {"xhgg"});
    createIndex(db, "dd_spmcb", {"zdspbh"});
    createIndex(db, "dd_spmcb", {"fdmc"});
    createIndex(db, "dd_spmcb", {"sfxz"});
    // The category filter ors over the node and every ancestor column.
    createIndex(db, "dd_spmcb", {"jiid"});
    createIndex(db, "dd_spmcb", {"fid"});
    for (int i = 2; i <= 8; ++i) createIndex(db, QStringLiteral("dd_spmcb"), {QStringLiteral("fid%1").arg(i)});

    createTable(db, Table{QStringLiteral("dd_kcb"),
                          {id("iid"), text("spbh"), text("spmc"), text("xhgg"), text("dw"), text("sppyzjh"),
                           real("kcsl").def("0"), money("dj").def("0"), money("kcje").def("0"),
                           text("kczt").def("'正常'"), real("sx").def("50"), real("xx").def("10"), text("sfkc"),
                           text("fdmc"), boolean("sfxz").defBool(false)}});
    // One stock row per code and branch: movements update it by both.
    createIndex(db, "dd_kcb", {"spbh", "fdmc"}, true);
    createIndex(db, "dd_kcb", {"spmc"});
    createIndex(db, "dd_kcb", {"sppyzjh"});
    createIndex(db, "dd_kcb", {"xhgg"});
    createIndex(db, "dd_kcb", {"fdmc"});
    createIndex(db, "dd_kcb", {"sfxz"});

    // Ids are given by the program; the key catches two workstations taking the same one.
    createTable(db, Table{QStringLiteral("jf_qybsp"), {integer("ID").key(), integer("PID").def("0"), text("Caption2"),
                                                       text("kmh"), text("kmm")}});
    createIndex(db, "jf_qybsp", {"PID"});

    QList<db::Column> gysmcb{id("iid"), text("gysbh"), text("gysmc"), text("gysdz"), text("lxr"), text("lxdh"),
                         text("pyzjh"), text("lb")};
    gysmcb << categoryColumns();
    gysmcb << text("bzsm") << text("khyh") << text("gszh") << text("gssh") << text("czhm") << text("zdgysbh");
    createTable(db, Table{QStringLiteral("dd_gysmcb"), gysmcb});
    createIndex(db, "dd_gysmcb", {"gysbh"}, true);
    createIndex(db, "dd_gysmcb", {"gysmc"});
    createIndex(db, "dd_gysmcb", {"pyzjh"});
    createIndex(db, "dd_gysmcb", {"zdgysbh"});
}

// An automatic goods code names one record: two workstations generating the
// same code for different goods in different branches must not both store it.
// Where that already happened, the earliest record keeps the code as its
// automatic one and the others keep it only as their code.
void uniqueAutomaticCodes(Database &db)
{
    Query(db, QStringLiteral("update dd_spmcb set zdspbh = '' where zdspbh <> '' and exists (select 1 from dd_spmcb d "
                             "where d.zdspbh = dd_spmcb.zdspbh and d.iid < dd_spmcb.iid)"))
        .exec();
    Query(db, QStringLiteral("create unique index ux_dd_spmcb_zdspbh on dd_spmcb (zdspbh) where zdspbh <> ''")).exec();
}

// The goods searches match inside names, models and pinyin codes. PostgreSQL
// answers that from trigram indexes when its contrib extension is installed;
// without it the search still works, reading the table.
void trigramIndexes(Database &db, const QString &table, const QStringList &columns)
{
    if (db.engine() != Engine::PostgreSQL) return;
    Savepoint sp(db);
    try {
        Query(db, QStringLiteral("create extension if not exists pg_trgm schema public")).exec();
    } catch (const DbError &) {
        if (!sp.rollback()) throw;
        return;
    }
    sp.release();
    for (const QString &c : columns)
        Query(db, QStringLiteral("create index ix_%1_%2_trgm on %1 using gin ((%2::text) public.gin_trgm_ops)").arg(table, c))
            .exec();
}

void goodsContainsSearch(Database &db)
{
    trigramIndexes(db, QStringLiteral("dd_spmcb"), {QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("pyzjh")});
}


// The same search on SQLite, which has no index for a like inside a value:
// a trigram table of those columns, kept by triggers. A SQLite built without
// the trigram tokenizer keeps reading the table.
void goodsTrigramTable(Database &db)
{
    if (db.engine() != Engine::SQLite) return;
    createTrigramTable(db, QStringLiteral("dd_spmcb"), QStringLiteral("iid"),
                       {QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("pyzjh")});
}

// The limits dialog pages through the stock-tracked rows in code order: the
// index hands over each page without a sort of every row.
void stockLimitsOrder(Database &db)
{
    createIndex(db, "dd_kcb", {"sfkc", "spbh", "spmc", "xhgg", "iid"});
}

// Marking every stock row or giving the marked ones limits rewrites tens of
// thousands of rows. On PostgreSQL each such row costs an entry in every
// index of the table (case-insensitive, collated: slow to insert) unless no
// indexed column changes and its page has room for the new version: the mark
// loses its index (a count of marks reads the table, which is small), and the
// pages keep half their room.
void stockRowsRewrittenInPlace(Database &db)
{
    Query(db, QStringLiteral("drop index ix_dd_kcb_sfxz")).exec();
    if (db.engine() != Engine::PostgreSQL) return;
    Query(db, QStringLiteral("alter table dd_kcb set (fillfactor = 50)")).exec();
    // The rows there are now move onto pages laid out so.
    Query(db, QStringLiteral("cluster dd_kcb using dd_kcb_pkey")).exec();
}

// A picker's marks are one workstation's work: they move out of the goods
// into rows under the workstation's key, so a search, which clears them, no
// longer rewrites every goods record (and each of its indexes) nor another
// workstation's marks. The goods keep the old column, without its index, for
// workstations not yet upgraded.
void goodsMarksPerWorkstation(Database &db)
{
    createTable(db, Table{QStringLiteral("dd_spxzb"), {exactText("workstation").required(), integer("spiid").required()}});
    createIndex(db, "dd_spxzb", {"workstation", "spiid"}, true);
    Query(db, QStringLiteral("drop index ix_dd_spmcb_sfxz")).exec();
}

// The limits dialog's ticks are one workstation's too: a batch of limits sets
// the rows this workstation ticked, never another's. The stock rows keep the
// old column for workstations not yet upgraded.
void stockMarksPerWorkstation(Database &db)
{
    createTable(db, Table{QStringLiteral("dd_kcxzb"), {exactText("workstation").required(), integer("kciid").required()}});
    createIndex(db, "dd_kcxzb", {"workstation", "kciid"}, true);
}

// The charging screen's stock picker: its first page walks the stock rows in
// the list's order, and a search gathers its matches by the code's index and
// the names', models' and pinyin codes' trigrams, as the goods search does.
void stockPickerSearch(Database &db)
{
    createIndex(db, "dd_kcb", {"fdmc", "spbh", "iid"});
    const QStringList inside{QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("sppyzjh")};
    trigramIndexes(db, QStringLiteral("dd_kcb"), inside);
    if (db.engine() == Engine::SQLite) createTrigramTable(db, QStringLiteral("dd_kcb"), QStringLiteral("iid"), inside);
}

// The goods editor's list of units steps from one unit to the next.
void goodsUnitsIndex(Database &db)
{
    createIndex(db, "dd_spmcb", {"dw"});
}

}

void registerInventoryMigrations()
{
    registerMigrations(Side::Server,
                       {Migration{QStringLiteral("inventory-001-goods"),
                                  QStringLiteral("goods, stock rows, goods categories and suppliers"), goods},
                        Migration{QStringLiteral("inventory-002-unique-automatic-codes"),
                                  QStringLiteral("an automatic goods code belongs to one goods record"),
                                  uniqueAutomaticCodes},
                        Migration{QStringLiteral("inventory-003-goods-contains-search"),
                                  QStringLiteral("trigram indexes for the goods search on PostgreSQL"),
                                  goodsContainsSearch},
                        Migration{QStringLiteral("inventory-004-goods-trigram-table"),
                                  QStringLiteral("a trigram table for the goods search on SQLite"), goodsTrigramTable},
                        Migration{QStringLiteral("inventory-005-stock-limits-order"),
                                  QStringLiteral("stock rows in the order the limits dialog lists them"), stockLimitsOrder},
                        Migration{QStringLiteral("inventory-006-stock-rows-rewritten-in-place"),
                                  QStringLiteral("marks and limits of stock rows written without new index entries"),
                                  stockRowsRewrittenInPlace},
                        Migration{QStringLiteral("inventory-007-goods-marks-per-workstation"),
                                  QStringLiteral("the goods picker's marks kept per workstation, apart from the goods"),
                                  goodsMarksPerWorkstation},
                        Migration{QStringLiteral("inventory-008-stock-marks-per-workstation"),
                                  QStringLiteral("the stock limits' ticks kept per workstation, apart from the stock rows"),
                                  stockMarksPerWorkstation},
                        Migration{QStringLiteral("inventory-009-stock-picker-search"),
                                  QStringLiteral("stock rows in the stock picker's order, and trigrams for its search"),
                                  stockPickerSearch},
                        Migration{QStringLiteral("inventory-010-goods-units-index"),
                                  QStringLiteral("goods by unit, for the goods editor's list of units"), goodsUnitsIndex}});
}
