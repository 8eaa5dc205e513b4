#pragma once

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
    // Checks the card, then deletes it with its issue rows and records the
    // refund of its stored balance, all in one transaction.
    Outcome takeBack(const QString &cardBox, const QString &passwordBox) const;

private:
    db::Database &db_;
};
