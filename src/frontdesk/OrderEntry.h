#pragma once

#include "frontdesk/ConsumptionLine.h"

#include <QStringList>
#include <optional>

namespace db { class Database; class Transaction; }

// A charge item as the item grid of order entry shows it.
struct ChargeItemChoice {
    qint64 iid = 0;
    QString xmmc, Pyjsm, dw, dl, xl;
    Money yhhdj;
};

// Who and when a line is written.
struct LineAuthor {
    QString operatorName;
    QDateTime now;
};

// TFormxhjz's data: the item search and the changes to a table's open lines.
// Every change that adds, removes or reprices a line is refused, inside its
// own transaction, once a cashier has chosen the table or when the table is
// no longer occupied.
namespace OrderEntry {

using Refusal = std::optional<QString>;

inline const QString AllCategories = QStringLiteral("所有类别");
inline const QString ChosenForCheckout = QStringLiteral("此餐台已准备结帐了，不能修改消费数据！");
inline const QString NothingToPrint = QStringLiteral("没有您需要打印的数据！");
inline const QString Kitchen = QStringLiteral("厨部");

// "所有类别" is not one of them: the distinct small classes of sfxmb.
QStringList categories(db::Database &db);
// Items whose pinyin code begins with `search` (all when empty), of one small
// class unless `category` is "所有类别", by name.
QList<ChargeItemChoice> items(db::Database &db, const QString &search, const QString &category);

// A table another workstation freed, moved or reserved since this one showed it.
QString notOccupied(const QString &fjzt);
inline const QString TableGone = QStringLiteral("没有找到此餐台，不能修改消费数据！");

// Locks the table's row for the rest of `t` and refuses a table that is not
// occupied or that a cashier chose; a choice, a move or a cancelling waits for
// this transaction, and this one for them.
Refusal refuseUnlessOpen(db::Database &db, db::Transaction &t, const QString &fjh);

// Quantity as typed: empty is 1; nullopt when it is not a number.
std::optional<double> quantity(const QString &typed);

// Appends a line of `item` to the table; `label` is the board's caption.
Refusal addLine(db::Database &db, const QString &fjh, const QString &label, const ChargeItemChoice &item,
                double quantity, const LineAuthor &who, qint64 *iid = nullptr);
// Deletes a line and numbers the table's remaining lines 1, 2, 3 …; a line
// the table's returns still count against is refused.
Refusal deleteLine(db::Database &db, const QString &fjh, qint64 iid);

// "厨部打印(F9)": flags every line of the table as sent when a kitchen line
// is still unsent.
Refusal sendToKitchen(db::Database &db, const QString &fjh);
// "单条厨部打印": the one line, when it is a kitchen line.
Refusal sendLineToKitchen(db::Database &db, const ConsumptionLine &line);
// "设置允许重新打印到厨部": every line of the table unsent again.
void allowKitchenReprint(db::Database &db, const QString &fjh);

// The grid's in-place edit of the name xmmcbz, the unit dw, the operator Czy,
// the kitchen flag Dyf ("是" or "否"), the taste note Kwsm or the waiter Fwy,
// trimmed and within the column's width. The name of a return or gift line,
// as stored, keeps its marker and is refused.
Refusal editLine(db::Database &db, qint64 iid, const QString &column, const QString &value);
bool isEditableColumn(const QString &column);

}
