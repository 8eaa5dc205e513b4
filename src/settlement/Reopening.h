#pragma once

#include "core/Money.h"
#include "settlement/Checkout.h"

#include <QDate>
#include <memory>
#include <optional>

namespace db {
class Database;
}

// Turning a settled bill back into open tables: the tables occupied again,
// the lines open at their undiscounted amounts, and what the settlement did
// to commissions, stock, points and the member card undone.
namespace Reopening {

// A settled bill as the screen shows it before the reopening.
struct Shown {
    std::shared_ptr<report::RecordRows> lines; // `iid` order
    QString table;       // the first line's table
    Money received;      // zkhje of the lines to the fen, less the header's manual discount
    QString method;      // jzfs
    QString discount;    // 优惠金额
    QString card;        // khkh
    QString cardCaption; // "会员卡号", or "单位编号" for a credit account
    QString voucher;     // zjje
    QString invoice;     // fpje
    QString balance;     // the card's balance
    bool balanceShown = true;
    bool topUpShown = false;
    QString topUpCaption;
    QString topUp = QStringLiteral("0");
};
// nullopt when no settled line has that number.
std::optional<Shown> show(db::Database &db, const QString &number);

// The picker's settled lines dated between the two days (an invalid day sets
// no bound), in `iid` order.
report::RecordRows settledLines(db::Database &db, const QDate &from, const QDate &to);

struct Reopened {
    QString card;
    Money refunded;   // given back to the stored balance
    double points = 0; // taken off the card
};

// One transaction; throws CheckoutRefused with the message to show ("转换失败！"
// for a database failure), and then nothing has changed. `shownMethod` is the
// method the screen showed: a bill that another workstation reopened or
// repaid since is refused with changedElsewhere(), and so is one that no
// longer took `shownReceived`. Without them a bill that is gone is simply not
// found.
Reopened reopen(db::Database &db, const QString &number, const CheckoutContext &ctx,
                const QString &shownMethod = QString(), std::optional<Money> shownReceived = std::nullopt);

// The refusal of a bill that another workstation changed since it was shown.
QString changedElsewhere();

}
