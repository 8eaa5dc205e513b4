#pragma once

#include "frontdesk/CheckoutHandOver.h"
#include "frontdesk/OrderEntry.h"

#include <QStringList>
#include <optional>

namespace db { class Database; }

// TFormtdgl, TFormzsgl and TFormtc: returns, gifts and packages on a table's
// open lines, each in one transaction that first refuses a table a cashier
// has chosen or that is no longer occupied.
namespace LineChanges {

using Refusal = std::optional<QString>;

enum class ReasonKind { Return, Gift };
// The reasons used before, of one kind, in the order they were first used.
QStringList reasons(db::Database &db, ReasonKind kind);

inline const QString EmptyReturnQuantity = QStringLiteral("退单数量不能为空！");
inline const QString ReturnSuffix = QStringLiteral("(退单)");
inline const QString GiftSuffix = QStringLiteral("(赠送)");

// Whether a name would read as a return or a gift: the checkout, the
// reopening and the queries find those lines by the word, wherever it stands.
bool namesReturnOrGift(const QString &xmmcbz);
inline const QString TypedMarkerRefusal =
    QStringLiteral("项目名称不能含有“退单”或“赠送”，退单请用“退单(F3)”，赠送请用“赠送(F6)”！");

bool isReturn(const ConsumptionLine &line);
bool isGift(const ConsumptionLine &line);
// A return or a gift is settled as it stands: giving a return away would
// cancel it, returning a gift would pay money back for something free.
Refusal refuseReturnOrGift(const ConsumptionLine &line);

// How much of the line can still come back: its quantity less its own
// returns, and no more than the table holds of its item at its price
// (returns subtracted, gifts left out), which a return stored without its
// line's key counts against.
double returnable(db::Database &db, const ConsumptionLine &line);
// A line a return stands against: deleting it alone would leave the return
// paying out at checkout, so the cashier deletes the return first. A return
// belongs to the line it was booked against; one stored without that key
// counts against every line of its item at its price on the table.
Refusal refuseDeletingReturned(db::Database &db, const ConsumptionLine &line);
// Adds a negative line for `quantity` of the returned line's item.
Refusal returnLine(db::Database &db, const ConsumptionLine &returned, const QString &quantity, const QString &reason,
                   const LineAuthor &who);
// How much of the line can be given: its quantity, and no more than the table
// has not returned of the item.
double giftable(db::Database &db, const ConsumptionLine &line);
// Gives `quantity` of the line (empty: 1) free of charge at its price: the
// whole line becomes the gift; a part is split off as a gift line of its own
// and the line keeps the rest at its amount.
Refusal giftLine(db::Database &db, const ConsumptionLine &line, const QString &quantity, const QString &reason);

inline const QString NoPackageChosen = QStringLiteral("请先选择套餐！");
QStringList packageNames(db::Database &db);
// Adds `count` times the package's items to the table, after deleting the
// table's lines when `cover` is set; `applied` gets the package's values for
// the checkout of the table's bill.
Refusal applyPackage(db::Database &db, const QString &fjh, const QString &packageName, const QString &count, bool cover,
                     const LineAuthor &who, PackageHandOver *applied = nullptr);

}
