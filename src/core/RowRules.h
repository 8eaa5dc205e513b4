#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>

namespace db { class Database; }

// The checks and fillings that run on a row of the front-desk master data
// before it is stored. Screens call them instead of checking themselves; a
// refused row stays in the editor with what was typed.
// (The member-type rule lives with the member types.)
namespace RowRules {

// A refusal; an empty message means refused without a message.
struct Refusal {
    QString message;
};
using Verdict = std::optional<Refusal>; // nothing: the row may be stored

enum class Post { Insert, Edit };

// ftb, tables and rooms.
struct DiningTable {
    QString fjh;  // table number
    QString fjmc; // name
    QString fjzt; // status
    std::optional<int> edrs; // seats
    qint64 xh = 0; // display number
};
Verdict beforePost(db::Database &db, DiningTable &row, Post post);

// sfxmb, charge items. A stock-tracked item brings its cpkcb row (matched by
// name) in step on every post, and a renamed item takes its stock rows along;
// call it inside the transaction that stores the item so that both are kept
// or neither.
struct ChargeItem {
    QString xmmc; // name
    QString dl;   // class
    QString xl;   // sub-class
    QString dw;   // unit
    std::optional<Money> cbdj;  // cost price
    std::optional<Money> yhhdj; // sale price
    std::optional<Money> Ygtc;  // staff commission
    qint64 xh = 0;
    QString Pyjsm;
    bool Sfcykc = false; // stock-tracked
    QString renamedFrom; // an edited item's name before this post; empty when kept
};
Verdict beforePost(db::Database &db, ChargeItem &row, Post post);

// ftxhmxlsb, pending order lines: numbered 1, 2, 3 per table. Never refuses.
struct PendingOrderLine {
    QString Fjh; // table number
    qint64 xh = 0;
};
void beforePost(db::Database &db, PendingOrderLine &row, Post post);

// qddwb, credit-account units.
struct CreditUnit {
    QString dwbh; // code
    QString dwmc; // name
    std::optional<double> zkd; // discount in tenths
};
Verdict beforePost(db::Database &db, CreditUnit &row, Post post);

// cprkb and cpckb, stock moves of charge items.
struct StockMove {
    enum Kind { In, Out };
    Kind kind = In;
    QString Xmmc;        // item name
    double quantity = 0; // Rksl or cksl; an empty box counts as 0
};
Verdict beforePost(StockMove &row, Post post);

// fwydjb, waiters and staff.
struct Waiter {
    QString Ygxm; // name
    std::optional<int> Nl; // age
    qint64 xh = 0;
    QString Pyjsm;
};
Verdict beforePost(db::Database &db, Waiter &row, Post post);

}
