#include "clinic/MedicalRecordSchema.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "members/CardHistory.h"

using namespace db;

namespace {

void templatesAndPictures(Database &d)
{
    createTable(d, Table{QStringLiteral("y_mbb"), {id("iid"), text("mbbt"), text("pyzjh"), text("mbnrx"), text("mbnr"),
                                                   text("lb")}});
    createIndex(d, QStringLiteral("y_mbb"), {QStringLiteral("mbbt"), QStringLiteral("lb")});
    createIndex(d, QStringLiteral("y_mbb"), {QStringLiteral("pyzjh")});
    for (const char *t : {"y_zltpb", "y_zltpb2", "y_zltpb3"}) {
        const QString name = QString::fromLatin1(t);
        createTable(d, Table{name, {id("iid"), text("khkh"), text("khmc"), text("tpbt"), date("drq"), blob("tp")}});
        createIndex(d, name, {QStringLiteral("khkh")});
    }
    // A save replaces the record with its number, so one number is one record;
    // the key stops two workstations storing the same new number.
    Query(d, QStringLiteral("create unique index ux_y_dzblb_djh on y_dzblb (djh)")).exec();
}

// Pictures record the card they belong to beside its number: a card moved
// to a new number takes them along, and a number issued again starts bare.
void pictureCardKeys(Database &d)
{
    for (const char *t : {"y_zltpb", "y_zltpb2", "y_zltpb3"}) {
        const QString name = QString::fromLatin1(t);
        addColumn(d, name, bigint(CardHistory::keyColumn()));
        CardHistory::recordKeys(d, {.table = name, .numberColumn = QStringLiteral("khkh"), .when = QStringLiteral("drq"),
                                    .onDay = true});
    }
}

} // namespace

void registerMedicalRecordMigrations()
{
    registerMigrations(Side::Server, {{QStringLiteral("clinic-records-001-templates-pictures"),
                                       QStringLiteral("record templates, treatment pictures, one record per number"),
                                       templatesAndPictures},
                                      {QStringLiteral("clinic-records-002-picture-card-keys"),
                                       QStringLiteral("treatment pictures record the key of their card"),
                                       pictureCardKeys}});
}
