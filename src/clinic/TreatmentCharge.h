#pragma once

#include "core/Money.h"
#include "members/CardHistory.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <stdexcept>

namespace db {
class Database;
}

// The customer and charge as the charging screen holds them in its boxes.
struct ChargeForm {
    QString card;       // card or medical-record number
    // The card the screen's look-up found, number and key; no number when the
    // box was typed over since.
    CardHistory::Holder lookedUp;
    QString name;
    QString balance;    // as shown: money, or visits of a count card
    QString discount;   // tenths
    QString memberType;
    QString branch;
    QString technicianNumber;
    QString technicianName;
    QString remark;
    QString appointment; // number of the appointment being served, or empty
};

// Who charges, and what the receipt carries.
struct ChargeContext {
    QString operatorName;
    QString operatorNameForRecords;
    QString operatorId;
    QString doctorName;
    QString companyName, companyPhone, companyAddress;
    QDateTime now;
    // From the login state and settings of the run.
    static ChargeContext current();
};

// A check that stops a charge before anything is written; what() is the
// message for the operator.
class ChargeRefused : public std::runtime_error {
public:
    // The box the refusal names, where the screen puts the focus.
    enum class Box { None, Branch, Card, Discount, Technician };
    explicit ChargeRefused(const QString &message, Box box = Box::None)
        : std::runtime_error(message.toStdString()), box_(box)
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    Box box() const { return box_; }

private:
    Box box_;
};

// A save of pending lines that a save before already booked (its clearing of
// the lines failed); number() is the voucher that holds them.
class ChargeAlreadySaved : public ChargeRefused {
public:
    explicit ChargeAlreadySaved(const QString &number)
        : ChargeRefused(QStringLiteral("这笔消费已经保存过了（单号：%1），不能重复保存！").arg(number)), number_(number)
    {
    }
    QString number() const { return number_; }

private:
    QString number_;
};

enum class ChargeRoad { Member, WalkIn };

struct ChargePlan {
    ChargeRoad road = ChargeRoad::WalkIn;
    QString cardFlag;    // sfcsk of the card as stored
    bool countCard = false;
    bool needsPassword = false;
};

struct ChargeResult {
    QString number;
    QString templateName; // receipt template; empty for a reversal
    QString closingMessage;
    Money balanceBefore, balanceAfter;
    // Booked, but the workstation's lines or receipt could not be written
    // afterwards: the "saved, but …" text. The receipt is not ready then.
    QString notice;
};

namespace TreatmentCharge {

QString walkInType();
QString normalState();   // "正常消费"
QString reversalState(); // "冲正消费"

// Checks of a save, in the order the operator meets them; fills the defaults
// of empty balance and discount boxes. Throws ChargeRefused. A normal charge
// takes no line of negative price or quantity: money goes back by reversal.
// The card is the stored one: a box typed over since its look-up, or a card
// whose type or discount is no longer the one shown, is refused (saying which
// changed), and so is a stored member card put on the walk-in road, and a
// line priced under another rate than the card's. The password rule is the
// stored type's.
ChargePlan prepareSave(db::Database &server, db::Database &local, ChargeForm &form);

// Compares the typed card password with the card's stored hash. Throws
// ChargeRefused("密码不对！").
void verifyCardPassword(db::Database &server, const QString &card, const QString &typed);

// Writes the charge: voucher lines and stock, the voucher, the card's balance
// or visit and points, the appointment, all in one transaction; then fills the
// receipt's print tables and empties the work table. The balance is the
// card's stored one, debited relatively and never below zero (a charge that
// would is refused and nothing is written); the card is checked again inside
// the transaction: a card reported lost meanwhile, or no longer the type and
// discount shown, is refused; the holder and type written are the stored
// ones. The voucher records the key of the pending lines: lines booked before
// throw ChargeAlreadySaved. A failure after the commit comes back as the notice.
ChargeResult save(db::Database &server, db::Database &local, const ChargePlan &plan, const ChargeForm &form,
                  const ChargeContext &ctx);

// Branch checks shared by save and reversal.
void checkBranch(const ChargeForm &form);

// Checks of a reversal after the operator confirmed it.
ChargePlan prepareReversal(db::Database &server, ChargeForm &form);

// Writes the pending lines negated as a counter-voucher, returns stock, gives
// back the visit or money, takes the points back and reopens the appointment,
// in one transaction; then empties the work table. It records no more than the
// card's own charges were charged and not yet given back (refused otherwise),
// and takes back no more points than they earned. Lines booked before and a
// failure after the commit are handled as by save().
ChargeResult reverse(db::Database &server, db::Database &local, const ChargePlan &plan, const ChargeForm &form,
                     const ChargeContext &ctx);

// Runs `step` when the caller's operator is not waiting for anything.
using Later = std::function<void(const std::function<void()> &step)>;

// Run when the charging screen opens, off the operator's path: the save's
// statements are prepared and its look-ups run once, each for something that
// is not there, so that the tables and indexes they reach are known before
// the first save needs them. On a PostgreSQL session that has not kept the
// save's writes yet, the whole save then runs six times, each run a step
// handed to `later` (at once without one) in a transaction rolled back, so
// that the server has planned every statement of it as it does for every
// later save. Nothing is left that a save could take for its own: no row,
// voucher number, card, stock or appointment change; only the identity
// values of the rows inserted and rolled back (32 a run) are not given back.
void getReady(db::Database &server, db::Database &local, const Later &later = {});

// Points of a gross amount at `pointsRate` per 100, rounded half to even.
double pointsFor(Money gross, double pointsRate);

// Plain number text of a quantity or rate (at most 15 significant digits).
QString plainNumber(double v);

} // namespace TreatmentCharge
