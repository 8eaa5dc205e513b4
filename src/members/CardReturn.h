#pragma once

#include "members/CardHistory.h"
#include "members/CardLoss.h"

// Taking a card back with its refund (Tdgdwfmtk).
class CardReturn {
public:
    struct Outcome {
        bool ok = false;
        CardNotice notice; // the refusal, or the closing message
    };

    explicit CardReturn(db::Database &db) : db_(db) {}

    // The password box may stay empty only for a card that asks no password.
    std::optional<CardNotice> checkPasswordGiven(const QString &cardBox, const QString &passwordBox) const;
    // The card a password was checked on, or the refusal.
    struct Checked {
        std::optional<CardNotice> refusal;
        CardHistory::Holder card;
    };
    Checked check(const QString &cardBox, const QString &passwordBox) const;
    // Deletes the checked card with its issue rows and records the refund of
    // its stored balance, in one transaction; refused with the moved message
    // when the number holds another card by then (a password check takes a
    // while, and another workstation may reissue the number meanwhile).
    Outcome returnCard(const CardHistory::Holder &checked) const;
    // check() then returnCard().
    Outcome takeBack(const QString &cardBox, const QString &passwordBox) const;

private:
    db::Database &db_;
};
