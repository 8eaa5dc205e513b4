#include "inventory/StockDocSchema.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

using namespace db;

namespace {

QList<db::Column> texts(std::initializer_list<const char *> names)
{
    QList<db::Column> cols;
    for (const char *n : names) cols << text(QString::fromLatin1(n));
    return cols;
}

void documents(Database &db)
{
    // The document number identifies one header: a second workstation saving
    // the same new number must fail rather than replace the first document.
    QList<db::Column> rkhz{id("iid"), text("ddbh").required()};
    rkhz << texts({"cgdh", "khbh", "khmc", "khdz", "pyzjh", "lxr", "lxdh", "ywy"});
    rkhz << real("sl").def("0") << money("je").def("0") << date("drq") << text("czy") << text("bzsm") << text("htbh")
         << text("ddzt") << text("fdmc") << money("yfkje") << money("wfkje");
    createTable(db, Table{QStringLiteral("dd_rkhzb"), rkhz});
    createIndex(db, "dd_rkhzb", {"ddbh"}, true);
    createIndex(db, "dd_rkhzb", {"drq"});

    QList<db::Column> rkmx{id("iid"), text("ddbh")};
    rkmx << texts({"cgdh", "khbh", "khmc", "khdz", "khpyzjh", "lxr", "lxdh", "ywy", "spbh", "spmc", "xhgg", "sppyzjh",
                   "dw"});
    rkmx << real("sl").def("0") << money("dj").def("0") << money("je").def("0") << text("czy") << date("drq")
         << text("bzsm") << money("jhdj").def("0") << text("htbh") << text("ddzt") << text("fdmc");
    createTable(db, Table{QStringLiteral("dd_rkmxb"), rkmx});
    createIndex(db, "dd_rkmxb", {"ddbh"});
    createIndex(db, "dd_rkmxb", {"drq"});

    QList<db::Column> ckhz{id("iid"), text("xsdh").required(), text("ddbh")};
    ckhz << texts({"khbh", "khmc", "khdz", "pyzjh", "lxr", "lxdh", "ywy", "htbh", "bzsm"});
    ckhz << real("sl").def("0") << money("je").def("0") << money("llje").def("0") << date("drq") << text("czy")
         << text("ddzt") << money("thje").def("0");
    createTable(db, Table{QStringLiteral("dd_ckhzb"), ckhz});
    createIndex(db, "dd_ckhzb", {"xsdh"}, true);
    createIndex(db, "dd_ckhzb", {"drq"});
    createIndex(db, "dd_ckhzb", {"ddbh"});

    QList<db::Column> ckmx{id("iid"), text("ddbh"), text("xsdh")};
    ckmx << texts({"khbh", "khmc", "khdz", "khpyzjh", "lxr", "lxdh", "ywy", "spbh", "spmc", "xhgg", "sppyzjh", "dw"});
    ckmx << real("sl").def("0") << money("dj").def("0") << money("je").def("0") << text("czy") << date("drq")
         << text("bzsm") << money("jhdj").def("0") << text("htbh") << text("ddzt");
    createTable(db, Table{QStringLiteral("dd_ckmxb"), ckmx});
    createIndex(db, "dd_ckmxb", {"xsdh"});

    createTable(db, Table{QStringLiteral("dd_hzb"), {id("iid"), text("ddbh"), money("fhje").def("0")}});
    createIndex(db, "dd_hzb", {"ddbh"});

    QList<db::Column> kh{id("iid")};
    kh << texts({"khbh", "khmc", "pyzjh", "khdz", "lxr", "lxdh"});
    createTable(db, Table{QStringLiteral("dd_khmcb"), kh});
    createIndex(db, "dd_khmcb", {"khbh"});

    createTable(db, Table{QStringLiteral("dd_hkb"), {id("iid"), text("qkdh"), money("je").def("0"), date("drq")}});
    createIndex(db, "dd_hkb", {"qkdh"});
}

// A document records the key of the workstation's lines it was saved from, so
// the same lines cannot be stored twice. Older documents have none (null).
void saveKeys(Database &db)
{
    for (const char *t : {"dd_rkhzb", "dd_ckhzb"}) {
        addColumn(db, QString::fromLatin1(t), exactText(QStringLiteral("savekey")));
        createIndex(db, t, {"savekey"}, true);
    }
}

// A line records whether it moved stock, so that taking it back undoes what it
// did even after the goods' stock-tracked flag changed. Older lines take the
// flag of the code's first goods record, which is what their undo asked so far.
void lineStockFlags(Database &db)
{
    for (const char *t : {"dd_rkmxb", "dd_ckmxb"}) {
        const QString table = QString::fromLatin1(t);
        addColumn(db, table, text(QStringLiteral("sfkc")));
        Query(db, QStringLiteral("update %1 set sfkc = case when (select g.sfkc from dd_spmcb g where g.spbh = %1.spbh "
                                 "order by g.iid limit 1) = '是' then '是' else '否' end")
                      .arg(table))
            .exec();
    }
}

// A stock-out moves every branch's stock row of its goods: each row it moved
// and by how much is kept, so that taking the document back gives back to
// those rows only. Older documents have none and are taken back as before.
void stockOutMoves(Database &db)
{
    createTable(db, Table{QStringLiteral("dd_ckkcyd"),
                          {id("iid"), text("xsdh"), text("spbh"), integer("kciid"), real("sl").def("0")}});
    createIndex(db, "dd_ckkcyd", {"xsdh"});
}

} // namespace

void registerStockDocumentMigrations()
{
    registerMigrations(Side::Server, {{QStringLiteral("inventory-docs-001"),
                                       QStringLiteral("stock-in and stock-out documents, orders, customers"),
                                       documents},
                                      {QStringLiteral("inventory-docs-002-save-keys"),
                                       QStringLiteral("stock documents record the key of the lines they were saved from"),
                                       saveKeys},
                                      {QStringLiteral("inventory-docs-003-line-stock-flags"),
                                       QStringLiteral("stock document lines record whether they moved stock"),
                                       lineStockFlags},
                                      {QStringLiteral("inventory-docs-004-stock-out-moves"),
                                       QStringLiteral("a stock-out records the stock rows it moved"),
                                       stockOutMoves}});
}
