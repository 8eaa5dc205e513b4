#include "clinic/TreatmentChargeSchema.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "members/CardHistory.h"

using namespace db;

namespace {

void vouchers(Database &db)
{
    createTable(db, Table{QStringLiteral("xhpzh"),
                          {id("xhpzhid"), text("xhpzh"), text("khkh"), text("khmc"), text("sfzh"), money("yye").def("0"),
                           money("xhje").def("0"), timestamp("xhrq"), money("xye").def("0"), text("jsr"),
                           real("yhl").def("10"), money("yhhje").def("0"), money("yhje").def("0"), text("xmmc"),
                           date("dxhrq"), text("xhzt"), text("fwr"), text("cpbz"), real("sl").def("0"),
                           money("dj").def("0"), real("kzk").def("10"), text("kbz"), text("klx"), text("sfcsk"),
                           text("ysxm"), text("fd"), text("jsbh"), text("jsxm"), text("spbh"), text("xhgg"),
                           text("fdmc"), text("sfkc"), text("dw")}});
    // Readers order the lines of a voucher by the identity xhpzhid.
    createIndex(db, "xhpzh", {"xhpzh"});
    createIndex(db, "xhpzh", {"khkh"});
    createIndex(db, "xhpzh", {"dxhrq"});
    createIndex(db, "xhpzh", {"jsxm"});
    createIndex(db, "xhpzh", {"fd"});

    createTable(db, Table{QStringLiteral("xhpzhhz"),
                          {id("iid"), text("xhpzh"), text("djh"), text("khkh"), text("khmc"), money("yhhje").def("0"),
                           money("xye").def("0"), text("jsr"), timestamp("rq"), money("yye").def("0"),
                           money("yhje").def("0"), text("sfzh"), date("drq"), text("xhzt"), real("yhl").def("10"),
                           money("xhje").def("0"), real("kzk").def("10"), text("kbz"), text("klx"), text("sfcsk"),
                           text("ysxm"), text("fd"), text("jsbh"), text("jsxm"), integer("cs").def("0"), text("fdmc"),
                           text("bzsm"), text("czy")}});
    // One ledger row per voucher: two workstations drawing the same number
    // cannot both store it.
    createIndex(db, "xhpzhhz", {"xhpzh"}, true);
    createIndex(db, "xhpzhhz", {"khkh"});
    createIndex(db, "xhpzhhz", {"drq"});
    createIndex(db, "xhpzhhz", {"jsbh"});
    createIndex(db, "xhpzhhz", {"jsxm"});
}

// A voucher records the key of the workstation's pending lines it booked, so
// the same lines cannot be charged twice. Older vouchers have none (null).
void saveKeys(Database &db)
{
    addColumn(db, QStringLiteral("xhpzhhz"), exactText(QStringLiteral("savekey")));
    createIndex(db, "xhpzhhz", {"savekey"}, true);
}

// The totals of a range of days are read from the index alone: the amounts
// sit beside the date there, so a month's sum reads no charge line itself.
void dayTotalsFromTheIndex(Database &db)
{
    Query(db, QStringLiteral("drop index ix_xhpzh_dxhrq")).exec();
    createIndex(db, "xhpzh", {"dxhrq", "xhje", "yhhje", "sl"});
}

// The first page of a range of days is merged from each day's lines walked
// in the grid's order, not sorted from every line of the range.
void dayAndCodeOrder(Database &db)
{
    const QString key = db.dialect().orderByCode(QStringLiteral("xhpzh"));
    Query(db, QStringLiteral("create index ix_xhpzh_day_code on xhpzh (dxhrq, %1, xhpzhid)")
                  .arg(key == u"xhpzh" ? key : u'(' + key + u')'))
        .exec();
}

// A charge line and a card's voucher or bill row record the card they
// charged beside its number: a reversal gives back to that card, and a
// number issued again shows none of them. A walk-in's rows have no card.
void cardKeys(Database &db)
{
    addColumn(db, QStringLiteral("xhpzh"), bigint(CardHistory::keyColumn()));
    addColumn(db, QStringLiteral("xhpzhhz"), bigint(CardHistory::keyColumn()));
    CardHistory::recordKeys(db, {.table = QStringLiteral("xhpzh"), .numberColumn = QStringLiteral("khkh"),
                                 .when = QStringLiteral("xhrq"), .onDay = false, .typed = true});
    CardHistory::recordKeys(db, {.table = QStringLiteral("xhpzhhz"), .numberColumn = QStringLiteral("khkh"),
                                 .when = QStringLiteral("rq"), .onDay = false, .typed = true});
}

// A card voucher records the points it booked on the card (a reversal the
// points it took back), so that a reversal takes back no more than the
// charges earned. Older vouchers have none (null).
void voucherPoints(Database &db)
{
    addColumn(db, QStringLiteral("xhpzhhz"), real(QStringLiteral("bcjf")));
}

} // namespace

void registerTreatmentChargeMigrations()
{
    registerMigrations(Side::Server, {{QStringLiteral("clinic-charge-001-vouchers"),
                                       QStringLiteral("treatment charge lines and vouchers"), vouchers},
                                      {QStringLiteral("clinic-charge-002-save-keys"),
                                       QStringLiteral("vouchers record the key of the pending lines they booked"),
                                       saveKeys},
                                      {QStringLiteral("clinic-charge-003-day-totals"),
                                       QStringLiteral("charge-line amounts beside the date in its index"),
                                       dayTotalsFromTheIndex},
                                      {QStringLiteral("clinic-charge-004-day-code-order"),
                                       QStringLiteral("charge lines of a day in the grid's order in an index"),
                                       dayAndCodeOrder},
                                      {QStringLiteral("clinic-charge-005-card-keys"),
                                       QStringLiteral("charge lines and card vouchers record the key of their card"),
                                       cardKeys},
                                      {QStringLiteral("clinic-charge-006-voucher-points"),
                                       QStringLiteral("card vouchers record the points they booked"), voucherPoints}});
}
