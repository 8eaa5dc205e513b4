#pragma once

#include "core/db/Rows.h"

#include <QString>
#include <QStringList>

namespace db { class Database; }

// One drug or treatment item as the add and modify dialogs hold it.
struct TreatmentItem {
    QString lb, ypmc, yfyl, pyzjh, sfdz, dj; // dj: the price box's text
};

namespace TreatmentItems {

// Items whose name or pinyin code begins with the text, by category.
Rows list(db::Database &db, const QString &typed);
// The categories offered: the distinct stored ones, ascending.
QStringList categories(db::Database &db);

// Both return the refusal message, empty when stored. A price that is no
// number is refused before anything changes.
QString add(db::Database &db, const TreatmentItem &item);
// Replaces the item stored under the (possibly new) name.
QString modify(db::Database &db, const TreatmentItem &item);
void remove(db::Database &db, const QString &ypmc);

}
