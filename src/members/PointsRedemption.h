#pragma once

#include "members/CardLoss.h"
#include "core/db/Rows.h"
#include "members/CardHistory.h"

#include <QDate>

// Spending a member's points (TFormjfdh) and the list and reversal of the
// redemptions (TFormjfdhcx).
class PointsRedemption {
public:
    struct Form {
        QString card;    // the box as it stands
        // The card "查询" found and checked, number and key; the one that pays.
        CardHistory::Holder checked;
        QString name, address, phone;
        QString redeemable; // as shown after the query
        QString points;     // to redeem
        QString remark;
        QString branch;
    };
    struct Outcome {
        bool ok = false;
        QString message;
        enum class Focus { None, Points, Card, Branch } focus = Focus::None;
        double left = 0; // points left on the card
    };

    explicit PointsRedemption(db::Database &db) : db_(db) {}

    // The card with its password when its type asks one; the notice when refused.
    std::optional<Row> find(const QString &card, const QString &password, QString *refusal) const;
    // The checks before the question, in the screen's order.
    std::optional<Outcome> check(const Form &f) const;
    // Records the redemption and lowers the card's points in one transaction;
    // refuses when the card no longer holds enough points.
    Outcome redeem(const Form &f) const;

    struct Filter {
        QString from, to, card, branch;
        bool reversed = false;
    };
    struct List {
        Rows rows;
        double total = 0;
    };
    List list(const Filter &f) const;
    // Marks a valid redemption reversed and gives its points back to the card
    // that spent them, in one transaction; false when the row was reversed
    // already, that card was returned (`refusal` says so) or anything failed.
    bool reverse(qint64 iid, QString *refusal = nullptr) const;

    static QString question(const Form &f);
    static QString lostMessage();
    static QString successMessage(const Form &f, double left);

private:
    db::Database &db_;
};
