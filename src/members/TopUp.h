#pragma once

#include "core/Money.h"
#include "core/db/Rows.h"
#include "members/CardHistory.h"

#include <QDate>
#include <QString>
#include <optional>

namespace db { class Database; }

// The boxes of the top-up screen as they stand when "充值" is pressed.
struct TopUpForm {
    QString cardNumber;
    // The card the look-up filled the boxes from, number and key; no number
    // when the box was typed over since.
    CardHistory::Holder lookedUp;
    QString name;
    QString phone;
    QString total;
    QString balance;
    QString cash;
    QString credited;
    QString expiry;
    QString branch;
    bool countCard = false;
    // Made at the look-up and kept until the top-up is stored: pressed again
    // after an answer lost, a top-up under it is refused once stored.
    QString saveKey;
};

// TFormczpzb's logic: look-up, the two top-up paths, daily report rows.
class TopUp {
public:
    enum class Focus { None, CardNumber, Cash, Credited, Expiry, Branch };
    struct Outcome {
        bool ok = false;
        QString message; // refusal or failure text; the success text when ok
        QString title = QStringLiteral("系统");
        Focus focus = Focus::None;
        QString voucherNumber;
        Money oldBalance; // as stored when the credit was made
        Money newBalance;
    };

    explicit TopUp(db::Database &db) : db_(db) {}

    // Cards whose number begins with the typed text, in card-number order.
    Rows lookUp(const QString &typed) const;

    // Runs the checks and, when they pass, the credit in one transaction.
    Outcome topUp(const TopUpForm &form) const;

    // The vouchers of a business date (the daily report), in number order.
    Rows dailyRows(const QDate &businessDate) const;

    static QString failureMessage() { return QStringLiteral("充值失败，请核对一下数据后，再重新充值"); }

private:
    db::Database &db_;
};
