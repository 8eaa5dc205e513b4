#pragma once

#include "core/Money.h"
#include "core/db/Rows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Database; }

// One technician as the editor holds it; every box is stored as text.
struct Technician {
    QString jsbh, jsxm, xb, nl, tell, addr, byxx, xl, zy, xgah, jb, zw, zs, qtsm, rzrq, fdmc;
};

namespace Technicians {

// Boxes of the list and of the ranking: number and name are prefixes, the day
// boxes may be empty; a branch of "所有" (or empty) means every branch.
struct Filter {
    QString number;
    QString name;
    QString from;
    QString to;
    QString branch;
};

// The register ordered by number. Bad day text throws std::runtime_error.
Rows list(db::Database &db, const Filter &f);

// The stored technician an editor opened for a change.
struct Opened {
    qint64 iid = 0;
    QString jsbh;
};

struct SaveResult {
    QString refusal; // the check's message; empty when stored
    bool modified = false;
    // Refused because another workstation changed the opened technician since
    // (`stored` is its row now) or deleted it (`gone`).
    std::optional<Row> stored;
    bool gone = false;
};
// Stores the technician under its number, replacing a stored one of that
// number; `drq` becomes `today`. Saved under the number it was opened with, an
// opened technician that another workstation saved or deleted since is
// neither written over nor created again: the save is refused.
SaveResult save(db::Database &db, const Technician &t, const QDate &today,
                const std::optional<Opened> &opened = std::nullopt);
void remove(db::Database &db, qint64 iid);

// The values already stored in `xl`, `zy`, `jb` or `zw`, ascending.
QStringList choices(db::Database &db, const QString &column);

// The picker's search: number or name beginning with the text.
Rows byNumberOrName(db::Database &db, const QString &typed);

struct Ranking {
    Rows rows; // jsbh, jsxm, expr1001 (count), expr1002 (amount)
    qint64 totalCount = 0;
    Money totalAmount;
};
// Charge vouchers per technician, smallest count (or amount) first.
Ranking rank(db::Database &db, const Filter &f, bool byAmount);

}
