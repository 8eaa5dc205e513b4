#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace db { class Database; }

struct PackageRow {
    qint64 iid = 0;
    QString tcmc, pyjsmtc;
    qint64 zrs = 0;
    double tcje = 0; // commission per package sold
};

struct PackageItemRow {
    qint64 iid = 0;
    QString tcmc, xmmc, dw, pyjsm, dl, xl;
    Money yfhdj;
    double sl = 0;
    QDate djrq;
    QString czy;
};

// What the editor hands over to put one charge item into a package.
struct PackageItemEntry {
    QString tcmc;
    QString persons, commission; // used only when the package is new
    QString xmmc;                // the charge item
    QString price, quantity;     // as typed
};

// Packages (tcmlb) and their items (tcszb).
namespace Packages {

QList<PackageRow> list(db::Database &db);
QList<PackageItemRow> items(db::Database &db, const QString &tcmc);

enum class AddCheck { Ok, SameAsSalePrice };
// Whether the typed price equals the item's sale price (the editor asks).
AddCheck check(db::Database &db, const PackageItemEntry &e);
// Adds the item, creating the package when its name is new. Returns a
// refusal message, or nothing when stored. Boxes left empty take their
// defaults (quantity and persons 1, commission 0).
std::optional<QString> addItem(db::Database &db, PackageItemEntry e, const QString &operatorName, const QDate &today);
void removeItem(db::Database &db, qint64 itemIid);
void removeItem(db::Database &db, const QString &tcmc, const QString &xmmc);
void removePackage(db::Database &db, const QString &tcmc);

}
