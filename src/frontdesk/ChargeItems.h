#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Database; }

struct ChargeItemRow {
    qint64 iid = 0; // 0: not stored yet
    qint64 xh = 0;
    QString xmmc, dl, xl, dw;
    std::optional<Money> cbdj, yhhdj, Ygtc;
    bool Sfcykc = false, sfcyjf = false, Sfcyyf = false;
    QString Pyjsm;
};

// Filters of the two list screens; empty ones do not filter.
struct ChargeItemFilter {
    QString namePrefix, dl, xl, Pyjsm;
};

namespace ChargeItems {

using Refusal = std::optional<QString>; // empty text: refused without a message

inline const QString MarkerNameRefusal = QStringLiteral("项目名称不能含有“退单”或“赠送”！");

QStringList bigClasses(db::Database &db);   // dlb
QStringList smallClasses(db::Database &db); // xlb
QStringList units(db::Database &db);        // dwb

QList<ChargeItemRow> list(db::Database &db);
QList<ChargeItemRow> find(db::Database &db, const ChargeItemFilter &f);
// Inserts through the row rule; a stock-tracked item's stock row is kept in
// step in the same transaction, and follows a rename (refused when the new
// name has stock rows of its own). A name typed with a return or gift
// marker word is refused. For a stored row, writes only the columns
// where `row` differs from `loaded`, then reads the row back into `row` (the
// stock row follows the item as stored). A column the user changed that
// another workstation changed too since `loaded` was read refuses the save:
// `row` is then the item as stored now, and `stale` (when given) is set.
Refusal save(db::Database &db, const ChargeItemRow &loaded, ChargeItemRow &row, bool *stale = nullptr);
// The same, `loaded` being the row as stored now.
Refusal save(db::Database &db, ChargeItemRow &row);
std::optional<ChargeItemRow> findById(db::Database &db, qint64 iid);
// Stores a flipped flag ("Sfcykc", "sfcyjf", "Sfcyyf") with the row rule, and
// nothing else of `row`, as save() does; turning stock tracking off drops a
// stock row that holds nothing. `row` is read back.
Refusal setFlag(db::Database &db, ChargeItemRow &row, const QString &flag, bool value);
// Setup screen delete: the item only, display numbers renumbered.
void remove(db::Database &db, qint64 iid);
void clear(db::Database &db);
double stockQuantity(db::Database &db, const QString &xmmc);
// Query screen delete: the item and its stock rows together.
void removeWithStock(db::Database &db, qint64 iid, const QString &xmmc);

enum class PriceKind { Sale, Cost };
// Raises (percent > 0) or lowers (percent < 0) the price of each item (by
// iid) from its price as stored now, all in one transaction; an item deleted
// meanwhile is left out.
void changePrices(db::Database &db, const QList<ChargeItemRow> &items, PriceKind kind, double percent,
                  bool wholeNumbers);

// The export of the query screen: titles then one row per item, twelve
// cells each, the last one empty.
QList<QStringList> exportRows(const QList<ChargeItemRow> &items);

}
